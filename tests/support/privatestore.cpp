/*
 * Starts a dbus-daemon from a generated configuration and reads the bus's address from its first
 * output line. It then runs gnome-keyring-daemon on that bus, unlocked with a password sent on
 * stdin, and polls the bus with dbus-send until the Secret Service name has an owner, keeping that
 * owner's pid. A failing step sets m_error and returns, so the later steps never run. pause and
 * resume signal that pid; the destructor resumes it, then ends the bus and kills it when it does
 * not end within 10 s.
 */
#include "privatestore.h"

#include "programdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/types.h>

PrivateStore::PrivateStore(const QString &folder)
{
    const QString config = folder + QStringLiteral("/bus.conf");
    // The daemon picks the socket's name inside the temporary folder, so the address is known only
    // from --print-address.
    if (!writeFileBytes(config, "<busconfig><type>session</type><listen>unix:dir="
                                    + QFile::encodeName(QDir::tempPath())
                                    + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                      "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow "
                                      "eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")) {
        m_error = QStringLiteral("the bus's configuration cannot be written");
        return;
    }
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
    if (!m_bus.waitForStarted()) {
        m_error = QStringLiteral("no dbus-daemon");
        return;
    }
    QElapsedTimer waited;
    waited.start();
    // canReadLine needs the whole line up to its newline; after 10 s an empty or partial read
    // leaves m_address empty.
    while (!m_bus.canReadLine() && waited.elapsed() < 10000)
        m_bus.waitForReadyRead(100);
    m_address = QString::fromLocal8Bit(m_bus.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("the bus gave no address");
        return;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/run"));
    // With a display, a locked keyring would prompt and wait for ever.
    environment.remove(QStringLiteral("DISPLAY"));
    QDir().mkpath(folder + QStringLiteral("/home"));
    QDir().mkpath(folder + QStringLiteral("/run"));
    // Owner-only access, as the XDG base directory rules ask of a runtime folder.
    QFile(folder + QStringLiteral("/run"))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess keyring;
    keyring.setProcessEnvironment(environment);
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring.waitForStarted()) {
        m_error = QStringLiteral("no gnome-keyring-daemon");
        return;
    }
    keyring.write("private-store");
    // Closing stdin marks the end of the password for --unlock.
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(10000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start");
        return;
    }
    // The service's process, once it owns its name on the bus.
    const QRegularExpression pid(QStringLiteral("uint32 (\\d+)"));
    waited.restart();
    // The name appears on the bus some time after the launcher ends, so it is polled every 100 ms;
    // a failed or timed-out ask gives an empty text that does not match.
    while (waited.elapsed() < 10000) {
        const QRegularExpressionMatch m = pid.match(
            ask({QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                 QStringLiteral("string:org.freedesktop.secrets")}));
        if (m.hasMatch()) {
            m_servicePid = m.captured(1).toLongLong();
            return;
        }
        QThread::msleep(100);
    }
    m_error = QStringLiteral("the Secret Service did not come on the bus");
}

PrivateStore::~PrivateStore()
{
    resume();
    if (!endBus())
        m_bus.kill();
}

bool PrivateStore::endBus()
{
    // The service ends with its bus.
    if (m_bus.state() == QProcess::NotRunning)
        return true;
    m_bus.terminate();
    return m_bus.waitForFinished(10000);
}

QString PrivateStore::ask(const QStringList &arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    QProcess send;
    send.setProcessEnvironment(environment);
    send.start(QStringLiteral("dbus-send"),
               QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                           QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/")}
                   + arguments);
    // A dbus-send that has not ended within 5 s gives an empty answer.
    if (!send.waitForFinished(5000))
        return QString();
    return QString::fromLocal8Bit(send.readAllStandardOutput());
}

bool PrivateStore::pause()
{
    // A pid of 0 means the owner was never found, and kill(0, ...) would signal the whole process
    // group.
    if (m_servicePid <= 0 || ::kill(pid_t(m_servicePid), SIGSTOP) != 0)
        return false;
    m_paused = true;
    return true;
}

bool PrivateStore::resume()
{
    if (!m_paused)
        return true;
    // The flag is cleared before signalling, so a failed SIGCONT is not tried again by the
    // destructor.
    m_paused = false;
    return ::kill(pid_t(m_servicePid), SIGCONT) == 0;
}
