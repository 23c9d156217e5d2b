#include "storage/durablefile.h"

#include "storage/posixfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace campionix {

namespace {

// Buffered writes into the temporary file; the first failure sticks.
class DescriptorSink final : public FileSink {
  public:
    explicit DescriptorSink(int fd) : m_fd(fd) { m_buffer.reserve(BufferSize); }

    bool write(const char* data, qint64 size) override {
        if (m_err) return false;
        if (size >= BufferSize) {
            if (!flush()) return false;
            return writeOrKeep(data, size);
        }
        if (m_buffer.size() + size > BufferSize && !flush()) return false;
        m_buffer.append(data, size);
        return true;
    }
    bool flush() {
        if (m_err) return false;
        if (m_buffer.isEmpty()) return true;
        const bool ok = writeOrKeep(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
        return ok;
    }
    bool failed() const override { return m_err != 0; }
    QString error() const override { return m_err ? causeOf(m_err) : QString(); }
    int errorCode() const { return m_err; }

  private:
    bool writeOrKeep(const char* data, qint64 size) {
        if (Posix::writeAll(m_fd, data, size)) return true;
        m_err = errno;
        return false;
    }

    static constexpr qint64 BufferSize = 1 << 20;
    int m_fd;
    int m_err = 0;
    QByteArray m_buffer;
};

// A fresh name for a temporary file beside `fileName`: the prefix, a random part and as much of the
// file's own name as fits a name's 255 bytes.
QByteArray tempNameFor(const QString& folder, const QString& fileName) {
    const QString base =
        durableTempPrefix() + QString::number(QRandomGenerator::global()->generate64(), 36) + u'-';
    QString name = base + fileName;
    while (QFile::encodeName(name).size() > 255)
        name.chop(1);
    return QFile::encodeName(QDir(folder).filePath(name));
}

} // namespace

QString durableTempPrefix() {
    return QStringLiteral(".~campionix-");
}

bool syncFolder(const QString& folder) {
    const int fd = Posix::open(folder, Posix::Read | Posix::Directory);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
        if (::fsync(fd) == 0) break;
        if (errno == EINTR) continue;
        // Some file systems cannot sync a folder at all; that is no failure of ours.
        ok = errno == EINVAL || errno == EROFS;
        break;
    }
    const int saved = errno;
    Posix::close(fd);
    errno = saved;
    return ok;
}

bool replaceFileDurably(const QString& path, const std::function<bool(FileSink&)>& produce, QString* error) {
    QFileInfo info(path);
    // A link is followed: the file it names is replaced and the link stays.
    for (int depth = 0; depth < 64 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    const QString target = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray folderName = QFile::encodeName(folder);
    auto fail = [&](int err, const QString& cause = {}) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target),
                                                  cause.isEmpty() ? causeOf(err) : cause);
        return false;
    };

    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return fail(EISDIR);
    // Like an overwrite in place, a file the user may not write is never replaced.
    if (exists && ::access(targetName.constData(), W_OK) != 0) return fail(errno);

    // A file with no name until it is complete: a crash leaves nothing behind. It gets its name
    // through /proc, so without /proc the temporary file is a named one from the start.
    bool nameless = ::access("/proc/self/fd", X_OK) == 0;
    int fd = -1;
    if (nameless) {
        fd = ::open(folderName.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } else {
        errno = EOPNOTSUPP;
    }
    QByteArray tempName;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
        nameless = false;
        tempName = tempNameFor(folder, info.fileName());
        fd = Posix::open(QFile::decodeName(tempName), Posix::Write | Posix::Create | Posix::Exclusive);
    }
    if (fd < 0) return fail(errno);
    if (exists) ::fchmod(fd, old.st_mode & 07777);

    auto abandon = [&](int err, const QString& cause = {}) {
        Posix::close(fd);
        if (!tempName.isEmpty()) ::unlink(tempName.constData());
        return fail(err, cause);
    };

    DescriptorSink sink(fd);
    if (error) error->clear();
    const bool produced = produce(sink);
    if (sink.failed()) return abandon(sink.errorCode());
    if (!produced) {
        // The producer's own cause, when it gave one, is kept as it is.
        const QString own = error ? *error : QString();
        abandon(ECANCELED);
        if (error && !own.isEmpty()) *error = own;
        return false;
    }
    if (!sink.flush()) return abandon(sink.errorCode());
    if (!Posix::sync(fd)) return abandon(errno);

    if (nameless) {
        tempName = tempNameFor(folder, info.fileName());
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
        if (::linkat(AT_FDCWD, procPath, AT_FDCWD, tempName.constData(), AT_SYMLINK_FOLLOW) != 0) {
            const int err = errno;
            tempName.clear();
            return abandon(err);
        }
    }
    // A close interrupted by a signal has still closed the file (and its data is synced).
    if (!Posix::close(fd)) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(err);
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(err);
    }
    // The rename itself reaches the disk only with its folder.
    if (!syncFolder(folder)) return fail(errno);
    return true;
}

SinkDevice::SinkDevice(FileSink& sink) : m_sink(sink) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 SinkDevice::readData(char*, qint64) {
    return -1;
}

qint64 SinkDevice::writeData(const char* data, qint64 size) {
    return m_sink.write(data, size) ? size : -1;
}

bool replaceFileDurably(const QString& path, const QByteArray& bytes, QString* error) {
    return replaceFileDurably(
        path, [&](FileSink& sink) { return sink.write(bytes); }, error);
}

void removeDurableLeftovers(const QString& folder) {
    if (folder.isEmpty()) return;
    // Another copy of the program may be replacing a file right now: only old leftovers go.
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-15 * 60);
    const QDir dir(folder);
    const auto entries =
        dir.entryInfoList({durableTempPrefix() + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries)
        if (e.lastModified().toUTC() < limit) QFile::remove(e.absoluteFilePath());
}

} // namespace campionix
