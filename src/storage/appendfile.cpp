#include "storage/appendfile.h"

#include "storage/durablefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace campionix {

bool appendLineSynced(const QString& path, const QByteArray& header, const QByteArray& line, QString* error) {
    auto fail = [&](int err) {
        if (error) *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
        return false;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    // Two copies appending together take turns; a file system without locks still gets whole writes.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno);
    const off_t oldSize = st.st_size;

    QByteArray bytes;
    if (oldSize == 0) {
        bytes = header;
    } else {
        char last = '\n';
        ssize_t n;
        do
            n = ::pread(fd, &last, 1, oldSize - 1);
        while (n < 0 && errno == EINTR);
        if (n != 1) return fail(n < 0 ? errno : EIO);
        if (last != '\n') bytes = QByteArrayLiteral("\r\n");
    }
    bytes += line;
    if (!writeDescriptor(fd, bytes.constData(), bytes.size())) {
        const int err = errno;
        while (::ftruncate(fd, oldSize) != 0 && errno == EINTR) {
        }
        return fail(err);
    }
    if (!syncDescriptor(fd)) return fail(errno);
    if (oldSize == 0 && !syncFolder(QFileInfo(path).absolutePath())) return fail(errno);
    closer.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) return fail(errno);
    return true;
}

} // namespace campionix
