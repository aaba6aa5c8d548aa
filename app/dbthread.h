#pragma once
// The refresh worker: one run reads the statistics of the chosen period and every
// channel's file list, rebuilds the main window's result tree and counts the gaps.

#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <atomic>

class dbthread : public QThread
{
    Q_OBJECT
public:
    explicit dbthread(QObject *parent = nullptr);

    std::atomic<bool> busy{false};
    int periodCount = 0;
    int periodUnit = 0;
    QString odbc, user, password;

signals:
    void logg(QString text, char level);

protected:
    void run() override;

public:
    bool opendb(QSqlDatabase &db, const QString &source, const QString &user, const QString &password);
};

// Seconds of a count in a unit: 0 seconds, 1 minutes, 2 hours, 3 days, other: calendar months back from today.
qint64 unitSeconds(int count, int unit);
