// Item models filled from the rows of a query: one QStandardItem per row, its text shown and a key
// in its Qt::UserRole data. Each fill clears the model first, runs its statement non-silently (a
// failure is shown through sqlErrorHook and returns false with the model empty), and finishes the
// query afterwards unless said otherwise. Table and column names that are plain identifiers
// (a letter or '_', then letters, digits or '_'; parts joined by '.') go into the statement as
// written; any other name is quoted by the query's driver.
#pragma once

#include <QString>
#include <QStringList>

class QSqlQuery;
class QStandardItemModel;

// "select shifr,nm from <table> order by nm": text nm, data shifr.
bool fillCodeNameModel(QSqlQuery &query, QStandardItemModel *model, const QString &table);

// Text column 1, data column 0 of `sql`. An empty `sql` reads the query's active result instead,
// from its first row, and leaves the query where it stood (not finished); false when not active.
bool fillModelFromQuery(QSqlQuery &query, QStandardItemModel *model, const QString &sql);

// Text and data column 0 of `sql`.
bool fillModelFromFirstColumn(QSqlQuery &query, QStandardItemModel *model, const QString &sql);

// Text column 0 and the row number (from 0) as data; secondColumn[n] is the text of column 1 of row n.
bool fillModelAndList(QSqlQuery &query, QStandardItemModel *model, QStringList &secondColumn,
                      const QString &sql);

// "select * from <table> order by <textColumn>": text the column textColumn, data the column
// dataColumn, or the row number (from 0) when dataColumn is empty. False for an empty textColumn,
// and, without a message and with the query left active, when a named column is missing.
bool fillModelFromTable(QSqlQuery &query, QStandardItemModel *model, const QString &table,
                        const QString &textColumn, const QString &dataColumn);
