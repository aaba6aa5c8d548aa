#include "messageboxes.h"

#include "messages.h"

#include <QMessageBox>

// Named in the library's link options (util/widgets/CMakeLists.txt): a program that links the
// widget helpers keeps this unit, and so its message boxes, even when nothing calls into it.
extern "C" {
extern const int pmMessageBoxesLinked;
const int pmMessageBoxesLinked = 1;
}

namespace {
[[maybe_unused]] const bool boxesInstalled = (messageBoxes = showMessageBox) != nullptr;
}

int showMessageBox(QWidget *parent, QString text, int type, int /*buttons*/)
{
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
