/*
 * Checks the names in a CSV file's header line against an ODBC table. It builds the select, delete
 * and insert statements with driver-escaped names, converts each field by its column's type, and
 * runs the import. importCsv drives the rest: it reads the header with csvLineFields and checks it
 * with csvCheckNames. It then takes the column types from the record of csvTypeStatement's query,
 * empties the table, and prepares, binds and executes the insert once per line. A static flag
 * shared by all calls refuses a second import while one is running.
 */
#include "csvimport.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextCodec>
#include <QTextStream>
#include <QTime>

#include "appglobals.h"
#include "formatsettings.h"
#include "numbers.h"
#include "sqlexec.h"
#include "testdb.h"
#include "textutil.h"

namespace {

// Puts a name, a field or a line in double quotes for the error messages. Quotes inside the text
// are left as they are.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Joins the driver-escaped names with commas in the header's order, so the select and the insert
// list their columns in the same order as the fields of each line.
QString escapedColumns(const QSqlDriver *driver, const QStringList &columns)
{
    QStringList escaped;
    for (const QString &column : columns)
        escaped << driver->escapeIdentifier(column, QSqlDriver::FieldName);
    return escaped.join(QLatin1Char(','));
}

QString escapedTable(const QSqlDriver *driver, const QString &table)
{
    return driver->escapeIdentifier(table, QSqlDriver::TableName);
}

} // namespace

QStringList csvLineFields(const QString &line)
{
    QStringList fields;
    splitFields(line, QStringLiteral(";"), QStringLiteral("\""), fields, true);
    return fields;
}

QString csvNameRefusal(const QString &name)
{
    // A double quote, a single quote, a backquote or any control character refuses the whole name.
    // Example: a column named ab`c gives: invalid name (quote or control character): "ab`c".
    for (const QChar ch : name) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'') || ch == QLatin1Char('`')
            || ch.category() == QChar::Other_Control)
            return QStringLiteral("invalid name (quote or control character): ") + quoted(name);
    }
    return QString();
}

QString csvCheckNames(const QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    // importCsv passes an empty list when the file has no first line.
    if (columns.isEmpty())
        return QStringLiteral("no column names in the CSV file");
    QString refusal = csvNameRefusal(table);
    // Stops at the first refused name, and the table name is checked before any column. A refused
    // name is reported before the database is asked anything.
    for (int i = 0; refusal.isEmpty() && i < columns.size(); ++i)
        refusal = csvNameRefusal(columns.at(i));
    if (!refusal.isEmpty())
        return refusal;

    // contains compares exactly and case-sensitively, so a table listed as STATIS does not match a
    // header naming statis.
    if (!db.tables(QSql::Tables).contains(table))
        return QStringLiteral("unknown table: ") + quoted(table);
    const QSqlRecord record = db.record(table);
    for (const QString &column : columns) {
        bool found = false;
        // Linear search of the table's record: a column must equal a field name exactly, including
        // case. A column named twice in the header passes both times.
        for (int i = 0; !found && i < record.count(); ++i)
            found = record.fieldName(i) == column;
        if (!found)
            return QStringLiteral("unknown column: ") + quoted(column);
    }
    return QString();
}

QString csvTypeStatement(const QSqlDriver *driver, const QString &table, const QStringList &columns)
{
    // Example: table t with columns a and b gives select a,b from t where a is null, with the
    // names as the driver escapes them. importCsv reads only the record's field types from this
    // query, not its rows.
    return QStringLiteral("select ") + escapedColumns(driver, columns) + QStringLiteral(" from ")
           + escapedTable(driver, table) + QStringLiteral(" where ")
           + driver->escapeIdentifier(columns.value(0), QSqlDriver::FieldName) + QStringLiteral(" is null");
}

QString csvDeleteStatement(const QSqlDriver *driver, const QString &table)
{
    return QStringLiteral("delete from ") + escapedTable(driver, table);
}

