#pragma once

#include <QByteArray>
#include <QString>

namespace campionix {

// Puts a new file in place, durably, and never over anything that is already there: the bytes
// go into a temporary file in the same folder (one with no name until it is complete where the
// file system allows it), every write checked, the file synced (checked), then the file gets its
// name with link(2), which fails when the name exists (a file, a folder, a symbolic link: nothing
// is followed, nothing replaced), then the folder is synced. The folder itself must be a real
// folder, not a symbolic link. On any failure nothing is left under `path` or beside it, false is
// returned and `*error` says what failed ("<path>: <cause>"); `*exists` tells a name already
// taken (EEXIST) from other failures.
bool createFileDurably(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                       bool* exists = nullptr);

} // namespace campionix
