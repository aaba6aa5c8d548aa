#include "mainu.h"

#include "tsets.h"

// Opens the settings dialog; its OK applies and saves everything itself.
void Mainu::on_pushButton_5_clicked()
{
    tsets *dialog = new tsets(this);
    dialog->exec();
    delete dialog;
}