QString csvInsertStatement(const QSqlDriver *driver, const QString &table, const QStringList &columns)
{
    QStringList marks;
    // One '?' per column, so positional bind index i lines up with the i-th header name.
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("insert into ") + escapedTable(driver, table) + QStringLiteral(" (")
           + escapedColumns(driver, columns) + QStringLiteral(") values (") + marks.join(QLatin1Char(','))
           + QLatin1Char(')');
}

bool csvFieldValue(const QString &field, QVariant::Type type, QVariant &value, QString &error)
{
    // QVariant(type) is a null of the column's type, so an empty field binds as a typed NULL and
    // not as an empty text. This holds for text columns too.
    if (field.isEmpty()) {
        value = QVariant(type);
        return true;
    }
    bool ok = true;
    // Numbers are read with the locale held in fixedFormat and not with the machine's locale.
    const QLocale &fixed = *fixedFormat.locale;
    QString failure;
    switch (type) {
    case QVariant::Int:
        value = fixed.toInt(field, &ok);
        failure = QStringLiteral("not int type: ");
        break;
    case QVariant::UInt:
        value = fixed.toUInt(field, &ok);
        failure = QStringLiteral("not uint type: ");
        break;
    case QVariant::LongLong:
        value = fixed.toLongLong(field, &ok);
        failure = QStringLiteral("not longlong type: ");
        break;
    case QVariant::ULongLong:
        value = fixed.toULongLong(field, &ok);
        failure = QStringLiteral("not ulonglong type: ");
        break;
    case QVariant::Double:
        value = parseFloat(field, &ok, fixedFormat);
        failure = QStringLiteral("not double type: ");
        break;
    case QVariant::Date: {
        // d.M.yyyy accepts both 5.3.2021 and 05.03.2021, while 2021-03-05 fails.
        const QDate date = QDate::fromString(field, QStringLiteral("d.M.yyyy"));
        ok = date.isValid();
        value = date;
        failure = QStringLiteral("not QDate type: ");
        break;
    }
    case QVariant::Time: {
        const QTime time = QTime::fromString(field, QStringLiteral("H:mm:ss"));
        ok = time.isValid();
        value = time;
        failure = QStringLiteral("not QTime type: ");
        break;
    }
    case QVariant::DateTime: {
        // The clock fields go to the database as they are, so they are read apart from the
        // machine's zone: as local time, a moment in its daylight-saving gap would be invalid.
        const int blank = field.indexOf(QLatin1Char(' '));
        const QDate date = blank < 0 ? QDate()
                                     : QDate::fromString(field.left(blank), QStringLiteral("d.M.yyyy"));
        const QTime time = blank < 0 ? QTime()
                                     : QTime::fromString(field.mid(blank + 1), QStringLiteral("H:mm:ss"));
        const QDateTime dateTime(date, time, Qt::UTC);
        ok = date.isValid() && time.isValid();
        value = dateTime;
        failure = QStringLiteral("not QDateTime type: ");
        break;
    }
    // Every other type, text included, binds the field unchanged. ok stays true, so failure is
    // never used here.
    default:
        value = field;
        break;
    }
    // error is written only on failure, so a caller that stops at the first non-empty error keeps
    // the first message.
    if (!ok)
        error = failure + quoted(field);
    return ok;
}

