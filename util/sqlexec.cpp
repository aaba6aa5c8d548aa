/*
 * Runs or prepares one SQL statement through the act template and turns a failure into one error
 * text. The public overloads differ only in the flags they pass: whether a statement was given,
 * whether it came from joined lines, and whether to move to the first row. act uses the query as a
 * plain QSqlQuery for prepare, exec and error reading, but calls finish and first on the query's
 * own type, so a QESqlQuery's versions of those run.
 */
#include "sqlexec.h"

#include "esqlquery.h"
#include "messages.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// What to say when a statement failed but the driver layer left no error behind: Qt refuses a
// closed connection or an empty statement without setting lastError().
QString fallbackErrorText(const QSqlQuery &query, const QString &executed)
{
    // Checked in order: a missing driver wins over a closed connection, and that wins over an
    // empty statement. Whitespace-only text counts as empty.
    const QSqlDriver *driver = query.driver();
    if (!driver)
        return QStringLiteral("QAct: no database driver");
    if (!driver->isOpen() || driver->isOpenError())
        return QStringLiteral("QAct: the database connection is not open");
    if (executed.trimmed().isEmpty())
        return QStringLiteral("QAct: no statement to execute");
    return QStringLiteral("QAct: the statement failed without an error text from the driver");
}

template <class Query>
bool act(Query &query, const QString &text, bool hasStatement, bool listForm, bool moveFirst, bool silent,
         bool prepareOnly, QString *errorText)
{
    QSqlQuery &plain = query;
    bool ok;
    QString executed = text;
    if (prepareOnly) {
        if (!hasStatement) {
            // executed keeps the prepared text, so running with nothing prepared falls through to
            // the no-statement fallback text.
            executed = plain.lastQuery();
            ok = plain.exec();
        } else {
            query.finish();
            ok = plain.prepare(text);
        }
    } else {
        query.finish();
        if (!hasStatement)
            executed = plain.lastQuery();
        ok = plain.exec(executed);
    }

    if (ok) {
        // first is called only for a SELECT; any other successful statement returns without
        // moving.
        if (moveFirst && plain.isSelect())
            query.first();
        return true;
    }

    const QSqlError error = plain.lastError();
    QString message = sqlErrorText(error);
    // With both texts empty, sqlErrorText would give only a blank (" " plus ""), so the fallback
    // names the likely cause instead.
    if (error.databaseText().isEmpty() && error.driverText().isEmpty())
        message = fallbackErrorText(plain, executed);

    if (silent) {
        if (errorText)
            *errorText = message;
        return false;
    }
    // For line lists the statement shown is the query's last statement; for a single text it is
    // that text, or the last statement when the call had none.
    const QString statement = listForm ? plain.lastQuery() : firstNonEmpty(text, plain.lastQuery());
    sqlErrorHook(defaultMessageParent,
                 QString::fromUtf8("QAct: Запрос\n\n") + statement
                     + QString::fromUtf8("\nвызвал ошибку!\n\nСообщение об ошибке: ") + message,
                 1, 1024);
    return false;
}

} // namespace

QString sqlErrorText(const QSqlError &error)
{
    QString text = error.databaseText();
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char(' ');
    return text + error.driverText();
}

QString firstNonEmpty(const QString &first, const QString &second)
{
    return first.isEmpty() ? second : first;
}

bool QAct(QSqlQuery &query, const QString &sql, bool silent, bool prepareOnly, QString *errorText)
{
    return act(query, sql, !sql.isEmpty(), false, false, silent, prepareOnly, errorText);
}

bool QActFirst(QSqlQuery &query, const QString &sql, bool silent, bool prepareOnly, QString *errorText)
{
    return act(query, sql, !sql.isEmpty(), false, true, silent, prepareOnly, errorText);
}

bool QActFirstSilent(QSqlQuery &query, const QString &sql)
{
    return QActFirst(query, sql, true, false, nullptr);
}

bool QAct(QSqlQuery &query, const QStringList &lines, bool silent, bool prepareOnly, QString *errorText)
{
    return act(query, lines.join(QLatin1Char('\n')), !lines.isEmpty(), true, false, silent, prepareOnly,
               errorText);
}

bool QActFirst(QSqlQuery &query, const QStringList &lines, bool silent, bool prepareOnly, QString *errorText)
{
    return act(query, lines.join(QLatin1Char('\n')), !lines.isEmpty(), true, true, silent, prepareOnly,
               errorText);
}

bool QAct(QESqlQuery &query, const QString &sql, bool silent, bool prepareOnly, QString *errorText)
{
    return act(query, sql, !sql.isEmpty(), false, false, silent, prepareOnly, errorText);
}

bool QActFirst(QESqlQuery &query, const QString &sql, bool silent, bool prepareOnly, QString *errorText)
{
    return act(query, sql, !sql.isEmpty(), false, true, silent, prepareOnly, errorText);
}
