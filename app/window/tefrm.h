#pragma once
#include <QDialog>
#include <QString>

class QEvent;
class Ui_tefrm;

// A dialog that shows a longer text (an SQL error with its statement) in a scrollable
// plain-text area with one OK button under it.
class tefrm : public QDialog
{
    Q_OBJECT
public:
    explicit tefrm(QWidget *parent = nullptr);
    ~tefrm() override;

    // Replaces the whole text of the dialog.
    void setText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_button1_clicked();

private:
    Ui_tefrm *ui;
};

// A message function for the library's hooks: shows the text in a tefrm dialog captioned by
// the message type (0 none, 1 error, 2 warning, 4 question, any other information) and
// returns 1024 (Ok) however the dialog was closed. The buttons asked for are not used.
int tefrmMessage(QWidget *parent, QString text, int type, int buttons);