CsvImportResult importCsv(const QString &fileName, const QString &table, const QString &source,
                          const QString &user, const QString &password,
                          const std::function<void(qint64)> &lineInserted)
{
    CsvImportResult result;
    // Every message set below lands directly in the returned result through this alias.
    QString &errorText = result.errorText;

    // Imports run in the GUI thread; one that is running processes events after every line.
    static bool running = false;
    // Because running is static, the guard covers every call in the process, including one made
    // from events processed inside lineInserted. A refused call opens neither the file nor a
    // connection.
    if (running) {
        result.refused = true;
        errorText = QStringLiteral("a CSV import is already running");
        return result;
    }
    running = true;
    // The destructor of ended resets running on every return path, the early ones included.
    struct Ended
    {
        ~Ended() { running = false; }
    } ended;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errorText = QStringLiteral("coundn't open CSV file!");
        return result;
    }
    // fileOpened tells the caller that any failure after this point came from the header, the
    // database or a line.
    result.fileOpened = true;
    QTextStream in(&file);
    // The files come from windows-1251 machines; a byte-order mark still wins.
    in.setCodec(fileCodec ? fileCodec : QTextCodec::codecForName("windows-1251"));

    // A file with no lines gives an empty header, which csvCheckNames then refuses.
    const QStringList names = in.atEnd() ? QStringList() : csvLineFields(in.readLine());
    const int n = names.size();

    {
        // db and its query live only inside this block, so no handle to the connection is left
        // when removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), testConnectionName);
        if (opendb2(db, source, user, password, errorText)) {
            QSqlQuery query(db);
            errorText = csvCheckNames(db, table, names);
            QVector<QVariant::Type> types;
            if (errorText.isEmpty()) {
                const QString typeStatement = csvTypeStatement(db.driver(), table, names);
                // Only the record is used here. Its field types, in header order, decide how
                // csvFieldValue converts each field.
                if (QAct(query, typeStatement, true, false, &errorText)) {
                    const QSqlRecord record = query.record();
                    for (int i = 0; i < record.count(); ++i)
                        types << record.field(i).type();
                } else {
                    errorText = QStringLiteral("qact2:\n") + errorText + QLatin1Char('\n') + typeStatement;
                }
            }
            // The table is emptied only after every name and type check has passed. With no
            // transaction, a later failure leaves the table empty or only partly filled.
            if (errorText.isEmpty()) {
                const QString deleteStatement = csvDeleteStatement(db.driver(), table);
                if (!QAct(query, deleteStatement, true, false, &errorText))
                    errorText = QStringLiteral("qact2:\n") + errorText + QLatin1Char('\n') + deleteStatement;
            }
            if (errorText.isEmpty()) {
                const QString insertStatement = csvInsertStatement(db.driver(), table, names);
                // The record normally has one field per named column; should it hold fewer,
                // the rest are taken as text.
                types.resize(n);
                // A field whose type the driver reports as Invalid is also taken as text, so
                // csvFieldValue binds it unchanged.
                for (int i = 0; i < n; ++i) {
                    if (types.at(i) == QVariant::Invalid)
                        types[i] = QVariant::String;
                }
                // One vector is reused for every line, and each slot is overwritten before it is
                // bound.
                QVector<QVariant> values(n);
                while (!in.atEnd()) {
                    const QString line = in.readLine();
                    const QStringList fields = csvLineFields(line);
                    // Example: with a header of three names, the line a;b gives "too few fields"
                    // and ends the import. The rows of the earlier lines stay in the table.
                    if (fields.size() != n) {
                        errorText = (fields.size() > n ? QStringLiteral("too many fields: ")
                                                       : QStringLiteral("too few fields: "))
                                    + quoted(line);
                        break;
                    }
                    // Conversion stops at the first bad field and leaves that field's message in
                    // errorText.
                    for (int i = 0; errorText.isEmpty() && i < n; ++i)
                        csvFieldValue(fields.at(i), types.at(i), values[i], errorText);
                    if (!errorText.isEmpty())
                        break;
                    // The insert is prepared anew for each line. The QAct call below, given an
                    // empty text, then executes the statement prepared here.
                    if (!QAct(query, insertStatement, true, true, &errorText)) {
                        errorText = QStringLiteral("qact2 (prepare):\n") + errorText + QLatin1Char('\n')
                                    + insertStatement;
                        break;
                    }
                    for (int i = 0; i < n; ++i)
                        query.bindValue(i, values.at(i), QSql::In);
                    if (!QAct(query, QString(), true, true, &errorText)) {
                        errorText = QStringLiteral("qact2:\n") + errorText + QLatin1Char('\n')
                                    + query.lastQuery();
                        break;
                    }
                    // The count rises only after a successful execute, so inserted equals the rows
                    // that reached the table.
                    ++result.inserted;
                    if (lineInserted)
                        lineInserted(result.inserted);
                }
            }
        }
        if (db.isOpen())
            db.close();
    }
    // Runs even when opening failed, since addDatabase registered the name before the open was
    // tried.
    QSqlDatabase::removeDatabase(testConnectionName);
    return result;
}
