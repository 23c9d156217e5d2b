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
#include <dirent.h>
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
QByteArray tempNameFor(const QString& fileName) {
    const QString base =
        durableTempPrefix() + QString::number(QRandomGenerator::global()->generate64(), 36) + u'-';
    QString name = base + fileName;
    while (QFile::encodeName(name).size() > 255)
        name.chop(1);
    return QFile::encodeName(name);
}

} // namespace

QString durableTempPrefix() {
    return QStringLiteral(".~campionix-");
}

bool syncFolderFd(int dirFd) {
    for (;;) {
        if (::fsync(dirFd) == 0) return true;
        if (errno == EINTR) continue;
        // Some file systems cannot sync a folder at all; that is no failure of ours.
        return errno == EINVAL || errno == EROFS;
    }
}

bool syncFolder(const QString& folder) {
    const int fd = Posix::openFolder(folder);
    if (fd < 0) return false;
    const bool ok = syncFolderFd(fd);
    const int saved = errno;
    Posix::close(fd);
    errno = saved;
    return ok;
}

// ---- NewFile ----

NewFile::NewFile(int dirFd, QString name, QString shown)
    : m_dirFd(dirFd), m_name(std::move(name)), m_shown(std::move(shown)) {}

NewFile::~NewFile() {
    if (m_fd >= 0) Posix::close(m_fd);
    if (!m_tempName.isEmpty()) ::unlinkat(m_dirFd, m_tempName.constData(), 0);
}

bool NewFile::failed(int err, QString* error) const {
    if (error) *error = Posix::errorText(m_shown, err);
    return false;
}

bool NewFile::open(QString* error, int keepMode) {
    // A file with no name until it is complete: a crash leaves nothing behind. It gets its name
    // through /proc, so without /proc the temporary file is a named one from the start.
    m_nameless = ::access("/proc/self/fd", X_OK) == 0;
    if (m_nameless) {
        do
            m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        while (m_fd < 0 && errno == EINTR);
    } else {
        errno = EOPNOTSUPP;
    }
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
        m_nameless = false;
        const QByteArray name = tempNameFor(m_name);
        m_fd = Posix::openAt(m_dirFd, QFile::decodeName(name),
                             Posix::Write | Posix::Create | Posix::Exclusive | Posix::NoFollow);
        if (m_fd >= 0) m_tempName = name;
    }
    if (m_fd < 0) return failed(errno, error);
    if (keepMode >= 0) ::fchmod(m_fd, mode_t(keepMode));
    m_sink = std::make_unique<DescriptorSink>(m_fd);
    return true;
}

FileSink& NewFile::sink() {
    return *m_sink;
}

bool NewFile::finish(QString* error) {
    auto* sink = static_cast<DescriptorSink*>(m_sink.get());
    if (!sink->flush()) return failed(sink->errorCode(), error);
    if (!Posix::sync(m_fd)) return failed(errno, error);
    return true;
}

