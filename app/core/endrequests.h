#pragma once
// A request from outside to end the program (SIGTERM at the system's shutdown, or raised by the
// desktop's bus library when the session bus ends; SIGINT, SIGHUP) as a Qt signal of the event
// loop, so that the program can close as its window's close does. The handler only writes a
// byte to a socket pair; a socket notifier on the other end reads it in the event loop. A second
// request ends the program in the handler, as that signal's default does, whether or not the
// event loop has read the first. On a system without these signals the object never signals.

#include <QObject>

class QSocketNotifier;

class EndRequests : public QObject
{
    Q_OBJECT
public:
    // Catches the signals from now on (a signal that was ignored when the program started stays
    // ignored). One object at a time, in the thread whose event loop is to hear the requests.
    explicit EndRequests(QObject *parent = nullptr);
    // Gives the signals back their default handling.
    ~EndRequests() override;

    // Gives the signals caught back their default action from now on, so that a further request
    // ends the program at once (the default of all three); one ignored at start stays ignored.
    void release();

signals:
    // Once per request; number is the signal's.
    void requested(int number);

private:
    void readRequests();

    QSocketNotifier *notifier = nullptr;
};
