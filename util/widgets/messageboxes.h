#pragma once
// The modal message boxes behind defaultMessage (messages.h). A program that links the widget
// helpers has them from its start: this unit points messageBoxes at showMessageBox while the
// program's statics are made, and the library's link options keep the unit in every program
// that links it.

#include <QString>

class QWidget;

// A modal Qt message box by type, with the parent as given (see messageboxes.cpp); the buttons
// argument is not read. Returns the code of the button that closed it.
int showMessageBox(QWidget *parent, QString text, int type, int buttons);
