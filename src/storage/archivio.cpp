#include "storage/archivio.h"

#include "storage/durablefile.h"
#include "storage/record.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace campionix {

ArchiveError::ArchiveError(const QString& what) : std::runtime_error(what.toStdString()) {}

namespace {

// The whole-file write locks this process holds, by descriptor, with the
// number of holders: a nested holder (an append inside a store that keeps the
// file locked from its check to its write) neither locks again nor unlocks early.
std::map<int, int>& heldLocks() {
    static std::map<int, int> held;
    return held;
}

bool lockFile(int fd) {
    auto& held = heldLocks();
    if (auto it = held.find(fd); it != held.end()) {
        ++it->second;
        return true;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int rc;
    do
        rc = ::fcntl(fd, F_SETLKW, &fl);
    while (rc == -1 && errno == EINTR);
    if (rc != 0) return false;
    held[fd] = 1;
    return true;
}

void unlockFile(int fd) {
    auto& held = heldLocks();
    const auto it = held.find(fd);
    if (it == held.end() || --it->second > 0) return;
    held.erase(it);
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    const int saved = errno;
    ::fcntl(fd, F_SETLK, &fl);
    errno = saved;
}

// Closing a descriptor drops its locks.
void forgetLocks(int fd) {
    heldLocks().erase(fd);
}

// Holds a write lock on the whole file while alive; without lock support on the
// file system it holds nothing and the write goes ahead unlocked.
class FileLock {
  public:
    explicit FileLock(int fd) : m_fd(fd), m_locked(lockFile(fd)) {}
    ~FileLock() {
        if (m_locked) unlockFile(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int m_fd;
    bool m_locked;
};

bool fullWrite(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool fullRead(int fd, char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace

TArchivioSchede::TArchivioSchede(const QString& path, int recordSize)
    : m_path(path), m_recordSize(recordSize) {
    const QByteArray native = QFile::encodeName(path);
    // O_CREAT without O_TRUNC: an existing file is opened as it is or not at all.
    do
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) fail("open");
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : errno;
        fail("open");
    }
}

bool TArchivioSchede::stillNamed() const {
    struct stat open {
    }, named{};
    // When either cannot be looked at, the open file is taken as the archive.
    if (::fstat(m_fd, &open) != 0 || ::stat(QFile::encodeName(m_path).constData(), &named) != 0) return true;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void TArchivioSchede::reopen() {
    int fd;
    do
        fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("open");
    // The replaced file's locks go with its descriptor; a lock held around this
    // append (AppendLock) then has nothing left to release.
    forgetLocks(m_fd);
    ::close(m_fd);
    m_fd = fd;
}

TArchivioSchede::~TArchivioSchede() {
    if (m_fd < 0) return;
    forgetLocks(m_fd);
    ::close(m_fd);
}

void TArchivioSchede::fail(const char* step) const {
    throw ArchiveError(
        QStringLiteral("%1 %2: %3")
            .arg(QString::fromLatin1(step), m_path, QString::fromLocal8Bit(std::strerror(errno))));
}

qint64 TArchivioSchede::count() const {
    if (m_fd < 0) {
        errno = EBADF;
        fail("count");
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) fail("count");
    return static_cast<qint64>(st.st_size) / m_recordSize;
}

void TArchivioSchede::seek(qint64 index) {
    if (index < 0 || index > count()) {
        errno = EINVAL;
        fail("seek");
    }
    m_position = index;
    m_append = false;
}

void TArchivioSchede::seekEnd() {
    m_position = count();
    m_append = true;
}

void TArchivioSchede::readNext(char* record) {
    if (m_position >= count()) {
        errno = ESPIPE;
        fail("read past the end of");
    }
    if (!fullRead(m_fd, record, static_cast<size_t>(m_recordSize),
                  static_cast<off_t>(m_position * m_recordSize))) {
        if (errno == 0) errno = EIO;
        fail("read");
    }
    ++m_position;
    m_append = false;
}

void TArchivioSchede::readNext(Record& record) {
    if (record.size() != m_recordSize) throw ArchiveError(QStringLiteral("record of the wrong size"));
    readNext(record.data());
}

qint64 TArchivioSchede::readBlock(QByteArray& buffer, qint64 maxRecords) {
    const qint64 n = std::min(maxRecords, count() - m_position);
    if (n <= 0) {
        buffer.clear();
        return 0;
    }
    buffer.resize(n * m_recordSize);
    errno = 0;
    if (!fullRead(m_fd, buffer.data(), static_cast<size_t>(buffer.size()),
                  static_cast<off_t>(m_position * m_recordSize))) {
        if (errno == 0) errno = EIO;
        fail("read");
    }
    m_position += n;
    m_append = false;
    return n;
}

qint64 TArchivioSchede::readFieldBlock(QByteArray& buffer, int offset, int length, qint64 maxRecords) {
    if (offset < 0 || length < 0 || offset + length > m_recordSize) {
        errno = EINVAL;
        fail("read");
    }
    const qint64 n = std::min(maxRecords, count() - m_position);
    if (n <= 0) {
        buffer.clear();
        return 0;
    }
    buffer.resize(n * length);
    char* out = buffer.data();
    for (qint64 i = 0; i < n; ++i, out += length) {
        errno = 0;
        if (!fullRead(m_fd, out, static_cast<size_t>(length),
                      static_cast<off_t>((m_position + i) * m_recordSize + offset))) {
            if (errno == 0) errno = EIO;
            fail("read");
        }
    }
    m_position += n;
    m_append = false;
    return n;
}

TArchivioSchede::AppendLock::AppendLock(TArchivioSchede& archive) : m_archive(archive), m_fd(archive.m_fd) {
    if (m_fd < 0) {
        errno = EBADF;
        archive.fail("lock");
    }
    m_held = lockFile(m_fd);
}

void TArchivioSchede::AppendLock::release() {
    if (!m_held) return;
    m_held = false;
    // After a reopen the descriptor locked here is closed and its lock gone with it.
    if (m_archive.m_fd == m_fd) unlockFile(m_fd);
}

void TArchivioSchede::writeNext(const char* record) {
    if (m_fd < 0) {
        errno = EBADF;
        fail("write");
    }
    errno = 0;
    auto write = [&] {
        // A card the disk did not take is taken back: the old card stays, a new one goes.
        QByteArray previous;
        if (!m_append && m_position < count()) {
            previous.resize(m_recordSize);
            if (!fullRead(m_fd, previous.data(), static_cast<size_t>(m_recordSize),
                          static_cast<off_t>(m_position * m_recordSize)))
                previous.clear();
        }
        auto takeBack = [&](const char* step) {
            const int err = errno ? errno : EIO;
            if (m_append) {
                const int rc = ::ftruncate(m_fd, static_cast<off_t>(m_position * m_recordSize));
                static_cast<void>(rc);
            } else if (!previous.isEmpty()) {
                fullWrite(m_fd, previous.constData(), static_cast<size_t>(m_recordSize),
                          static_cast<off_t>(m_position * m_recordSize));
            }
            errno = err;
            fail(step);
        };
        if (!fullWrite(m_fd, record, static_cast<size_t>(m_recordSize),
                       static_cast<off_t>(m_position * m_recordSize)))
            takeBack("write");
        // The card is saved only once the disk has it; an append syncs before the lock goes.
        if (!syncDescriptor(m_fd)) takeBack("sync");
    };
    if (m_append) {
        // Count and write under one lock: another copy's new card is never overwritten.
        // A restore replaces the archive under the same lock; an append that waited
        // for it goes to the new file, not to the replaced one.
        for (;;) {
            {
                FileLock lock(m_fd);
                if (stillNamed()) {
                    m_position = count();
                    write();
                    break;
                }
            }
            reopen();
        }
    } else {
        // An overwrite holds the same lock around its write and sync: a backup copy
        // taken meanwhile (under the shared form) has the old card or the new one, never half.
        FileLock lock(m_fd);
        // A restore replaced the archive meanwhile: card N of the new file may be another
        // card, so the change is refused rather than written into the replaced file.
        if (!stillNamed()) {
            errno = ESTALE;
            fail("write");
        }
        if (m_position > count()) {
            errno = EINVAL;
            fail("write");
        }
        write();
    }
    ++m_position;
    m_append = false;
}

void TArchivioSchede::writeNext(const Record& record) {
    if (record.size() != m_recordSize) throw ArchiveError(QStringLiteral("record of the wrong size"));
    writeNext(record.data());
}

void TArchivioSchede::close() {
    if (m_fd < 0) return;
    forgetLocks(m_fd);
    const int rc = ::close(m_fd);
    m_fd = -1;
    if (rc != 0 && errno != EINTR) fail("close");
}

} // namespace campionix
