#pragma once
// Running one SQL statement with error reporting: the QAct family.
//
// Every call finishes the query's previous result, prepares or executes the statement and, for
// the QActFirst forms, moves to the first row of a SELECT. On failure it either hands the error
// text back (silent: *errorText, when given, receives the query's error text) or calls
// sqlErrorHook with defaultMessageParent, a fixed message, type 1 and buttons 1024 (Ok).
//
// A call "has no statement" when the text is empty or the list is empty:
//   prepareOnly set,   statement:     finish, then prepare it (nothing runs);
//   prepareOnly set,   no statement:  run the statement prepared earlier with its current bound
//                                     values (the query is not finished first, so they survive);
//   prepareOnly clear, statement:     finish, then execute the text;
//   prepareOnly clear, no statement:  finish, then execute the last statement text again.
// So a statement with bound values is run as QAct(q, sql, s, true, e), bindValue..., then
// QAct(q, "", s, true, e).
//
// Qt refuses some statements without leaving an error in the query (a closed connection, an
// empty statement, nothing prepared); the error text then says so itself:
// "QAct: the database connection is not open", "QAct: no statement to execute".

#include <QString>
#include <QStringList>

class QSqlError;
class QSqlQuery;
class QESqlQuery;

bool QAct(QSqlQuery &query, const QString &sql, bool silent, bool prepareOnly, QString *errorText);
bool QActFirst(QSqlQuery &query, const QString &sql, bool silent, bool prepareOnly, QString *errorText);
bool QActFirstSilent(QSqlQuery &query, const QString &sql);
// The lines are joined with "\n".
bool QAct(QSqlQuery &query, const QStringList &lines, bool silent, bool prepareOnly, QString *errorText);
bool QActFirst(QSqlQuery &query, const QStringList &lines, bool silent, bool prepareOnly, QString *errorText);
// These finish and move through the signalling methods of QESqlQuery.
bool QAct(QESqlQuery &query, const QString &sql, bool silent, bool prepareOnly, QString *errorText);
bool QActFirst(QESqlQuery &query, const QString &sql, bool silent, bool prepareOnly, QString *errorText);

// first unless it is empty, else second.
QString firstNonEmpty(const QString &first, const QString &second);

// The error text of a failed statement: the database text, a blank unless that text ends with a
// line feed, then the driver text.
QString sqlErrorText(const QSqlError &error);
