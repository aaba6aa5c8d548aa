#pragma once
// QESqlQuery: a SQL query that announces its own movements.
//
// It is a QObject and a QSqlQuery at once. Its navigation methods emit beforeScroll() before the
// query moves and scrolled() after it has moved; finish() and clear() emit beforeFinish() first.
// A slot connected directly to beforeScroll() or beforeFinish() still sees the old row, a slot
// connected to scrolled() sees the new one. The methods hide QSqlQuery's methods of the same
// name (they are not virtual): call them on a QESqlQuery, not through a QSqlQuery reference.

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>

class QSqlResult;

class QESqlQuery : public QObject, public QSqlQuery
{
    Q_OBJECT
public:
    QESqlQuery(QObject *parent, QSqlResult *result);
    QESqlQuery(QObject *parent, const QString &query, QSqlDatabase db);
    QESqlQuery(QObject *parent, QSqlDatabase db);
    // Shares the other query's result; the new object has its own parent and no connections.
    QESqlQuery(QObject *parent, const QESqlQuery &other);

    bool seek(int index, bool relative = false);
    bool next();
    bool previous();
    bool first();
    bool last();
    bool nextResult();
    void finish();
    void clear();

signals:
    void beforeScroll();
    void scrolled();
    void beforeFinish();
};
