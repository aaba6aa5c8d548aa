// Members of the main window that are not written yet: each group goes when its unit lands.
#include "mainu.h"

// ---- main
Mainu *mainWindow = nullptr;
Mainu::Mainu(QWidget *parent) : QMainWindow(parent) {}
Mainu::~Mainu() {}
void Mainu::setHtmlFile(const QString &) {}
void Mainu::readConfig() {}
void Mainu::writeConfig() {}
void Mainu::writeDatabaseConfig() {}
void Mainu::logg(QString, char) {}
void Mainu::addLogLine(const QString &, Qt::GlobalColor, bool) {}
void Mainu::addLogLine(const QString &, bool) {}
void Mainu::flushLog() {}
void Mainu::mtimeout2() {}
void Mainu::on_pushButton_7_clicked() {}

// ---- views
QColor Mainu::stateColor(int, Qt::GlobalColor *) { return QColor(); }
QColor Mainu::channelColor(const QVector<CheckEntry> &, int, int, Qt::GlobalColor *) { return QColor(); }
void Mainu::setSwatchColor(QWidget *, const QColor &) {}
bool Mainu::chooseSwatchColor(QWidget *) { return false; }
void Mainu::on_c_green_clicked() {}
void Mainu::on_c_yellow_clicked() {}
void Mainu::on_c_red_clicked() {}
void Mainu::on_c_azure_clicked() {}
void Mainu::on_c_gray_clicked() {}
void Mainu::on_pushButton_8_clicked() {}
void Mainu::fillTree() {}
QString Mainu::checkText(int, int, int, int, bool) { return QString(); }
bool Mainu::anyCheckNotOk(int, int, int) { return false; }
QString Mainu::gapText(const ChannelEntry &) { return QString(); }
void Mainu::on_viewtype_currentIndexChanged(int) {}
void Mainu::on_chcolor_currentIndexChanged(int) {}
void Mainu::on_onlynodata_stateChanged(int) {}
void Mainu::on_htmhead_stateChanged(int) {}
void Mainu::on_tabWidget_currentChanged(int) {}
void Mainu::on_scale1_valueChanged(int) {}
void Mainu::scupdated() {}
void Mainu::writeHtml() {}

// ---- tray
void Mainu::changeEvent(QEvent *event) { QMainWindow::changeEvent(event); }
void Mainu::hidetimeout() {}
void Mainu::tout() {}
void Mainu::iconActivated(QSystemTrayIcon::ActivationReason) {}
void Mainu::on_pushButton_5_clicked() {}

// ---- graph
void Mainu::drawGraph(bool) {}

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
