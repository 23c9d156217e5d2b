#pragma once

#include "storage/posixfile.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace campionix {

// The one error every archive operation raises.
class ArchiveError : public std::runtime_error {
  public:
    explicit ArchiveError(const QString& what, int code = 0, const QString& path = {});
    // The errno of the failure (ELOOP: a symbolic link refused, see storage/posixfile.h), 0 when none.
    int code() const { return m_code; }
    // The archive concerned, when one.
    const QString& path() const { return m_path; }

  private:
    int m_code;
    QString m_path;
};

class Record;

namespace History {
class Journal;
}

// A file of fixed-size records with no header. Opened for one user action and
// closed at its end (the destructor closes). Positions are 0-based record indexes.
class TArchivioSchede {
  public:
    // open-or-create: opens `path` for reading and writing; creates it empty
    // when missing. An existing file that cannot be opened read-write is left
    // alone and the call throws.
    TArchivioSchede(const QString& path, int recordSize);
    ~TArchivioSchede();
    TArchivioSchede(const TArchivioSchede&) = delete;
    TArchivioSchede& operator=(const TArchivioSchede&) = delete;

    int recordSize() const { return m_recordSize; }
    const QString& path() const { return m_path; }
    int descriptor() const { return m_fd; }
    // Whole records in the file as it was when it was opened (or last looked at again, see
    // refresh()); a trailing fragment does not count. Asking costs no request to the file server.
    qint64 count() const;
    // The file's size, time of last modification and identity as last looked at.
    const Posix::FileStat& stat() const { return m_stat; }
    // Looks at the file again (one request): its size now, after other copies' writes.
    const Posix::FileStat& refresh();
    // 0 <= index <= count.
    void seek(qint64 index);
    // Makes the next write an append: under a short lock of the file the
    // write lands after the last record present at that moment, so two copies
    // appending together both keep their card.
    void seekEnd();
    qint64 position() const { return m_position; }
    bool atEnd() const { return m_position >= count(); }

    void readNext(char* record);
    void readNext(Record& record);
    // Reads up to `maxRecords` records from the position into `buffer` in one
    // block (for scans); returns how many were read and advances past them.
    qint64 readBlock(QByteArray& buffer, qint64 maxRecords);
    // Reads `length` bytes at `offset` inside each of up to `maxRecords` records
    // from the position, back to back into `buffer` (one small read per record:
    // scans that look at one field skip the rest of the file); returns how many
    // records and advances past them.
    qint64 readFieldBlock(QByteArray& buffer, int offset, int length, qint64 maxRecords);
    // Appends and overwrites alike write under the file's lock (see AppendLock).
    // With a `journal`, under that same lock: a card left torn by an interrupted
    // save is brought back first, then the card's entry is appended to the
    // history and synced, and only then the card is written and synced; a card
    // taken back after a failed write takes its entry back too.
    void writeNext(const char* record, History::Journal* journal = nullptr);
    void writeNext(const Record& record, History::Journal* journal = nullptr);
    void close();

    // Holds the append lock of the open file from a count to a write: no other
    // copy appends meanwhile, and this archive's own appends and writes go ahead
    // under it. Release it before closing the archive and before asking the user
    // anything. Where the file system has no locks it holds nothing.
    class AppendLock {
      public:
        explicit AppendLock(TArchivioSchede& archive);
        ~AppendLock() { release(); }
        AppendLock(const AppendLock&) = delete;
        AppendLock& operator=(const AppendLock&) = delete;
        void release();

      private:
        TArchivioSchede& m_archive;
        int m_fd;
        Posix::FileLock m_lock;
    };

  private:
    [[noreturn]] void fail(const char* step) const;
    // Opens the file that now has the archive's name (after a restore replaced it).
    void reopen();
    // The open file is still the one the archive's name points to.
    bool stillNamed() const;

    QString m_path;
    int m_recordSize;
    int m_fd = -1;
    Posix::FileStat m_stat; // as last looked at; the size follows this archive's own writes
    qint64 m_position = 0;
    bool m_append = false;
    bool m_lookedAtUnderLock = false; // looked at since the AppendLock was taken
};

} // namespace campionix
