#pragma once
// Putting a finished file in place of another in one step.

#include <QString>

// Renames from to to, replacing a file that stands at to, in one atomic step: a reader of to
// finds either the old file or the new one, whole, and never no file at all. Both must lie
// on one file system (in one folder, typically). With writeThrough, on Windows, the call
// returns only once the move has reached the disk; elsewhere it makes no difference. Nothing
// is flushed to disk otherwise. False when the rename failed; then both files stay as they were.
bool replaceFile(const QString &from, const QString &to, bool writeThrough = false);
