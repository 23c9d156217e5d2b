#pragma once
#include "core/programfolder.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace campionix::Backup {

// Which files a copy holds is the program folder's own list (core/programfolder.h):
// ProgramFolder::backedUpFiles().

// "Campionix_copia_2024-03-05_17-40.zip" and "Campionix_prima_del_ripristino_….zip".
QString copyFileName(const QDateTime& when);
QString preRestoreFileName(const QDateTime& when);
// `folder/name`, or with "_2", "_3"… before ".zip" when that name is taken:
// a copy never overwrites an older one.
QString freePath(const QString& folder, const QString& name);
// `path` is the folder `folder` itself or a folder inside it, however either is
// written or reached (links and ".." resolved; a folder not made yet counts by the
// nearest folder on its way that exists): a copy kept there would be lost with the
// data it protects.
bool isInside(const QString& path, const QString& folder);

// ---- Operations ----

// Called as the work goes on: bytes done and bytes to do; false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

enum class Outcome { Done, Cancelled, Failed };

// What went wrong in a failed operation; the window says it in its own words.
enum class Failure {
    None,
    Io,                // a file could not be read or written; `error` says which and why
    Zip,               // the zip library failed; `error` gives its words
    FileShrank,        // a data file got shorter while it was copied: `path`
    ReadBack,          // the copy written (`path`) did not read back whole; `error` may say why
    ChangedSinceCheck, // the zip (`path`) is not the one that was checked any more
    FolderNotMade,     // the folder `path` of the program folder could not be made
    Link,              // `path` is a symbolic link where a data file or folder belongs: never followed
    NoRoom,            // the copy's data no longer fit the free space of the disk of `path`
};

struct Result {
    Outcome outcome = Outcome::Failed;
    Failure failure = Failure::None;
    QString error;     // the system's or the zip library's words, after the path they concern
    QString path;      // the file or folder concerned, in the system's notation
    QString file;      // the data file it happened on, relative to the program folder, when one
    int files = 0;     // files copied or restored
    int unchanged = 0; // of the files restored, those that already held the copy's bytes (left as they were)
    qint64 bytes = 0;  // size of the copy written (create)
    // Files put in place whose folder the disk did not confirm afterwards (its sync
    // failed): they are there, but a sudden stop may still bring the old ones back.
    QStringList notSynced;
    // Yearly archives another copy of the program created while the restore ran: its
    // cards were kept, after the copy's (restore).
    QStringList keptNewCards;
    bool ok() const { return outcome == Outcome::Done; }
};

class RestoreLocks;

// Writes the data files of `folder` into the zip `zipPath` (deflate), through a
// synced temporary file and a rename, then reads the zip back and checks every
// entry's CRC and size. Each archive is read under the shared form of the
// append lock into a private temporary copy, and compressed from there once the
// lock is released: a card another copy of the program writes meanwhile is in
// the copy whole or not at all, and its save waits only for the reading. A
// symbolic link where a data file or folder belongs is never followed: the copy
// is refused (Failure::Link). On failure or cancel no file is left.
// With `locks` (the automatic copy before a restore) the archives they hold are
// read through their locked descriptors, under those locks.
Result create(const QString& folder, const QString& zipPath, const Progress& progress = {},
              const RestoreLocks* locks = nullptr);

// Why a zip cannot be restored.
enum class Refusal {
    None,
    Unreadable,      // not a zip, truncated or damaged
    Empty,           // no data file in it
    ForeignName,     // a name that is not a data file (absolute, "..", other files)
    NotAFile,        // a link, a device, a folder where a file belongs
    Duplicate,       // the same name twice
    SizeMismatch,    // declared and real size differ
    TooLarge,        // more than the copy's size allows
    NoRoom,          // more than the disk of the program folder holds
    BadCrc,          // the data do not match their CRC
    WrongRecordSize, // an archive that is not a whole number of cards
    Cancelled,       // the user stopped the check
};

struct CopyEntry {
    QString name;
    qint64 size = 0;
    QDateTime modified;
};

