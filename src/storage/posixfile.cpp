#include "storage/posixfile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <map>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace campionix {

QString causeOf(int err) {
    // The system says "too many levels of symbolic links"; here it means one link, refused.
    if (err == ELOOP) return QStringLiteral("è un collegamento simbolico, che il programma non segue");
    return QString::fromLocal8Bit(std::strerror(err));
}

namespace Posix {

namespace {

int systemFlags(int flags) {
    int f = O_CLOEXEC;
    if ((flags & Read) && (flags & Write))
        f |= O_RDWR;
    else if (flags & Write)
        f |= O_WRONLY;
    else
        f |= O_RDONLY;
    if (flags & Create) f |= O_CREAT;
    if (flags & Exclusive) f |= O_EXCL;
    if (flags & Append) f |= O_APPEND;
    if (flags & NoFollow) f |= O_NOFOLLOW;
    if (flags & Directory) f |= O_DIRECTORY;
    return f;
}

// ---- The locks this process holds, by file ----

using Key = std::pair<quint64, quint64>; // device, inode

struct Held {
    int holders = 0;
    bool exclusive = false;
    quint64 generation = 0;
};

struct Registry {
    std::map<Key, Held> files;
    std::map<int, Key> descriptors; // descriptors that took or counted a lock, and their file
    quint64 nextGeneration = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

bool keyOf(int fd, Key& key) {
    auto& r = registry();
    if (auto it = r.descriptors.find(fd); it != r.descriptors.end()) {
        key = it->second;
        return true;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    key = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    return true;
}

bool setLock(int fd, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET; // from byte 0 to the end, however the file grows
    int rc;
    do
        rc = ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
    while (rc == -1 && errno == EINTR);
    return rc == 0;
}

QMutex& noticeMutex() {
    static QMutex m;
    return m;
}
FileLock::WaitNotice& waitNotice() {
    static FileLock::WaitNotice notice;
    return notice;
}

// Takes a lock, waiting when another process holds it; the wait is told to the notice.
bool takeLock(int fd, short type) {
    if (setLock(fd, type, false)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    FileLock::WaitNotice notice;
    {
        const QMutexLocker lock(&noticeMutex());
        notice = waitNotice();
    }
    if (notice) notice(true);
    const bool ok = setLock(fd, type, true);
    const int saved = errno;
    if (notice) notice(false);
    errno = saved;
    return ok;
}

} // namespace

int openAt(int dirFd, const QString& name, int flags, mode_t mode) {
    const QByteArray native = QFile::encodeName(name);
    int fd;
    do
        fd = ::openat(dirFd, native.constData(), systemFlags(flags), mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// ---- Symbolic links in the program folder ----

namespace {

QMutex& guardMutex() {
    static QMutex m;
    return m;
}
QString& guardedPath() {
    static QString path;
    return path;
}

QString absoluteClean(const QString& path) {
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// `path` inside `folder` (both absolute and clean): the names below it, or a null string.
QString inside(const QString& folder, const QString& path) {
    if (folder.isEmpty()) return {};
    if (path == folder) return QStringLiteral("");
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix) ? path.sliced(prefix.size()) : QString();
}

// The guarded folder and the names of `path` inside it; false outside.
bool splitGuarded(const QString& path, QString& folder, QString& relative) {
    {
        const QMutexLocker lock(&guardMutex());
        folder = guardedPath();
    }
    if (folder.isEmpty()) return false;
    relative = inside(folder, absoluteClean(path));
    return !relative.isNull();
}

bool isLinkAt(int dirFd, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// One folder inside `dirFd`, never through a link (made first when `create`).
int openSubfolder(int dirFd, const QString& name, bool create) {
    const QByteArray native = QFile::encodeName(name);
    if (create && ::mkdirat(dirFd, native.constData(), 0777) != 0 && errno != EEXIST) return -1;
    int fd;
    do
        fd = ::openat(dirFd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // With O_DIRECTORY a link gives ENOTDIR: say what it really is.
    if (fd < 0 && errno == ENOTDIR && isLinkAt(dirFd, native)) errno = ELOOP;
    return fd;
}

QList<QStringView> namesOf(const QString& relative) {
    QList<QStringView> names;
    for (QStringView n : QStringView(relative).split(u'/', Qt::SkipEmptyParts))
        names << n;
    return names;
}

bool isPlainName(QStringView name) {
    return name != u"." && name != u"..";
}

} // namespace

int openFolderBeneath(int dirFd, const QString& relative, bool create) {
    int current = -1;
    do
        current = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    while (current < 0 && errno == EINTR);
    if (current < 0) return -1;
    for (QStringView name : namesOf(relative)) {
        if (!isPlainName(name)) {
            ::close(current);
            errno = EINVAL;
            return -1;
        }
        const int next = openSubfolder(current, name.toString(), create);
        const int saved = errno;
        ::close(current);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        current = next;
    }
    return current;
}

namespace {

// The whole relative name opened in one call where the kernel resolves it itself refusing every
// symbolic link (openat2 with RESOLVE_NO_SYMLINKS, Linux 5.6): no folder on the way is opened,
// so on a network share the open costs one look-up per name and the open itself. -1 with errno
// ENOSYS where the call is not available (an older kernel, a filter that refuses it).
int openResolved(int dirFd, const QString& relative, int flags, mode_t mode) {
#ifdef SYS_openat2
    static std::atomic<bool> unavailable{false};
    if (!unavailable.load(std::memory_order_relaxed)) {
        const QByteArray native = QFile::encodeName(relative);
        open_how how{};
        how.flags = static_cast<quint64>(systemFlags(flags | NoFollow));
        how.mode = (flags & Create) ? mode : 0;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
        long fd;
        do
            fd = ::syscall(SYS_openat2, dirFd, native.constData(), &how, sizeof how);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) return static_cast<int>(fd);
        // Refused as a call (not as an open): the way name by name below.
        if (errno == ENOSYS || errno == E2BIG) {
            unavailable.store(true, std::memory_order_relaxed);
        } else if (errno != EPERM && errno != EINVAL) {
            return -1;
        }
    }
#else
    Q_UNUSED(dirFd);
    Q_UNUSED(relative);
    Q_UNUSED(flags);
    Q_UNUSED(mode);
#endif
    errno = ENOSYS;
    return -1;
}

} // namespace

int openBeneath(int dirFd, const QString& relative, int flags, mode_t mode, bool makeFolders) {
    if (!makeFolders) {
        bool plain = !relative.isEmpty();
        for (QStringView name : QStringView(relative).split(u'/'))
            plain = plain && !name.isEmpty() && isPlainName(name);
        if (!plain) {
            errno = EINVAL;
            return -1;
        }
        const int fd = openResolved(dirFd, relative, flags, mode);
        // ENOTDIR may be a link in a folder's place: the way below tells which.
        if (fd >= 0 || (errno != ENOSYS && errno != ENOTDIR)) return fd;
    }
    const qsizetype slash = relative.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : relative.first(slash);
    const QString name = slash < 0 ? relative : relative.sliced(slash + 1);
    if (name.isEmpty() || !isPlainName(name)) {
        errno = EINVAL;
        return -1;
    }
    const int dir = openFolderBeneath(dirFd, folder, makeFolders);
    if (dir < 0) return -1;
    const int fd = openAt(dir, name, flags | NoFollow, mode);
    const int saved = errno;
    ::close(dir);
    errno = saved;
    // A folder asked for by name: a link in its place gives ENOTDIR with O_DIRECTORY.
    if (fd < 0 && errno == ENOTDIR && (flags & Directory)) {
        const int again = openFolderBeneath(dirFd, folder, false);
        if (again >= 0) {
            if (isLinkAt(again, QFile::encodeName(name)))
                errno = ELOOP;
            else
                errno = ENOTDIR;
            ::close(again);
        }
    }
    return fd;
}

namespace {

// The guarded folder's descriptor, kept for the whole run: a name inside it is opened from it,
// so no open (and no close) of the folder itself goes to the file server every time.
struct KeptRoot {
    QString folder;
    int fd = -1;
};
KeptRoot& keptRoot() {
    static KeptRoot root;
    return root;
}

// The descriptor of `folder` (the guarded folder); `again`: the kept one failed, open it anew.
int rootOf(const QString& folder, bool again) {
    const QMutexLocker lock(&guardMutex());
    KeptRoot& root = keptRoot();
    if (root.fd >= 0 && root.folder == folder && !again) return root.fd;
    const int fd = openAt(AT_FDCWD, folder, Read | Directory);
    if (fd < 0) return -1;
    if (root.fd >= 0) ::close(root.fd);
    root = {folder, fd};
    return fd;
}

// A failure that may come from a kept descriptor gone stale (a share reconnected).
bool staleRoot(int err) {
    return err == ESTALE || err == ENOTCONN || err == EBADF || err == ENODEV || err == EIO;
}

// Runs `open(root)` on the kept descriptor of `folder`, and once more on a new one when it failed
// as a stale descriptor fails.
template <typename Open> int fromRoot(const QString& folder, Open open) {
    for (int attempt = 0;; ++attempt) {
        const int root = rootOf(folder, attempt > 0);
        if (root < 0) return -1;
        const int fd = open(root);
        if (fd >= 0 || attempt > 0 || !staleRoot(errno)) return fd;
    }
}

} // namespace

void setGuardedFolder(const QString& folder) {
    const QMutexLocker lock(&guardMutex());
    guardedPath() = folder.isEmpty() ? QString() : absoluteClean(folder);
    KeptRoot& root = keptRoot();
    if (root.fd >= 0 && root.folder != guardedPath()) {
        ::close(root.fd);
        root = {};
    }
}

QString guardedFolder() {
    const QMutexLocker lock(&guardMutex());
    return guardedPath();
}

bool isGuarded(const QString& path) {
    QString folder, relative;
    return splitGuarded(path, folder, relative) && !relative.isEmpty();
}

int open(const QString& path, int flags, mode_t mode) {
    QString folder, relative;
    if (!splitGuarded(path, folder, relative) || relative.isEmpty())
        return openAt(AT_FDCWD, path, flags, mode);
    return fromRoot(folder, [&](int root) { return openBeneath(root, relative, flags, mode); });
}

int openFolder(const QString& path, bool create) {
    QString folder, relative;
    if (!splitGuarded(path, folder, relative)) {
        if (create && !QDir().mkpath(path)) {
            errno = errno ? errno : EACCES;
            return -1;
        }
        return openAt(AT_FDCWD, path, Read | Directory);
    }
    return fromRoot(folder, [&](int root) { return openFolderBeneath(root, relative, create); });
}

QString linkBeneath(const QString& folder, const QString& relative) {
    QString path = absoluteClean(folder);
    for (QStringView name : namesOf(relative)) {
        path += u'/' + name.toString();
        struct stat st {};
        const QByteArray native = QFile::encodeName(path);
        if (::lstat(native.constData(), &st) != 0) return {};
        if (S_ISLNK(st.st_mode)) return QDir::toNativeSeparators(path);
    }
    return {};
}

QString linkOnTheWay(const QString& path) {
    QString folder, relative;
    if (!splitGuarded(path, folder, relative)) return {};
    return linkBeneath(folder, relative);
}

QString errorText(const QString& path, int err) {
    QString named;
    if (err == ELOOP) named = linkOnTheWay(path);
    if (named.isEmpty()) named = QDir::toNativeSeparators(path);
    return named + QStringLiteral(": ") + causeOf(err);
}

int openTemporary(int dirFd) {
    int fd;
    do
        fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)) return fd;
    // No nameless files here: a named one, gone as soon as it is open.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            ".~campionix-tmp-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        do
            fd = ::openat(dirFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::unlinkat(dirFd, name.constData(), 0);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool close(int fd) {
    if (fd < 0) return true;
    FileLock::forget(fd);
    // Linux closes the descriptor even when close() is interrupted: never retry.
    return ::close(fd) == 0 || errno == EINTR;
}

namespace {

// Repeats `io(data, size, offset)` until every byte went through: EINTR is retried, nothing
// moved at all (the end of the file, a device that takes nothing) is EIO.
template <typename Data, typename Io> bool whole(Data* data, qint64 size, qint64 offset, Io io) {
    while (size > 0) {
        const ssize_t n = io(data, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

} // namespace

bool readAt(int fd, char* data, qint64 size, qint64 offset) {
    return whole(data, size, offset,
                 [fd](char* p, size_t n, qint64 at) { return ::pread(fd, p, n, static_cast<off_t>(at)); });
}

qint64 readSomeAt(int fd, char* data, qint64 size, qint64 offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, data, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

bool writeAt(int fd, const char* data, qint64 size, qint64 offset) {
    return whole(data, size, offset, [fd](const char* p, size_t n, qint64 at) {
        return ::pwrite(fd, p, n, static_cast<off_t>(at));
    });
}

bool writeAll(int fd, const char* data, qint64 size) {
    return whole(data, size, 0, [fd](const char* p, size_t n, qint64) { return ::write(fd, p, n); });
}

qint64 size(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<qint64>(st.st_size);
}

bool stat(int fd, FileStat& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    out.size = static_cast<qint64>(st.st_size);
    out.modifiedSec = static_cast<qint64>(st.st_mtim.tv_sec);
    out.modifiedNsec = static_cast<qint64>(st.st_mtim.tv_nsec);
    out.device = static_cast<quint64>(st.st_dev);
    out.inode = static_cast<quint64>(st.st_ino);
    out.regular = S_ISREG(st.st_mode);
    return true;
}

namespace {

// The identity of `name` in the folder `dirFd`: statx that asks the file server for nothing
// the client already has (the look-up of the name itself still goes to it).
bool identityAt(int dirFd, const QByteArray& name, FileStat& out) {
    struct statx stx {};
    if (::statx(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_INO | STATX_TYPE,
                &stx) != 0)
        return false;
    out = FileStat();
    out.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    out.inode = stx.stx_ino;
    out.regular = S_ISREG(stx.stx_mode);
    return true;
}

} // namespace

bool identityOf(const QString& path, FileStat& out) {
    QString folder, relative;
    if (!splitGuarded(path, folder, relative) || relative.isEmpty())
        return identityAt(AT_FDCWD, QFile::encodeName(path), out);
    const qsizetype slash = relative.lastIndexOf(u'/');
    const QByteArray name = QFile::encodeName(slash < 0 ? relative : relative.sliced(slash + 1));
    bool found = false;
    fromRoot(folder, [&](int root) {
        if (slash < 0) {
            found = identityAt(root, name, out);
            return found ? 0 : -1;
        }
        const int dir = openBeneath(root, relative.first(slash), Read | Directory);
        if (dir < 0) return -1;
        found = identityAt(dir, name, out);
        const int saved = errno;
        ::close(dir);
        errno = saved;
        return found ? 0 : -1;
    });
    return found;
}

bool sync(int fd) {
    for (;;) {
        if (::fdatasync(fd) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool truncate(int fd, qint64 length) {
    for (;;) {
        if (::ftruncate(fd, static_cast<off_t>(length)) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void Descriptor::reset(int fd) {
    if (m_fd >= 0 && m_fd != fd) {
        const int saved = errno;
        Posix::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

bool Descriptor::close() {
    return Posix::close(release());
}

// ---- FileLock ----

bool FileLock::acquire(int fd, Kind kind) {
    release();
    Key key;
    if (fd < 0 || !keyOf(fd, key)) return false;
    return acquireKey(fd, kind, key);
}

bool FileLock::acquire(int fd, Kind kind, const FileStat& file) {
    release();
    if (fd < 0) return false;
    Key key;
    // A descriptor that took a lock before is known by its file already.
    if (const auto it = registry().descriptors.find(fd); it != registry().descriptors.end())
        key = it->second;
    else if (file.inode != 0)
        key = {file.device, file.inode};
    else if (!keyOf(fd, key))
        return false;
    return acquireKey(fd, kind, key);
}

bool FileLock::acquireKey(int fd, Kind kind, const std::pair<quint64, quint64>& key) {
    auto& r = registry();
    const bool exclusive = kind == Kind::Exclusive;
    auto it = r.files.find(key);
    if (it == r.files.end()) {
        if (!takeLock(fd, exclusive ? F_WRLCK : F_RDLCK)) return false;
        it = r.files.emplace(key, Held{0, exclusive, r.nextGeneration++}).first;
    } else if (exclusive && !it->second.exclusive) {
        // Another copy may hold a shared lock too: the change waits for it.
        if (!takeLock(fd, F_WRLCK)) return false;
        it->second.exclusive = true;
    }
    ++it->second.holders;
    r.descriptors[fd] = key;
    m_fd = fd;
    m_device = key.first;
    m_inode = key.second;
    m_generation = it->second.generation;
    m_held = true;
    return true;
}

void FileLock::release() {
    if (!m_held) return;
    m_held = false;
    auto& r = registry();
    const Key key{m_device, m_inode};
    const auto it = r.files.find(key);
    // Forgotten: the lock went with a closed descriptor of the file.
    if (it == r.files.end() || it->second.generation != m_generation) return;
    if (--it->second.holders > 0) return;
    r.files.erase(it);
    for (auto i = r.descriptors.begin(); i != r.descriptors.end();)
        i = i->second == key ? r.descriptors.erase(i) : std::next(i);
    const int saved = errno;
    setLock(m_fd, F_UNLCK, false);
    errno = saved;
}

void FileLock::setWaitNotice(WaitNotice notice) {
    const QMutexLocker lock(&noticeMutex());
    waitNotice() = std::move(notice);
}

void FileLock::forget(int fd) {
    auto& r = registry();
    if (r.files.empty()) return;
    Key key;
    const int saved = errno;
    const bool known = keyOf(fd, key);
    errno = saved;
    if (!known || !r.files.erase(key)) return;
    for (auto i = r.descriptors.begin(); i != r.descriptors.end();)
        i = i->second == key ? r.descriptors.erase(i) : std::next(i);
}

} // namespace Posix

} // namespace campionix
