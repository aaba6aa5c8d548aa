#pragma once
// The refresh worker: one run reads the statistics of the chosen period and every
// channel's file list, rebuilds the main window's result tree and counts the gaps.

#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <QVector>
#include <atomic>

#include "resulttree.h"

// Where a refresh puts what it read: the result tree, the views' up-to-date flags and the
// error state. Whoever starts the worker owns them (the main window: its members of the same
// names) and hands them over through output before the start.
struct RefreshOutput
{
    QVector<StationEntry> *stations = nullptr;
    std::atomic<bool> *graphOk = nullptr;
    std::atomic<bool> *treeOk = nullptr;
    std::atomic<bool> *htmlOk = nullptr;
    std::atomic<bool> *dbError = nullptr;
    QString *errorText = nullptr;
    QString *errorQuery = nullptr;
};

class dbthread : public QThread
{
    Q_OBJECT
public:
    explicit dbthread(QObject *parent = nullptr);

    std::atomic<bool> busy{false};
    int periodCount = 0;
    int periodUnit = 0;
    QString odbc, user, password;

    // Set before the start: where the refresh writes. Without it (or with a member missing)
    // a run does nothing.
    RefreshOutput *output = nullptr;

signals:
    void logg(QString text, char level);

protected:
    void run() override;

public:
    bool opendb(QSqlDatabase &db, const QString &source, const QString &user, const QString &password);

private:
    // The bounds of the period a refresh reads: start null when the whole table is read and
    // it holds no check; end the moment the reading began.
    struct Period
    {
        QDateTime start, end;
    };

    bool resolveOutput();
    void refresh(QSqlDatabase &db);
    bool selectWholeTable(QSqlQuery &rows, QSqlQuery &second, Period &period);
    bool selectPeriod(QSqlQuery &rows, Period &period);
    bool fileRows(QSqlQuery &rows, QSqlQuery &files, const Period &period);
    bool channelGaps(QSqlQuery &files, ChannelEntry &channel, const QString &sta, const QString &chan,
                     const QVariant &lcode, double startSeconds, QString &prepared);
    void fail(const QString &query);

    RefreshOutput out;
};

// The file-list statement of one channel: station, channel, (location code,) period start bound
// in that order. A location code that is null or "??" matches files whose code is null or "??".
QString fileListStatement(bool anyUnknownLocation);
