/*
 * Shows a long text in a dialog whose one button accepts it. tefrmMessage builds such a dialog for
 * each message, titles it by type, runs it modally and deletes it.
 */
#include "tefrm.h"

#include <QEvent>
#include <QMessageBox>
#include <QPointer>

#include "messages.h"
#include "ui_tefrm.h"

#include <type_traits>

// The build fails if the function's signature stops matching the hook type.
static_assert(std::is_same<decltype(&tefrmMessage), MessageFunc>::value,
              "tefrmMessage must fit the library's message hooks");

tefrm::tefrm(QWidget *parent) : QDialog(parent, Qt::WindowFlags()), ui(new Ui_tefrm)
{
    ui->setupUi(this);
}

tefrm::~tefrm()
{
    delete ui;
}

void tefrm::setText(const QString &text)
{
    ui->memo1->setPlainText(text);
}

void tefrm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The form is retranslated only after the base class has handled the language change.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void tefrm::on_button1_clicked()
{
    accept();
}

int tefrmMessage(QWidget *parent, QString text, int type, int /*buttons*/)
{
    QString caption;
    // Type 0 leaves the caption empty.
    switch (type) {
    case 0:
        break;
    case 1:
        caption = QString::fromUtf8("Ошибка");
        break;
    case 2:
        caption = QString::fromUtf8("Предупреждение");
        break;
    case 4:
        caption = QString::fromUtf8("Вопрос");
        break;
    default:
        caption = QString::fromUtf8("Информация");
        break;
    }
    // Guarded: a parent destroyed while the dialog runs takes the dialog with it.
    QPointer<tefrm> dlg = new tefrm(parent);
    dlg->setWindowTitle(caption);
    dlg->setText(text);
    dlg->exec();
    // If the parent was destroyed during exec, data() is null and the delete does nothing.
    delete dlg.data();
    return QMessageBox::Ok;
}

#include "moc_tefrm.cpp"
