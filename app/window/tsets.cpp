#include "tsets.h"

#include <QEvent>
#include <QStringList>

#include "appglobals.h"
#include "datasources.h"
#include "mainu.h"
#include "ui_tsets.h"
#include "widgethelpers.h"

tsets::tsets(QWidget *parent) : QDialog(parent), ui(new Ui_tsets)
{
    ui->setupUi(this);

    // The combo box makes item 0 (a heading) current and the separator rule moves on to item 1.
    QStringList sources;
    odbcSourceList(sources);
    ui->odbcs->insertItems(ui->odbcs->count(), sources);

    const MainSettings &settings = mainWindow->mainSettings;
    if (settings.odbc.isEmpty()) {
        if (!sources.isEmpty())
            ui->odbcs->setCurrentIndex(1);
    } else if (selectComboText(ui->odbcs, settings.odbc) < 0) {
        // A source this machine does not list (a DSN-less connection, another machine's name) is
        // kept as it is, so that OK does not silently replace it with nothing.
        ui->odbcs->addItem(settings.odbc);
        ui->odbcs->setCurrentIndex(ui->odbcs->count() - 1);
    }

    ui->usr->setText(settings.user);
    ui->psw->setText(settings.password);
    filledPassword = settings.password;
    ui->min_tray->setCheckState(settings.min_tray ? Qt::Checked : Qt::Unchecked);
    ui->crhtml->setCheckState(settings.crhtml ? Qt::Checked : Qt::Unchecked);
    on_crhtml_stateChanged(ui->crhtml->checkState());
    ui->htmlfile->setText(settings.htmlFile);
}

tsets::~tsets()
{
    delete ui;
}

void tsets::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

// Heading lines are separators: selecting one moves on to the data source below it.
void tsets::on_odbcs_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    const QString text = ui->odbcs->itemText(index);
    if (text == odbcUserHeading || text == odbcSystemHeading)
        ui->odbcs->setCurrentIndex(index + 1);
}

void tsets::on_pushButton_2_clicked()
{
    reject();
}

void tsets::on_pushButton_clicked()
{
    MainSettings &settings = mainWindow->mainSettings;
    settings.odbc = ui->odbcs->currentText();
    settings.user = ui->usr->text();
    // Other than it came: the password given for the data source and user now set. Typed into
    // and put back, it says nothing new.
    const bool passwordEdited = ui->psw->text() != filledPassword;
    settings.password = ui->psw->text();
    settings.min_tray = ui->min_tray->checkState() == Qt::Checked;
    settings.crhtml = ui->crhtml->checkState() == Qt::Checked;
    // A relative name is the program directory's file, as when the configuration is read.
    mainWindow->setHtmlFile(programFilePath(ui->htmlfile->text()));
    mainWindow->writeDatabaseConfig(passwordEdited);
    accept();
}

void tsets::on_pushButton_3_clicked()
{
    QString chosen;
    if (chooseFileName(QStringLiteral("Выберите имя html-файла"),
                       QStringLiteral("HTML-файлы (*.htm *.html);;Все файлы (*.*)"), ui->htmlfile->text(), 1,
                       chosen))
        ui->htmlfile->setText(chosen);
}

void tsets::on_crhtml_stateChanged(int)
{
    const bool on = ui->crhtml->isChecked();
    ui->label_4->setEnabled(on);
    ui->htmlfile->setEnabled(on);
    ui->pushButton_3->setEnabled(on);
}
