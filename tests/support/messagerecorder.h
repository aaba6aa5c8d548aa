#pragma once
// Catches what the library would show in a message box: while a MessageRecorder lives, one of
// the library's message hooks (messageHook, or sqlErrorHook for failed statements) records each
// message and answers with a button of the test's choice instead of opening a box. Its end puts
// the hook back as it found it, so recorders may nest.
//
//     MessageRecorder shown;                         // messageHook, every message answered Ok
//     ... the code under test ...
//     QCOMPARE(shown.size(), 1);
//     QCOMPARE(shown[0].type, 2);
//
//     MessageRecorder failed(sqlErrorHook);          // the failed statements of the QAct family

#include <QString>
#include <QStringList>
#include <QVector>

#include "messages.h"

class MessageRecorder
{
public:
    struct Message
    {
        QWidget *parent;
        QString text;
        int type;
        int buttons;
    };

    // hook is messageHook or sqlErrorHook; answer is the button code every message returns
    // (1024 Ok, 16384 Yes, 65536 No).
    explicit MessageRecorder(MessageFunc &hook = messageHook, int answer = 1024);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    const QVector<Message> &messages() const { return recorded; }
    int size() const { return recorded.size(); }
    bool isEmpty() const { return recorded.isEmpty(); }
    const Message &operator[](int i) const { return recorded.at(i); }
    const Message &first() const { return recorded.first(); }

    // The texts in the order they came; with a type, only the messages of that type.
    QStringList texts() const;
    QStringList texts(int type) const;

    void clear() { recorded.clear(); }

private:
    static int recordGeneral(QWidget *parent, QString text, int type, int buttons);
    static int recordSqlError(QWidget *parent, QString text, int type, int buttons);
    int record(QWidget *parent, const QString &text, int type, int buttons);

    MessageFunc &hook;
    MessageFunc previousHook;
    MessageRecorder *&current; // the recorder the hook's recording function writes to
    MessageRecorder *previousRecorder;
    int answer;
    QVector<Message> recorded;
};
