// The settings dialog: data source, user and password of the connection, the HTML report file and
// whether minimising hides the main window in the tray. It starts with the main window's values;
// OK copies them back and saves them, Отмена discards them.
#pragma once

#include <QDialog>
#include <QString>

class QEvent;
class Ui_tsets;

class tsets : public QDialog
{
    Q_OBJECT

public:
    explicit tsets(QWidget *parent = nullptr);
    ~tsets() override;

private slots:
    void on_odbcs_currentIndexChanged(int index);
    void on_pushButton_2_clicked();
    void on_pushButton_clicked();
    void on_pushButton_3_clicked();
    void on_crhtml_stateChanged(int state);

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui_tsets *ui;
    // What the password field was filled with: the field counts as edited only when its text
    // differs from it.
    QString filledPassword;
};
