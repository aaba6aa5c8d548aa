#include "fuzzing.h"

#include "messages.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// The library's messages would open message boxes: under fuzzing they are dropped.
int silentMessage(QWidget *, QString, int, int)
{
    return 1024;
}

} // namespace

void fuzzFailure(const char *file, int line, const char *condition, const QString &what)
{
    std::fprintf(stderr, "%s:%d: expectation failed: %s\n  %s\n", file, line, condition,
                 what.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    messageHook = silentMessage;
    sqlErrorHook = silentMessage;
    // Qt gets a command line of its own: the fuzzer's options are not Qt's.
    static int qtArgc = 1;
    static char *qtArgv[] = {*argc > 0 ? (*argv)[0] : const_cast<char *>("fuzz"), nullptr};
    static QCoreApplication app(qtArgc, qtArgv);
    return 0;
}
