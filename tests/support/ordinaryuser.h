#pragma once
// Runs a piece of a test in a child process as an ordinary user: for root a file of mode 000 is
// still readable and every folder writable, so the cases of a user without a right need another
// user (nobody's ids) when the tests run as root.

#include <QByteArray>
#include <QString>

#include <functional>

#ifdef Q_OS_UNIX
// What run gives in a forked child as this user: "timed out" when the child gave no answer
// within timeoutMs (it is then killed), "child failed: …" when it did not end well.
QByteArray runInChild(const std::function<QByteArray()> &run, int timeoutMs);
// What run gives in a forked child, as nobody when this process is root (as this user
// otherwise); "unreachable" when that user cannot reach folder, "timed out" when the child gave
// no answer within timeoutMs (it is then killed), "child failed: …" when it did not end well.
QByteArray runAsOrdinaryUser(const QString &folder, const std::function<QByteArray()> &run, int timeoutMs);
#endif