bool NewFile::nameTemporarily(int& err) {
    if (!m_tempName.isEmpty()) return true;
    const QByteArray name = tempNameFor(m_name);
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", m_fd);
    if (::linkat(AT_FDCWD, procPath, m_dirFd, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
        err = errno;
        return false;
    }
    m_tempName = name;
    return true;
}

NewFile::Published NewFile::publish(bool replace, QString* error) {
    const QByteArray target = QFile::encodeName(m_name);
    int err = 0;
    if (!replace) {
        // A link never replaces a name that exists: the file appears whole or not at all.
        int rc;
        if (m_tempName.isEmpty()) {
            char procPath[64];
            std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", m_fd);
            rc = ::linkat(AT_FDCWD, procPath, m_dirFd, target.constData(), AT_SYMLINK_FOLLOW);
        } else {
            rc = ::linkat(m_dirFd, m_tempName.constData(), m_dirFd, target.constData(), 0);
        }
        if (rc != 0) {
            if (errno == EEXIST) return Published::Exists;
            failed(errno, error);
            return Published::Failed;
        }
        if (!m_tempName.isEmpty()) {
            ::unlinkat(m_dirFd, m_tempName.constData(), 0);
            m_tempName.clear();
        }
    } else {
        if (!nameTemporarily(err)) {
            failed(err, error);
            return Published::Failed;
        }
        if (::renameat(m_dirFd, m_tempName.constData(), m_dirFd, target.constData()) != 0) {
            failed(errno, error);
            return Published::Failed;
        }
        m_tempName.clear();
    }
    // The new name reaches the disk only with its folder.
    if (!syncFolderFd(m_dirFd)) {
        if (error) *error = Posix::errorText(QFileInfo(m_shown).absolutePath(), errno);
        return Published::FolderNotSynced;
    }
    return Published::Done;
}

bool NewFile::close(QString* error) {
    const int fd = m_fd;
    m_fd = -1;
    // A close interrupted by a signal has still closed the file (and its data is synced).
    if (!Posix::close(fd)) return failed(errno, error);
    return true;
}

namespace {

// Where a replacement of `path` writes: the folder and the name in it. Inside the guarded folder
// the path is taken as it is (a link is refused later); elsewhere a link in the file's place is
// followed to the file it names.
void locate(const QString& path, QString& folder, QString& name) {
    QFileInfo info(path);
    if (!Posix::isGuarded(path))
        for (int depth = 0; depth < 64 && info.isSymLink(); ++depth)
            info.setFile(info.symLinkTarget());
    folder = info.absolutePath();
    name = info.fileName();
}

} // namespace

Replacement replaceFileAt(int dirFd, const QString& name, const QString& shown,
                          const std::function<bool(FileSink&)>& produce, QString* error) {
    auto fail = [&](int err) {
        if (error) *error = Posix::errorText(shown, err);
        return Replacement::Failed;
    };
    const QByteArray native = QFile::encodeName(name);
    struct stat old {};
    const bool exists = ::fstatat(dirFd, native.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    // Nothing is written where a link is, nor through it.
    if (exists && S_ISLNK(old.st_mode)) return fail(ELOOP);
    if (exists && S_ISDIR(old.st_mode)) return fail(EISDIR);
    // Like an overwrite in place, a file the user may not write is never replaced.
    if (exists && ::faccessat(dirFd, native.constData(), W_OK, 0) != 0) return fail(errno);

    NewFile file(dirFd, name, shown);
    if (!file.open(error, exists ? int(old.st_mode & 07777) : -1)) return Replacement::Failed;
    if (error) error->clear();
    const bool produced = produce(file.sink());
    if (file.sink().failed()) return fail(static_cast<DescriptorSink&>(file.sink()).errorCode());
    if (!produced) {
        // The producer's own cause, when it gave one, is kept as it is.
        if (error && error->isEmpty()) *error = Posix::errorText(shown, ECANCELED);
        return Replacement::Failed;
    }
    if (!file.finish(error)) return Replacement::Failed;
    switch (file.publish(true, error)) {
    case NewFile::Published::Done:
        break;
    case NewFile::Published::FolderNotSynced:
        file.close(nullptr);
        return Replacement::FolderNotSynced;
    case NewFile::Published::Exists:
    case NewFile::Published::Failed:
        return Replacement::Failed;
    }
    if (!file.close(error)) return Replacement::Failed;
    return Replacement::Done;
}

Replacement replaceFile(const QString& path, const std::function<bool(FileSink&)>& produce, QString* error) {
    QString folder, name;
    locate(path, folder, name);
    const QString shown = QDir::toNativeSeparators(QDir(folder).filePath(name));
    Posix::Descriptor dir(Posix::openFolder(folder));
    if (!dir) {
        if (error) *error = Posix::errorText(errno == ELOOP ? folder : shown, errno);
        return Replacement::Failed;
    }
    return replaceFileAt(dir.get(), name, shown, produce, error);
}

bool replaceFileDurably(const QString& path, const std::function<bool(FileSink&)>& produce, QString* error) {
    return replaceFile(path, produce, error) == Replacement::Done;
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

Replacement replaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    return replaceFile(
        path, [&](FileSink& sink) { return sink.write(bytes); }, error);
}

bool replaceFileDurably(const QString& path, const QByteArray& bytes, QString* error) {
    return replaceFileDurably(
        path, [&](FileSink& sink) { return sink.write(bytes); }, error);
}

void removeDurableLeftovers(const QString& folder) {
    if (folder.isEmpty()) return;
    Posix::Descriptor dir(Posix::openFolder(folder));
    if (!dir) return;
    // Another copy of the program may be replacing a file right now: only old leftovers go.
    const qint64 limit = QDateTime::currentSecsSinceEpoch() - 15 * 60;
    const int listing = ::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const QByteArray prefix = QFile::encodeName(durableTempPrefix());
    while (const dirent* e = ::readdir(entries)) {
        if (std::strncmp(e->d_name, prefix.constData(), size_t(prefix.size())) != 0) continue;
        struct stat st {};
        // A link or a folder of that name is no leftover of ours.
        if (::fstatat(dir.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_mtim.tv_sec < limit) ::unlinkat(dir.get(), e->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace campionix
