#include "messages.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

MessageFunc messageHook = defaultMessage;
MessageFunc sqlErrorHook = defaultMessage;
QWidget *defaultMessageParent = nullptr;
bool useDefaultMessageParent = false;

int defaultMessage(QWidget *parent, QString text, int type, int /*buttons*/)
{
    if (useDefaultMessageParent && !parent)
        parent = defaultMessageParent;
    switch (type) {
    case 0: {
        // A plain box: no icon, no title, and no parent whatever was passed.
        QMessageBox box;
        box.setText(text);
        return box.exec();
    }
    case 1:
        return QMessageBox::critical(parent, QString::fromUtf8("Ошибка"), text, QMessageBox::Ok);
    case 2:
        return QMessageBox::warning(parent, QString::fromUtf8("Предупреждение"), text, QMessageBox::Ok);
    case 4:
        return QMessageBox::question(parent, QString::fromUtf8("Вопрос"), text,
                                     QMessageBox::Yes | QMessageBox::No);
    default:
        return QMessageBox::information(parent, QString::fromUtf8("Информация"), text, QMessageBox::Ok);
    }
}

int hookMessage(QWidget *parent, const QString &text, int type, int buttons)
{
    return messageHook(parent, QString(text), type, buttons);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void openLocalFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
