/*
 * Appends one line to a file under an exclusive lock, adding a header first when the file is
 * empty, and syncs it before returning.
 */
#include "storage/appendfile.h"

#include "storage/durablefile.h"
#include "storage/posixfile.h"

#include <QFileInfo>

#include <cerrno>

namespace campionix {

bool appendLineSynced(const QString& path, const QByteArray& header, const QByteArray& line, QString* error) {
    auto fail = [&](int err) {
        if (error) *error = Posix::errorText(path, err);
        return false;
    };
    Posix::Descriptor file(Posix::open(path, Posix::Read | Posix::Write | Posix::Append | Posix::Create));
    if (!file) return fail(errno);
    const int fd = file.get();
    // Two copies appending together take turns; a file system without locks still gets whole writes.
    Posix::FileLock lock(fd, Posix::FileLock::Kind::Exclusive);
    // The size is read under the lock, so it and the last byte read next are what this write lands
    // after.
    const qint64 oldSize = Posix::size(fd);
    if (oldSize < 0) return fail(errno);

    QByteArray bytes;
    if (oldSize == 0) {
        bytes = header;
    } else {
        char last = '\n';
        if (!Posix::readAt(fd, &last, 1, oldSize - 1)) return fail(errno);
        // When the last byte is not '\n', the new bytes begin with "\r\n" so the line starts on
        // its own.
        if (last != '\n') bytes = QByteArrayLiteral("\r\n");
    }
    bytes += line;
    if (!Posix::writeAll(fd, bytes.constData(), bytes.size())) {
        const int err = errno;
        // Cuts away any part of `bytes` that did land.
        Posix::truncate(fd, oldSize);
        return fail(err);
    }
    if (!Posix::sync(fd)) return fail(errno);
    // Only a file that was empty has its folder synced as well.
    if (oldSize == 0 && !syncFolder(QFileInfo(path).absolutePath())) return fail(errno);
    lock.release();
    if (!file.close()) return fail(errno);
    return true;
}

} // namespace campionix
