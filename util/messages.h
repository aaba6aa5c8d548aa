#pragma once
// Message hooks of the library and two small desktop helpers.
//
// The library never opens a message box itself: general messages go through messageHook,
// failed statements of the QAct family through sqlErrorHook. Both start as defaultMessage;
// an application assigns its own functions to them directly.
//
// The boxes themselves belong to the widget helpers (util/widgets, messageboxes.h): a program
// that links them has defaultMessage show a modal box; a program without widgets (the core's
// tests, the tools) has it write the text as a warning of Qt's message log instead.

#include <QString>

class QWidget;

// parent, text, type (0 plain, 1 error, 2 warning, 3 information, 4 question; any other value
// counts as information), buttons asked for (QMessageBox::StandardButtons, 1024 = Ok).
// Returns the code of the button that closed the message (1024 Ok, 16384 Yes, 65536 No).
typedef int (*MessageFunc)(QWidget *parent, QString text, int type, int buttons);

// Takes defaultMessageParent for a null parent when useDefaultMessageParent is set, then shows
// the message through messageBoxes; the buttons argument is not read. Without message boxes
// the text goes to qWarning and the answer is that of a box closed at once: No for a question
// (type 4), Ok for every other type.
int defaultMessage(QWidget *parent, QString text, int type, int buttons);

// Calls the current messageHook with a copy of the text and returns its result.
int hookMessage(QWidget *parent, const QString &text, int type, int buttons);

extern MessageFunc messageHook;       // general messages; starts as defaultMessage
extern MessageFunc sqlErrorHook;      // failed statements; starts as defaultMessage
extern QWidget *defaultMessageParent; // the parent the library passes with its own messages
extern bool useDefaultMessageParent;  // defaultMessage: use defaultMessageParent for a null parent
// The modal message boxes behind defaultMessage, called with the parent it settled on; set by
// the widget helpers in a program that links them, null in one without widgets.
extern MessageFunc messageBoxes;

// The user's documents folder.
QString documentsFolder();

// Opens a local file with the desktop's default application; the outcome is not reported.
void openLocalFile(const QString &path);
