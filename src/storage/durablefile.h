#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <sys/types.h>

namespace campionix {

// Where the bytes of a durable replacement go. Writes are buffered and every
// system write is checked; after the first failure every further write fails
// and `error()` keeps the first cause.
class FileSink {
  public:
    virtual ~FileSink() = default;
    virtual bool write(const char* data, qint64 size) = 0;
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    virtual bool failed() const = 0;
    virtual QString error() const = 0;
};

// The sink as a write-only, unbuffered QIODevice, for writers that take one
// (a failed write of the sink is a failed write of the device).
class SinkDevice final : public QIODevice {
  public:
    explicit SinkDevice(FileSink& sink);
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    FileSink& m_sink;
};

// How a replacement ended.
enum class Replacement {
    Failed,          // nothing changed: the old file is there byte for byte (or still none)
    Done,            // the new file is in place and on the disk
    FolderNotSynced, // the new file is in place, but the sync of its folder failed after the
                     // rename: after a sudden stop the old file may be back
};

// Replaces the file `path` as a whole and only once the disk has the new bytes:
// they are written to a temporary file in the same folder (one with no name
// until it is complete where the file system allows it), every write checked,
// the file synced (checked), renamed over `path`, then the folder synced.
// `produce` streams the content into the sink and returns false to give up
// (a cancel, or an error of its own: set `*error` before returning).
// On any failure before the rename the temporary file is removed, the old file
// is left byte for byte, and `*error` says what failed ("<path>: <cause>"; after
// the rename "<folder>: <cause>"). An existing file keeps its permissions.
//
// Inside the guarded folder (storage/posixfile.h) nothing is followed: a
// symbolic link on the way or in the file's place is refused (ELOOP, the link
// named in `*error`) and nothing is written. Elsewhere a link in the file's
// place is followed: the file it names is replaced and the link stays.
Replacement replaceFile(const QString& path, const std::function<bool(FileSink&)>& produce,
                        QString* error = nullptr);
Replacement replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same for the file `name` of the folder `dirFd` (kept open by the caller; a
// link in the file's place is refused); `shown` is the path `*error` names.
Replacement replaceFileAt(int dirFd, const QString& name, const QString& shown,
                          const std::function<bool(FileSink&)>& produce, QString* error = nullptr);
// True only when the replacement is Done.
bool replaceFileDurably(const QString& path, const std::function<bool(FileSink&)>& produce,
                        QString* error = nullptr);
bool replaceFileDurably(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The steps of a durable replacement one by one, for a caller that needs to act
// between them (lock the new file before anyone can open it, keep what another
// copy of the program wrote meanwhile): a new file in the folder `dirFd` (kept
// open by the caller), with no name (or a temporary one) until it is published
// as `name`. A file never published is removed when this goes.
class NewFile {
  public:
    NewFile(int dirFd, QString name, QString shown);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the temporary file; with `keepMode` (>= 0) it gets those permissions.
    bool open(QString* error, int keepMode = -1);
    // Its descriptor (open for writing): to lock it before it has its name.
    int fd() const { return m_fd; }
    FileSink& sink();
    // Writes what is buffered and syncs the data (checked); writing may go on after.
    bool finish(QString* error);

    enum class Published { Done, FolderNotSynced, Exists, Failed };
    // Gives the file its name and syncs the folder: over the file of that name
    // (`replace`), or only where there is none yet (Exists: nothing changed, and
    // the file may still be written to and published again).
    Published publish(bool replace, QString* error);
    // Closes the descriptor (checked); a published file stays.
    bool close(QString* error);

  private:
    bool nameTemporarily(int& err);
    bool failed(int err, QString* error) const;

    int m_dirFd;
    QString m_name;
    QString m_shown;
    int m_fd = -1;
    bool m_nameless = false;
    QByteArray m_tempName; // the temporary name, while the file has one
    std::unique_ptr<FileSink> m_sink;
};

// Syncs a folder, so that a file created or renamed in it stays; a file system
// that cannot sync folders counts as synced. False with errno set on failure.
bool syncFolder(const QString& folder);
bool syncFolderFd(int dirFd);

// The prefix of the named temporary files of a replacement (used only where a
// nameless one is not possible); start-up removes leftovers with it.
QString durableTempPrefix();
// Removes leftover temporary files of an interrupted replacement in `folder`
// (older than a quarter of an hour: another copy may be writing right now);
// links are never followed, in the guarded folder as elsewhere.
void removeDurableLeftovers(const QString& folder);

} // namespace campionix
