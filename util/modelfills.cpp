#include "modelfills.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVariant>

#include "sqlexec.h"

namespace {

QString quoted(const QSqlQuery& query, const QString& name, QSqlDriver::IdentifierType type)
{
    const QSqlDriver* driver = query.driver();
    return driver ? driver->escapeIdentifier(name, type) : name;
}

void appendItem(QStandardItemModel* model, const QVariant& text, const QVariant& data)
{
    QStandardItem* item = new QStandardItem(text.toString());
    item->setData(data, Qt::UserRole);
    model->appendRow(item);
}

// Text column `textColumn`, data column `dataColumn` of every row from the current one on.
void appendRows(QSqlQuery& query, QStandardItemModel* model, int textColumn, int dataColumn)
{
    while (query.isValid()) {
        appendItem(model, query.value(textColumn), query.value(dataColumn));
        query.next();
    }
}

// Runs sql (a failure is shown through sqlErrorHook), fills the model from its rows and finishes.
bool runAndFill(QSqlQuery& query, QStandardItemModel* model, const QString& sql, int textColumn, int dataColumn)
{
    if (!QActFirst(query, sql, false, false, nullptr))
        return false;
    appendRows(query, model, textColumn, dataColumn);
    query.finish();
    return true;
}

}  // namespace

bool fillCodeNameModel(QSqlQuery& query, QStandardItemModel* model, const QString& table)
{
    model->clear();
    const QString sql = QStringLiteral("select shifr,nm from ") + quoted(query, table, QSqlDriver::TableName)
                        + QStringLiteral(" order by nm");
    return runAndFill(query, model, sql, 1, 0);
}

bool fillModelFromQuery(QSqlQuery& query, QStandardItemModel* model, const QString& sql)
{
    model->clear();
    if (sql.isEmpty()) {
        if (!query.isActive())
            return false;
        const int position = query.at();
        query.first();
        appendRows(query, model, 1, 0);
        query.seek(position);
        return true;
    }
    return runAndFill(query, model, sql, 1, 0);
}

bool fillModelFromFirstColumn(QSqlQuery& query, QStandardItemModel* model, const QString& sql)
{
    model->clear();
    return runAndFill(query, model, sql, 0, 0);
}

bool fillModelAndList(QSqlQuery& query, QStandardItemModel* model, QStringList& secondColumn, const QString& sql)
{
    model->clear();
    secondColumn.clear();
    if (!QActFirst(query, sql, false, false, nullptr))
        return false;
    while (query.isValid()) {
        appendItem(model, query.value(0), model->rowCount());
        secondColumn.append(query.value(1).toString());
        query.next();
    }
    query.finish();
    return true;
}

bool fillModelFromTable(QSqlQuery& query, QStandardItemModel* model, const QString& table,
                        const QString& textColumn, const QString& dataColumn)
{
    model->clear();
    if (textColumn.isEmpty())
        return false;
    const QString sql = QStringLiteral("select * from ") + quoted(query, table, QSqlDriver::TableName)
                        + QStringLiteral(" order by ") + quoted(query, textColumn, QSqlDriver::FieldName);
    if (!QActFirst(query, sql, false, false, nullptr))
        return false;
    const QSqlRecord record = query.record();
    const int textIndex = record.indexOf(textColumn);
    const int dataIndex = dataColumn.isEmpty() ? -1 : record.indexOf(dataColumn);
    if (textIndex < 0 || (!dataColumn.isEmpty() && dataIndex < 0))
        return false;
    while (query.isValid()) {
        const QVariant data = dataIndex < 0 ? QVariant(model->rowCount()) : query.value(dataIndex);
        appendItem(model, query.value(textIndex), data);
        query.next();
    }
    query.finish();
    return true;
}
