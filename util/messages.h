#pragma once
// Message hooks of the library and two small desktop helpers.
//
// The library never opens a message box itself: general messages go through messageHook,
// failed statements of the QAct family through sqlErrorHook. Both start as defaultMessage;
// an application assigns its own functions to them directly.

#include <QString>

class QWidget;

// parent, text, type (0 plain, 1 error, 2 warning, 3 information, 4 question; any other value
// counts as information), buttons asked for (QMessageBox::StandardButtons, 1024 = Ok).
// Returns the code of the button that closed the message (1024 Ok, 16384 Yes, 65536 No).
typedef int (*MessageFunc)(QWidget *parent, QString text, int type, int buttons);

// Shows a modal message box by type (see messages.cpp); the buttons argument is not read.
int defaultMessage(QWidget *parent, QString text, int type, int buttons);

// Calls the current messageHook with a copy of the text and returns its result.
int hookMessage(QWidget *parent, const QString &text, int type, int buttons);

extern MessageFunc messageHook;       // general messages; starts as defaultMessage
extern MessageFunc sqlErrorHook;      // failed statements; starts as defaultMessage
extern QWidget *defaultMessageParent; // the parent the library passes with its own messages
extern bool useDefaultMessageParent;  // defaultMessage: use defaultMessageParent for a null parent

// The user's documents folder.
QString documentsFolder();

// Opens a local file with the desktop's default application; the outcome is not reported.
void openLocalFile(const QString &path);
