#pragma once
// A D-Bus session bus of a test's own with gnome-keyring's Secret Service on it, its login
// keyring unlocked with a throwaway password; both end with the object. No service files: nothing
// else is started on the bus. For a test that holds the store's answers back, pause() stops the
// service's process and resume() lets it go on; endBus() ends the bus before the object does.

#include <QProcess>
#include <QString>

class PrivateStore
{
public:
    // Its files (the bus's configuration, the service's home and runtime folders) go into folder.
    explicit PrivateStore(const QString &folder);
    ~PrivateStore();
    PrivateStore(const PrivateStore &) = delete;
    PrivateStore &operator=(const PrivateStore &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // For DBUS_SESSION_BUS_ADDRESS.
    QString busAddress() const { return m_address; }

    bool pause();
    bool resume();
    // Ends the bus (the service ends with it); false when it did not end within 10 s.
    bool endBus();

private:
    QString ask(const QStringList &arguments) const;

    QProcess m_bus;
    QString m_address, m_error;
    qint64 m_servicePid = 0;
    bool m_paused = false;
};
