// Members of the main window that are not written yet: each group goes when its unit lands.
#include "mainu.h"

// ---- tray
void Mainu::changeEvent(QEvent *event) { QMainWindow::changeEvent(event); }
void Mainu::hidetimeout() {}
void Mainu::tout() {}
void Mainu::iconActivated(QSystemTrayIcon::ActivationReason) {}
void Mainu::on_pushButton_5_clicked() {}

// ---- testpages
void Mainu::on_pushButton_4_clicked() {}
void Mainu::on_pushButton_2_clicked() {}
void Mainu::on_pushButton_3_clicked() {}
void Mainu::on_pushButton_clicked() {}
void Mainu::on_pushButton_6_clicked() {}
void Mainu::on_pushButton_9_clicked() {}
void Mainu::on_pushButton_10_clicked() {}
void Mainu::on_pushButton_11_clicked() {}
void Mainu::on_pushButton_12_clicked() {}
