/*
 * Wraps QSqlQuery's navigation so that each move is framed by signals. One helper decides before
 * the move whether to emit beforeScroll, runs the base-class call through a lambda, and emits
 * scrolled after a successful move. seek, first and last emit scrolled only when at() differs
 * afterwards, while next, previous and nextResult emit it after every success. finish and clear
 * emit beforeFinish while the old result is still in place.
 */
#include "esqlquery.h"

QESqlQuery::QESqlQuery(QObject *parent, QSqlResult *result) : QObject(parent), QSqlQuery(result) {}

QESqlQuery::QESqlQuery(QObject *parent, const QString &query, QSqlDatabase db)
    : QObject(parent), QSqlQuery(query, db)
{
}

QESqlQuery::QESqlQuery(QObject *parent, QSqlDatabase db) : QObject(parent), QSqlQuery(db) {}

// The cast hands other to QSqlQuery's copy constructor, so both objects share one result while the
// QObject part starts fresh.
QESqlQuery::QESqlQuery(QObject *parent, const QESqlQuery &other)
    : QObject(parent), QSqlQuery(static_cast<const QSqlQuery &>(other))
{
}

namespace {

bool standsOnSelect(const QESqlQuery &query)
{
    return query.isActive() && query.isSelect();
}

// beforeScroll() when announce is set, then the move; scrolled() after a successful move, or,
// with comparePosition, only when the move changed the position.
template <typename Move>
bool announcedMove(QESqlQuery &query, bool announce, bool comparePosition, Move move)
{
    // Whether to announce is fixed from the state before the move, but scrolled does not depend on
    // it: a successful move on a query that was not an active SELECT emits scrolled without
    // beforeScroll.
    if (announce)
        emit query.beforeScroll();
    const int before = query.at();
    const bool ok = move();
    if (ok && (!comparePosition || query.at() != before))
        emit query.scrolled();
    return ok;
}

} // namespace

bool QESqlQuery::seek(int index, bool relative)
{
    return announcedMove(*this, standsOnSelect(*this), true,
                         [&] { return QSqlQuery::seek(index, relative); });
}

bool QESqlQuery::next()
{
    return announcedMove(*this, standsOnSelect(*this), false, [&] { return QSqlQuery::next(); });
}

bool QESqlQuery::previous()
{
    return announcedMove(*this, standsOnSelect(*this), false, [&] { return QSqlQuery::previous(); });
}

bool QESqlQuery::first()
{
    return announcedMove(*this, standsOnSelect(*this), true, [&] { return QSqlQuery::first(); });
}

bool QESqlQuery::last()
{
    return announcedMove(*this, standsOnSelect(*this), true, [&] { return QSqlQuery::last(); });
}

bool QESqlQuery::nextResult()
{
    return announcedMove(*this, isActive(), false, [&] { return QSqlQuery::nextResult(); });
}

void QESqlQuery::finish()
{
    emit beforeFinish();
    QSqlQuery::finish();
}

void QESqlQuery::clear()
{
    emit beforeFinish();
    QSqlQuery::clear();
}
