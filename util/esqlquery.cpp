#include "esqlquery.h"

QESqlQuery::QESqlQuery(QObject* parent, QSqlResult* result)
    : QObject(parent), QSqlQuery(result)
{
}

QESqlQuery::QESqlQuery(QObject* parent, const QString& query, QSqlDatabase db)
    : QObject(parent), QSqlQuery(query, db)
{
}

QESqlQuery::QESqlQuery(QObject* parent, QSqlDatabase db)
    : QObject(parent), QSqlQuery(db)
{
}

QESqlQuery::QESqlQuery(QObject* parent, const QESqlQuery& other)
    : QObject(parent), QSqlQuery(static_cast<const QSqlQuery&>(other))
{
}

bool QESqlQuery::seek(int index, bool relative)
{
    if (isActive() && isSelect())
        emit beforeScroll();
    const int before = at();
    const bool ok = QSqlQuery::seek(index, relative);
    if (ok && at() != before)
        emit scrolled();
    return ok;
}

bool QESqlQuery::next()
{
    if (isActive() && isSelect())
        emit beforeScroll();
    const bool ok = QSqlQuery::next();
    if (ok)
        emit scrolled();
    return ok;
}

bool QESqlQuery::previous()
{
    if (isActive() && isSelect())
        emit beforeScroll();
    const bool ok = QSqlQuery::previous();
    if (ok)
        emit scrolled();
    return ok;
}

bool QESqlQuery::first()
{
    if (isActive() && isSelect())
        emit beforeScroll();
    const int before = at();
    const bool ok = QSqlQuery::first();
    if (ok && at() != before)
        emit scrolled();
    return ok;
}

bool QESqlQuery::last()
{
    if (isActive() && isSelect())
        emit beforeScroll();
    const int before = at();
    const bool ok = QSqlQuery::last();
    if (ok && at() != before)
        emit scrolled();
    return ok;
}

bool QESqlQuery::nextResult()
{
    if (isActive())
        emit beforeScroll();
    const bool ok = QSqlQuery::nextResult();
    if (ok)
        emit scrolled();
    return ok;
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
