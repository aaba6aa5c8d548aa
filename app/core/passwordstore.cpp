#include "passwordstore.h"
#include "passwordstore_p.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <qt5keychain/keychain.h>

int passwordStoreTimeoutMs = 5000;

namespace {

struct JobResult
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString text;
};

// Starts the job and waits for it. The job deletes itself when it finishes, also when it
// finishes only after the wait has given up; the connection dies with the local loop.
JobResult runJob(QKeychain::Job *job, int timeoutMs, bool readsText)
{
    JobResult result;
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    if (timeoutMs < 0)
        timeoutMs = passwordStoreTimeoutMs;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        result.finished = true;
        result.error = done->error();
        result.errorText = done->errorString();
        if (readsText && result.error == QKeychain::NoError)
            result.text = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
        loop.quit();
    });
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    timer.start(timeoutMs);
    job->start();
    if (!result.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Else the program's end (a request to end it quits every event loop, this one too, or
    // had done so before: the loop then does not run at all) cut the wait short.
    if (!result.finished)
        result.errorText =
            timedOut ? QStringLiteral("the credential store did not answer within %1 ms").arg(timeoutMs)
                     : QStringLiteral("the wait for the credential store was cut short by the "
                                      "program's end");
    return result;
}

} // namespace

QString databasePasswordKey(const QString &source, const QString &user)
{
    return QStringLiteral("database/password/") + QString::fromLatin1(QUrl::toPercentEncoding(source))
           + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(user));
}

PasswordStoreStatus readStoredPassword(const QString &key, QString &password, QString *errorText,
                                       int timeoutMs)
{
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(passwordStoreService));
    job->setKey(key);
    const JobResult r = runJob(job, timeoutMs, true);
    if (r.finished && r.error == QKeychain::NoError) {
        password = r.text;
        return PasswordStoreStatus::Ok;
    }
    if (r.finished && r.error == QKeychain::EntryNotFound)
        return PasswordStoreStatus::NotFound;
    if (errorText)
        *errorText = r.errorText;
    return PasswordStoreStatus::Unavailable;
}

PasswordStoreStatus storePassword(const QString &key, const QString &password, QString *errorText,
                                  int timeoutMs)
{
    QKeychain::Job *job = nullptr;
    if (password.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(QString::fromLatin1(passwordStoreService));
    } else {
        auto *write = new QKeychain::WritePasswordJob(QString::fromLatin1(passwordStoreService));
        write->setTextData(password);
        job = write;
    }
    job->setKey(key);
    const JobResult r = runJob(job, timeoutMs, false);
    if (r.finished
        && (r.error == QKeychain::NoError || (password.isEmpty() && r.error == QKeychain::EntryNotFound)))
        return PasswordStoreStatus::Ok;
    if (errorText)
        *errorText = r.errorText;
    return PasswordStoreStatus::Unavailable;
}
