// Replays a fuzz target's corpus: every file of the folders (or the files) named on the command
// line goes through LLVMFuzzerTestOneInput once, in name order. An empty corpus fails, so that a
// target whose corpus went missing is noticed.
#include "fuzzing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define PM_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PM_UNDER_ASAN 1
#endif
#endif

#ifdef PM_UNDER_ASAN
// Under AddressSanitizer an input that makes a reader allocate without bound ends the replay
// at 2 GB of memory, or at a single allocation of 1 GB.
extern "C" const char *__asan_default_options()
{
    return "hard_rss_limit_mb=2048:max_allocation_size_mb=1024";
}
#endif

int main(int argc, char **argv)
{
#ifndef PM_UNDER_ASAN
    // An input that makes a reader allocate without bound fails here (std::bad_alloc) instead
    // of taking the machine's memory; under AddressSanitizer its own limits apply.
    const rlim_t limit = rlim_t(2048) << 20;
    rlimit data{limit, limit};
    setrlimit(RLIMIT_DATA, &data);
#endif
    LLVMFuzzerInitialize(&argc, &argv);

    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(arg);
        if (info.isDir()) {
            const QDir dir(arg);
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
                files << dir.filePath(name);
        } else {
            files << arg;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no corpus files\n");
        return 1;
    }
    for (const QString &path : qAsConst(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "%s (%d bytes)\n", qPrintable(path), bytes.size());
        std::fflush(stderr);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%d inputs replayed\n", int(files.size()));
    return 0;
}
