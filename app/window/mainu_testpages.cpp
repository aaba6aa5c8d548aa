// The two hidden developer pages of the main window: window and thread tests, a colour
// choice with its luminance, SQL on an SQLite and on an ODBC database, and the CSV import.
#include "mainu.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include "appglobals.h"
#include "csvimport.h"
#include "dbthread.h"
#include "formatsettings.h"
#include "messages.h"
#include "sqlexec.h"
#include "testdb.h"
#include "ui_mainu.h"
#include "widgethelpers.h"

namespace {

// Kinds and button passed to messageHook.
const int okButton = 1024;
const int errorMessage = 1;
const int informationMessage = 3;

// Table made in the SQLite test database when it is missing, before the user's statement runs.
const char tbl1Statement[] =
    "create table tbl1 (id integer primary key, s varchar(20), i integer, f float, d date)";

// One SQL test on the test connection: opens source with the driver, runs statement and
// shows a SELECT's rows in table. With createTbl1 the table tbl1 is made first when missing.
void runTestSql(QWidget *parent, const QString &driver, const QString &source, const QString &user,
                const QString &password, const QString &statement, bool createTbl1, QTableWidget *table)
{
    // Holds the first failure. It is shown only after the connection has been removed.
    QString errorText;
    {
        // db lives in this inner block so that no handle to the connection is left when
        // removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, testConnectionName);
        if (opendb2(db, source, user, password, errorText)) {
            QSqlQuery query(db);
            // The rows are read once, in order.
            query.setForwardOnly(true);
            bool ready = true;
            // If creating tbl1 fails, the user's statement is not run and the error names the
            // create statement.
            if (createTbl1 && !db.tables(QSql::Tables).contains(QLatin1String("tbl1"))) {
                const QString create = QLatin1String(tbl1Statement);
                if (QAct(query, create, true, false, &errorText)) {
                    messageHook(parent, QStringLiteral("Table tbl1 successfully created!"),
                                informationMessage, okButton);
                } else {
                    errorText = QStringLiteral("qact2:\n") + errorText + QLatin1Char('\n') + create;
                    ready = false;
                }
            }
            if (ready) {
                if (!QAct(query, statement, true, false, &errorText)) {
                    errorText = QStringLiteral("qact2:\n") + errorText + QLatin1Char('\n') + statement;
                } else if (!query.isSelect()) {
                    messageHook(parent, QStringLiteral("SQL successfully executed!"), informationMessage,
                                okButton);
                } else {
                    const QSqlRecord record = query.record();
                    // Clears the rows of the previous result before the columns are set from this
                    // record.
                    table->setRowCount(0);
                    table->setColumnCount(record.count());
                    for (int i = 0; i < record.count(); ++i) {
                        const QSqlField field = record.field(i);
                        // Each header reads as the field name followed by its type name in
                        // brackets.
                        setHeaderText(table, i,
                                      field.name() + QStringLiteral(" (")
                                          + QLatin1String(QVariant::typeToName(field.type()))
                                          + QLatin1Char(')'));
                    }
                    while (query.next()) {
                        const int row = table->rowCount();
                        table->insertRow(row);
                        for (int i = 0; i < record.count(); ++i) {
                            QString text = query.value(i).toString();
                            // A NULL value's text is empty, so it shows as " NULL" and stays
                            // distinct from an empty string.
                            if (query.isNull(i))
                                text += QStringLiteral(" NULL");
                            setCellText(table, row, i, text);
                        }
                    }
                    query.finish();
                }
            }
            // Also releases a query that stopped partway, such as after a failed statement.
            if (query.isActive())
                query.finish();
        }
        if (db.isOpen())
            db.close();
    }
    // Removing the connection is the last step, so each test opens it anew with its own driver.
    QSqlDatabase::removeDatabase(testConnectionName);
    if (!errorText.isEmpty())
        messageHook(parent, errorText, errorMessage, okButton);
}

} // namespace

void Mainu::on_pushButton_2_clicked()
{
    auto *line = new QFrame(this);
    line->resize(16, 1);
    line->setFrameShadow(QFrame::Plain);
    line->setFrameShape(QFrame::HLine);
    line->move(ui->pushButton_2->x(), ui->pushButton_2->y() - 10);
    line->show();
}

void Mainu::on_pushButton_3_clicked()
{
    // The single shot calls tout after 2 s, which shows the window again in its former state.
    hide();
    if (!testTimer)
        testTimer = new QTimer(this);
    QTimer::singleShot(2000, this, &Mainu::tout);
}

void Mainu::on_pushButton_4_clicked()
{
    // The tray icon is shown first, since activating it is the way back to the hidden window.
    if (trayIcon)
        trayIcon->setVisible(true);
    hide();
}

void Mainu::on_pushButton_clicked() {}

void Mainu::on_pushButton_6_clicked()
{
    // With no thread both flags are false, so the label reads "is NOT running" and "is NOT
    // finished".
    const bool running = thread && thread->isRunning();
    const bool finished = thread && thread->isFinished();
    ui->label_13->setText(QLatin1String(running ? "is running\n" : "is NOT running\n")
                          + QLatin1String(finished ? "is finished" : "is NOT finished"));
}

void Mainu::on_pushButton_12_clicked()
{
    // The dialog starts from the label's current background colour.
    QColorDialog dialog(ui->label_13->palette().brush(QPalette::Active, QPalette::Window).color(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor colour = dialog.selectedColor();
    const int lum = luminance(colour);
    // Below 110 the text is white, otherwise black. For example, lum 109 gives white text and 110
    // gives black.
    const QColor text = lum < 110 ? QColor(Qt::white) : QColor(Qt::black);

    QPalette palette = ui->label_13->palette();
    // All three colour groups are set, so the label looks the same when the window is inactive or
    // disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Window, QBrush(colour, Qt::SolidPattern));
        palette.setBrush(group, QPalette::WindowText, QBrush(text, Qt::SolidPattern));
    }
    ui->label_13->setPalette(palette);
    ui->label_17->setText(localeFormat.locale->toString(lum));
}

void Mainu::on_pushButton_9_clicked()
{
    // The SQLite file is appDir followed by "_sqlite.db". tbl1 is made there first when missing.
    runTestSql(this, QStringLiteral("QSQLITE"), appDir + QStringLiteral("_sqlite.db"), importUser,
               importPassword, ui->sql->text(), true, ui->tb);
}

void Mainu::on_pushButton_10_clicked()
{
    // The ODBC source comes from the sqodbc field. Nothing is created before the statement runs.
    runTestSql(this, QStringLiteral("QODBC"), ui->sqodbc->text(), testOdbcUser, testOdbcPassword,
               ui->sql2->text(), false, ui->tb2);
}

void Mainu::on_pushButton_11_clicked()
{
    // The progress callback shows the inserted count and processes events so that the label
    // repaints during the import. Because of this, a second click can arrive while the import
    // runs, and it is refused.
    const CsvImportResult result = importCsv(ui->csv->text(), ui->intotbl->text(), ui->sqodbc->text(),
                                             importUser, importPassword, [this](qint64 inserted) {
                                                 ui->pro->setText(localeFormat.locale->toString(inserted));
                                                 QCoreApplication::processEvents();
                                             });
    // A click while this import runs starts nothing and shows nothing.
    if (result.refused)
        return;
    // An empty errorText means the import ended without a failure.
    if (result.errorText.isEmpty())
        messageHook(this, QStringLiteral("All done!"), informationMessage, okButton);
    else
        messageHook(this, result.errorText, errorMessage, okButton);
}