// The zip that was checked, held open: a restore reads these very bytes,
// whatever happens to the file's name meanwhile.
class CheckedZip;

struct Check {
    Refusal refusal = Refusal::Unreadable;
    QString file;   // the entry concerned, when one
    QString detail; // the zip library's own words, when it gave any
    QList<CopyEntry> entries;
    std::shared_ptr<const CheckedZip> zip; // when ok()
    bool ok() const { return refusal == Refusal::None; }
};

// How much a restore may unpack: the data may not exceed 20 times the zip's size
// (record archives, being mostly blank cards, are bounded by `maxTotal` and the
// free space only), nor `maxTotal`, nor the free space of `targetFolder`.
struct RestoreBounds {
    qint64 ratio = 20;
    qint64 floor = qint64(64) << 20; // below this no ratio is looked at
    qint64 maxTotal = qint64(20) << 30;
};

// Reads the whole zip and checks it as a restore would use it; writes nothing.
// `targetFolder` (may be empty) is where it would be restored, for the free space.
Check verify(const QString& zipPath, const QString& targetFolder = {}, const Progress& progress = {},
             const RestoreBounds& bounds = {});

// The locks a restore holds, from before the automatic copy of the data present
// to its end: no card another copy of the program saves meanwhile can fall
// between the two (saved into an archive after the automatic copy read it and
// then replaced by the restore), and no save lands between an archive and its
// history. Released when this goes (or by release()); never held across a question.
class HeldArchives;
class RestoreLocks {
  public:
    RestoreLocks();
    ~RestoreLocks();
    RestoreLocks(RestoreLocks&&) noexcept;
    RestoreLocks& operator=(RestoreLocks&&) noexcept;

    // The archives held exclusively (the ones the restore replaces), in the order they were taken.
    QStringList exclusive() const;
    // The archives held in the shared form only (the others of the folder, read by the automatic copy).
    QStringList shared() const;
    void release();

    HeldArchives& held() const { return *m_held; }

  private:
    friend Result lockForRestore(const Check& check, const QString& folder, RestoreLocks& locks);
    std::unique_ptr<HeldArchives> m_held;
};

// Takes, one after the other in the order of their names (so that two workstations
// restoring at once never wait for each other), the exclusive lock of every archive
// of `folder` the checked copy replaces (an archive of the copy, or the archive of a
// history of the copy) and the shared lock of every other archive of `folder`, each
// through a descriptor kept open: a save of another copy of the program waits from
// now on. An archive the folder does not have yet is made by the restore, locked
// before it has its name. A lock already held is released first.
Result lockForRestore(const Check& check, const QString& folder, RestoreLocks& locks);

// Replaces each data file of `folder` with the one in the checked zip, read from
// the very file that was checked (held open since): before anything is written
// the file must be unchanged since the check, every check of `verify` passes
// again on it (bounds and free space of `folder` included) and shows the same
// entries, and no data file or folder on the way is a symbolic link; while
// restoring, every entry is checked again (name, kind, size, CRC). Each file
// gets a durable replacement, under the exclusive append lock for an archive:
// an archive missing from the folder is made whole and locked before it gets its
// name, so a card another copy saves into it meanwhile waits and lands after the
// copy's cards, or, saved into an archive that copy created first, is kept after
// them (Result::keptNewCards). Files absent from the zip are left alone. Stops
// at the first failure, naming the file.
// Every archive is replaced, and its history after it, under the archive's
// exclusive lock, held from lockForRestore() to the end: with `locks` those taken
// before the automatic copy (the shared ones are given back at the start, the
// archives put in place stay locked until `locks` goes), without them locks taken
// here and released at the end.
Result restore(const Check& check, const QString& folder, const Progress& progress = {},
               RestoreLocks* locks = nullptr);
// verify(zipPath, folder), then restore(check, folder, progress): for tools and tests.
Result restore(const QString& zipPath, const QString& folder, const Progress& progress = {});

} // namespace campionix::Backup
