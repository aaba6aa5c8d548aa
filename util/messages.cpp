/*
 * Holds the message hooks and routes a message to the linked message boxes when they exist, or to
 * the warning log when they don't. It also wraps two desktop services.
 */
#include "messages.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

// Both hooks point at a real function from the start, so a call through either works before the
// application assigns its own.
MessageFunc messageHook = defaultMessage;
MessageFunc sqlErrorHook = defaultMessage;
QWidget *defaultMessageParent = nullptr;
bool useDefaultMessageParent = false;
MessageFunc messageBoxes = nullptr;

int defaultMessage(QWidget *parent, QString text, int type, int buttons)
{
    if (useDefaultMessageParent && !parent)
        parent = defaultMessageParent;
    if (messageBoxes)
        return messageBoxes(parent, text, type, buttons);
    qWarning("%s", qUtf8Printable(text));
    return type == 4 ? 65536 : 1024;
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
