#include "storage/newfile.h"

#include "storage/durablefile.h"
#include "storage/posixfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace campionix {

bool createFileDurably(const QString& path, const QByteArray& bytes, QString* error, bool* exists) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray name = QFile::encodeName(info.fileName());
    if (exists) *exists = false;
    auto fail = [&](int err) {
        if (exists) *exists = err == EEXIST;
        if (error)
            *error = QDir::toNativeSeparators(info.absoluteFilePath()) + QStringLiteral(": ") + causeOf(err);
        return false;
    };
    // The folder by a descriptor of its own: the names below are made in that very folder.
    Posix::Descriptor dir(Posix::open(folder, Posix::Read | Posix::Directory | Posix::NoFollow));
    if (!dir) return fail(errno);
    // A name already taken is refused before any byte is written.
    if (::faccessat(dir.get(), name.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return fail(EEXIST);

    // A file with no name until it is complete (it gets one through /proc); else a named one.
    const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    // Made in the folder's own descriptor: a link put in the folder's place meanwhile is not followed.
    int fd = proc ? ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    QByteArray tempName;
    if (fd < 0) {
        if (proc && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
        tempName = QFile::encodeName(durableTempPrefix() +
                                     QString::number(QRandomGenerator::global()->generate64(), 36));
        fd = Posix::openAt(dir.get(), QFile::decodeName(tempName),
                           Posix::Write | Posix::Create | Posix::Exclusive | Posix::NoFollow);
        if (fd < 0) return fail(errno);
    }
    Posix::Descriptor file(fd);
    auto abandon = [&](int err) {
        file.close();
        if (!tempName.isEmpty()) ::unlinkat(dir.get(), tempName.constData(), 0);
        return fail(err);
    };
    if (!Posix::writeAll(fd, bytes.constData(), bytes.size())) return abandon(errno);
    if (!Posix::sync(fd)) return abandon(errno);

    int linked = 0;
    if (tempName.isEmpty()) {
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
        linked = ::linkat(AT_FDCWD, procPath, dir.get(), name.constData(), AT_SYMLINK_FOLLOW);
    } else {
        linked = ::linkat(dir.get(), tempName.constData(), dir.get(), name.constData(), 0);
    }
    if (linked != 0 && !tempName.isEmpty() &&
        (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK)) {
        // A share without hard links: the name is taken first (exclusively, so nobody else gets it),
        // then the complete file is renamed over that empty place of its own.
        Posix::Descriptor place(
            Posix::openAt(dir.get(), QFile::decodeName(name),
                          Posix::Write | Posix::Create | Posix::Exclusive | Posix::NoFollow));
        if (!place) return abandon(errno);
        place.close();
        if (::renameat(dir.get(), tempName.constData(), dir.get(), name.constData()) != 0) {
            const int err = errno;
            ::unlinkat(dir.get(), name.constData(), 0);
            return abandon(err);
        }
        tempName.clear();
        linked = 0;
    }
    if (linked != 0) return abandon(errno);
    if (!tempName.isEmpty()) ::unlinkat(dir.get(), tempName.constData(), 0);
    // A close interrupted by a signal has still closed the file, and its data is synced.
    file.close();
    // The new name reaches the disk only with its folder.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) {
        const int err = errno;
        ::unlinkat(dir.get(), name.constData(), 0);
        return fail(err);
    }
    return true;
}

} // namespace campionix
