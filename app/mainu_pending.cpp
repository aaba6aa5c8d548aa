// Members of the main window that are not written yet: each group goes when its unit lands.
#include "mainu.h"

// ---- tray
void Mainu::changeEvent(QEvent *event) { QMainWindow::changeEvent(event); }
void Mainu::hidetimeout() {}
void Mainu::tout() {}
void Mainu::iconActivated(QSystemTrayIcon::ActivationReason) {}
void Mainu::on_pushButton_5_clicked() {}
