#include "storage/archivio.h"

#include "storage/history.h"
#include "storage/posixfile.h"
#include "storage/record.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace campionix {

ArchiveError::ArchiveError(const QString& what, int code, const QString& path)
    : std::runtime_error(what.toStdString()), m_code(code), m_path(path) {}

TArchivioSchede::TArchivioSchede(const QString& path, int recordSize)
    : m_path(path), m_recordSize(recordSize) {
    // Created when missing, never truncated: an existing file is opened as it is or not at all.
    m_fd = Posix::open(path, Posix::Read | Posix::Write | Posix::Create);
    if (m_fd < 0) fail("open");
    // The one look at the file of this action: its size is known from here on.
    if (!Posix::stat(m_fd, m_stat)) fail("open");
    if (!m_stat.regular) {
        struct stat st {};
        errno = ::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        fail("open");
    }
}

const Posix::FileStat& TArchivioSchede::refresh() {
    if (m_fd < 0) {
        errno = EBADF;
        fail("count");
    }
    if (!Posix::stat(m_fd, m_stat)) fail("count");
    return m_stat;
}

bool TArchivioSchede::stillNamed() const {
    // When the name cannot be looked at, the open file is taken as the archive. A link now in
    // the archive's place is not the archive: the next open refuses it. The open file's own
    // identity is known since it was opened.
    Posix::FileStat named;
    if (!Posix::identityOf(m_path, named)) return true;
    return m_stat.sameFile(named) && named.regular;
}

void TArchivioSchede::reopen() {
    const int fd = Posix::open(m_path, Posix::Read | Posix::Write | Posix::Create);
    if (fd < 0) fail("open");
    // The replaced file's locks go with its descriptor; a lock held around this
    // append (AppendLock) then has nothing left to release.
    Posix::close(m_fd);
    m_fd = fd;
    m_lookedAtUnderLock = false;
    if (!Posix::stat(m_fd, m_stat)) fail("open");
}

TArchivioSchede::~TArchivioSchede() {
    Posix::close(m_fd);
}

void TArchivioSchede::fail(const char* step) const {
    const int err = errno;
    throw ArchiveError(QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(step), m_path, causeOf(err)), err,
                       m_path);
}

qint64 TArchivioSchede::count() const {
    if (m_fd < 0) {
        errno = EBADF;
        fail("count");
    }
    return m_stat.size / m_recordSize;
}

void TArchivioSchede::seek(qint64 index) {
    // A card another copy appended since the file was opened is there too.
    if (index > count() && index >= 0) refresh();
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
    if (m_position >= count()) refresh();
    if (m_position >= count()) {
        errno = ESPIPE;
        fail("read past the end of");
    }
    if (!Posix::readAt(m_fd, record, m_recordSize, m_position * m_recordSize)) fail("read");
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
    if (!Posix::readAt(m_fd, buffer.data(), buffer.size(), m_position * m_recordSize)) fail("read");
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
        if (!Posix::readAt(m_fd, out, length, (m_position + i) * m_recordSize + offset)) fail("read");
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
    m_lock.acquire(m_fd, Posix::FileLock::Kind::Exclusive, archive.m_stat);
    // What other copies wrote before the lock was had: the count from here on is the one the
    // write goes by.
    archive.refresh();
    archive.m_lookedAtUnderLock = true;
}

void TArchivioSchede::AppendLock::release() {
    // After a reopen the descriptor locked here is closed and its lock gone with it.
    if (m_lock.held() && m_archive.m_fd == m_fd) m_archive.m_lookedAtUnderLock = false;
    m_lock.release();
}

void TArchivioSchede::writeNext(const char* record, History::Journal* journal) {
    if (m_fd < 0) {
        errno = EBADF;
        fail("write");
    }
    errno = 0;
    auto write = [&] {
        // The history first: a torn card of an earlier save comes back, then the entry goes in.
        if (journal && !journal->begin(m_fd, m_recordSize, count())) fail("write the history of");
        // A card the disk did not take is taken back: the old card stays, a new one goes.
        QByteArray previous;
        if (!m_append && m_position < count()) {
            previous.resize(m_recordSize);
            if (!Posix::readAt(m_fd, previous.data(), m_recordSize, m_position * m_recordSize)) {
                if (journal) fail("read");
                previous.clear();
            }
        }
        if (journal && !journal->record(m_position, previous, QByteArray(record, m_recordSize)))
            fail("write the history of");
        auto takeBack = [&](const char* step) {
            const int err = errno ? errno : EIO;
            bool back = false;
            if (m_append)
                back = Posix::truncate(m_fd, m_position * m_recordSize);
            else if (!previous.isEmpty())
                back = Posix::writeAt(m_fd, previous.constData(), m_recordSize, m_position * m_recordSize);
            // The entry goes only once the old card is surely back; otherwise it stays for the recovery.
            if (journal && back && Posix::sync(m_fd)) journal->takeBack();
            errno = err;
            fail(step);
        };
        if (!Posix::writeAt(m_fd, record, m_recordSize, m_position * m_recordSize)) takeBack("write");
        // The card is saved only once the disk has it; an append syncs before the lock goes.
        if (!Posix::sync(m_fd)) takeBack("sync");
        m_stat.size = std::max(m_stat.size, (m_position + 1) * m_recordSize);
        if (journal) journal->finish();
    };
    // The count the write goes by is the one under the lock.
    auto lookUnderLock = [&] {
        if (!m_lookedAtUnderLock) refresh();
    };
    if (m_append) {
        // Count and write under one lock: another copy's new card is never overwritten.
        // A restore replaces the archive under the same lock; an append that waited
        // for it goes to the new file, not to the replaced one.
        for (;;) {
            {
                const Posix::FileLock lock(m_fd, Posix::FileLock::Kind::Exclusive);
                if (stillNamed()) {
                    lookUnderLock();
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
        const Posix::FileLock lock(m_fd, Posix::FileLock::Kind::Exclusive);
        // A restore replaced the archive meanwhile: card N of the new file may be another
        // card, so the change is refused rather than written into the replaced file.
        if (!stillNamed()) {
            errno = ESTALE;
            fail("write");
        }
        lookUnderLock();
        if (m_position > count()) {
            errno = EINVAL;
            fail("write");
        }
        write();
    }
    ++m_position;
    m_append = false;
}

void TArchivioSchede::writeNext(const Record& record, History::Journal* journal) {
    if (record.size() != m_recordSize) throw ArchiveError(QStringLiteral("record of the wrong size"));
    writeNext(record.data(), journal);
}

void TArchivioSchede::close() {
    if (m_fd < 0) return;
    const bool closed = Posix::close(m_fd);
    m_fd = -1;
    if (!closed) fail("close");
}

} // namespace campionix
