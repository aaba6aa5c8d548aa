# A private desktop session for tools/test and tools/screenshot, sourced by them. Every piece
# keeps its messages in the caller's temp dir $work and adds the processes it starts to the
# caller's array pids, which the caller ends when it is done.

# A D-Bus session bus of its own. The daemon's messages go to $work/dbus.log: started by root
# without the right to raise its limits it warns at every start that it cannot set its file
# descriptor limit, which is harmless here.
pm_session_bus() {
  dbus-daemon --session --nofork --print-address=3 3>"$work/dbus.address" 2>"$work/dbus.log" &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$work/dbus.address" ] && break; sleep 0.05; done
  if [ ! -s "$work/dbus.address" ]; then
    echo "$(basename "$0"): the private D-Bus session did not start:" >&2
    cat "$work/dbus.log" >&2
    return 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/dbus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# gnome-keyring's Secret Service on that bus, its login keyring unlocked with the throwaway
# password $1. It starts without a display: with one, a locked keyring would prompt and wait for
# ever. It ends with the bus.
pm_secret_service() {
  eval "$(printf %s "$1" | env -u DISPLAY gnome-keyring-daemon --unlock --components=secrets 2>>"$work/keyring.log")"
  export GNOME_KEYRING_CONTROL
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && return 0
    sleep 0.1
  done
}

# An X server with a window manager and a tray host; Xvfb picks a free display itself.
pm_x_display() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  openbox >"$work/openbox.log" 2>&1 & pids+=($!)
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >"$work/trayer.log" 2>&1 &
  pids+=($!)
}
