#include "storage/posixfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace campionix {

QString causeOf(int err) {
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

} // namespace

int openAt(int dirFd, const QString& name, int flags, mode_t mode) {
    const QByteArray native = QFile::encodeName(name);
    int fd;
    do
        fd = ::openat(dirFd, native.constData(), systemFlags(flags), mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int open(const QString& path, int flags, mode_t mode) {
    return openAt(AT_FDCWD, path, flags, mode);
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
    auto& r = registry();
    const bool exclusive = kind == Kind::Exclusive;
    auto it = r.files.find(key);
    if (it == r.files.end()) {
        if (!setLock(fd, exclusive ? F_WRLCK : F_RDLCK, true)) return false;
        it = r.files.emplace(key, Held{0, exclusive, r.nextGeneration++}).first;
    } else if (exclusive && !it->second.exclusive) {
        // Another copy may hold a shared lock too: the change waits for it.
        if (!setLock(fd, F_WRLCK, true)) return false;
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
