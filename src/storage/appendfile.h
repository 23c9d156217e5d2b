#pragma once

#include <QByteArray>
#include <QString>

namespace campionix {

// Adds `line` at the end of the file `path`, never rewriting what is there: the
// file is opened for appending, held under a short lock while the line goes in,
// every write checked and the data synced (fdatasync, checked) before the call
// returns. A missing or empty file gets `header` first (and its folder is
// synced); a last line left without its end by an interrupted append is ended
// first, so the new line always starts a line of its own. A failed write cuts
// the file back to its old length. Returns false with `*error` ("<path>: <cause>")
// on failure. Inside the guarded folder (storage/posixfile.h) a symbolic link in
// the file's place or on its way is refused (ELOOP, the link named in `*error`).
bool appendLineSynced(const QString& path, const QByteArray& header, const QByteArray& line,
                      QString* error = nullptr);

} // namespace campionix
