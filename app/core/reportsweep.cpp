/*
 * Keeps a process-wide record of the temporary page files this process made, and sweeps a report
 * folder's dead temporary files. add marks a path live before its file is made, leave marks it
 * left behind, and remove drops it; ownState reads that mark under the same mutex. The sweep lists
 * the folder's *.tmp files, keeps those the report's naming classifies as temporary, and judges
 * each one: this process's own by the record alone, this machine's others by the held lock when no
 * sharing report claims the name, and all the rest by an hour without modification.
 */
#include "reportsweep.h"

#include "reportfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <mutex>

namespace {

struct Registry
{
    std::mutex lock;
    QHash<QString, bool> files; // path: true while its report is written
};

Registry &registry()
{
    // A function-local static is built on first use, and C++11 makes that first use thread-safe,
    // so add may run before any sweep.
    static Registry r;
    return r;
}

enum class Own {
    Live,       // made by this process for a report being written
    LeftBehind, // made by this process for a report that has ended
    No,         // not made by this process
};

Own ownState(const QString &path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const auto it = r.files.constFind(path);
    if (it == r.files.constEnd())
        return Own::No;
    // A true value means the path was added and not yet left.
    return it.value() ? Own::Live : Own::LeftBehind;
}

} // namespace

void OwnTemporaryFiles::add(const QString &path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.files.insert(path, true);
}

void OwnTemporaryFiles::remove(const QString &path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.files.remove(path);
}

void OwnTemporaryFiles::leave(const QString &path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    // Leaving a path that was never added, or was already removed, changes nothing and registers
    // nothing.
    const auto it = r.files.find(path);
    if (it != r.files.end())
        it.value() = false;
}

int sweepTemporaryFiles(const ReportFiles &files, bool turnHeld, const QDateTime &now,
                        const QVector<ReportFiles> &sharing)
{
    const auto shared = [&sharing](const QString &name) {
        return std::any_of(sharing.begin(), sharing.end(), [&name](const ReportFiles &other) {
            return other.classify(name).kind == ReportFiles::Kind::Temporary;
        });
    };
    QDir folder(files.folder());
    int removed = 0;
    const QStringList candidates = folder.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString &name : candidates) {
        const ReportFiles::Name what = files.classify(name);
        if (what.kind != ReportFiles::Kind::Temporary)
            continue;
        // ownState looks up this exact string, so a path spelled differently from the one passed
        // to add would read as not owned and fall to the rules below.
        const QString path = files.folder() + QLatin1Char('/') + name; // as the writer registers it
        const Own own = ownState(path);
        bool dead = false;
        // The record alone decides this process's own files, so a live one is never swept, however
        // old its file is.
        if (own != Own::No)
            dead = own == Own::LeftBehind;
        else if (turnHeld && what.machine == ReportFiles::thisMachine() && !shared(name))
            dead = true;
        else
            dead = QFileInfo(path).lastModified().secsTo(now) >= untouchedTemporarySeconds;
        // A failed removal is not counted and keeps its record entry, so the next sweep tries a
        // left-behind file again.
        if (!dead || !folder.remove(name))
            continue;
        if (own == Own::LeftBehind)
            OwnTemporaryFiles::remove(path);
        ++removed;
    }
    return removed;
}
