/*
 * Splits a script with a one-pass scanner that copies quoted text whole, replaces comments with a
 * separator and cuts at each remaining ';'; the runner executes the pieces in order on one query.
 */
#include "sqlscript.h"

#include <QSqlError>
#include <QSqlQuery>

QStringList splitSqlStatements(const QString &script)
{
    QStringList out;
    QString current;
    const int n = script.size();
    auto flush = [&]() {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            out << s;
        current.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted literal or identifier; a doubled quote stays inside it.
            current += c;
            int j = i + 1;
            while (j < n) {
                current += script.at(j);
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        current += script.at(j + 1);
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // i is left on the closing quote and the loop's ++i steps past it; an unclosed quote
            // runs to the end of the script.
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            // The scan stops on the newline, which the loop then skips, so it is added here to
            // keep the tokens on either side apart.
            current += QLatin1Char('\n');
        } else if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            current += QLatin1Char(' ');
        } else if (c == QLatin1Char(';')) {
            // "select 1;; select 2" gives two statements, since an empty piece is dropped.
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return out;
}

bool runSqlScript(QSqlDatabase db, const QString &script, QString *error)
{
    QSqlQuery q(db);
    for (const QString &statement : splitSqlStatements(script)) {
        // The same query object runs each statement, so a failure's lastError belongs to that
        // statement.
        if (!q.exec(statement)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(statement, q.lastError().text());
            return false;
        }
    }
    return true;
}
