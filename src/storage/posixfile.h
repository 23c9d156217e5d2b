#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>
#include <utility>

namespace campionix {

// The one place where the program opens, reads, writes, syncs and locks a file
// with the system calls themselves. Every call retries on EINTR and cuts no
// read or write short; a failure returns false (or -1) with errno set, and
// `causeOf(errno)` gives the words a message shows.

// The system's own words for an errno value ("No space left on device"). ELOOP,
// which the program meets where it refuses a symbolic link (see below), is said
// in the program's own words.
QString causeOf(int err);

namespace Posix {

// How a file is opened. Descriptors are always close-on-exec.
enum OpenFlag : int {
    Read = 0x1,       // O_RDONLY, or with Write O_RDWR
    Write = 0x2,      // O_WRONLY, or with Read O_RDWR
    Create = 0x4,     // O_CREAT (never O_TRUNC: an existing file is opened as it is)
    Exclusive = 0x8,  // O_EXCL, with Create: the file must not exist yet
    Append = 0x10,    // O_APPEND: every write lands at the end, whoever else appends
    NoFollow = 0x20,  // O_NOFOLLOW: a symbolic link as the last name is refused (ELOOP)
    Directory = 0x40, // O_DIRECTORY: a folder, opened to sync it or to open names inside it
};

// Opens `path` with `flags`; the descriptor, or -1 with errno set. A path inside
// the guarded folder (below) is opened the guarded way, whatever the flags say.
int open(const QString& path, int flags, mode_t mode = 0666);
// Opens `name` relative to the folder `dirFd` (AT_FDCWD: the current folder) as it is.
int openAt(int dirFd, const QString& name, int flags, mode_t mode = 0666);

// ---- Symbolic links in the program folder ----
//
// The program folder is shared: whoever can write it can put a symbolic link
// where the program reads or writes, and the link would then act on a file of
// the workstation that follows it. So a name inside a folder is opened one name
// at a time from a descriptor of that folder: every folder on the way with
// O_DIRECTORY | O_NOFOLLOW, the last name with O_NOFOLLOW. A symbolic link on the
// way, or as the last name, fails with ELOOP; a file where a folder belongs with
// ENOTDIR. The folder itself may be reached through links (it is where the
// program was put); only what lies inside it is guarded.

// Opens `relative` ('/' between names, no "." or "..") inside the folder `dirFd`
// that way; with `makeFolders` the missing folders on the way are made.
int openBeneath(int dirFd, const QString& relative, int flags, mode_t mode = 0666, bool makeFolders = false);
// Opens the folder `relative` inside `dirFd` that way (Read | Directory), making
// it and the folders on its way when `create`; an empty `relative` is `dirFd` itself.
int openFolderBeneath(int dirFd, const QString& relative, bool create = false);

// The guarded folder of this process: the program folder. `open`, `openFolder`,
// and everything built on them (archives, durable replacements, appends) open
// names inside it the guarded way. Empty: none.
void setGuardedFolder(const QString& folder);
QString guardedFolder();
// `path` lies inside the guarded folder (the folder itself not included).
bool isGuarded(const QString& path);
// Opens the folder `path` (Read | Directory), the guarded way inside the guarded
// folder, making it and the folders on its way when `create`.
int openFolder(const QString& path, bool create = false);
// The first symbolic link on the way to `relative` inside `folder` (the last
// name included), as a full path; empty when there is none. For messages: the
// opens above are what refuses links.
QString linkBeneath(const QString& folder, const QString& relative);
// The same for a path inside the guarded folder; empty outside it.
QString linkOnTheWay(const QString& path);
// "<path>: <cause>" for a failure of `err` on `path`; a refused link is named
// itself (the folder that is a link, not the file below it).
QString errorText(const QString& path, int err);

// A file with no name in the folder `dirFd` (O_TMPFILE), or where the file
// system has none, a named one removed at once: gone when its descriptor closes.
int openTemporary(int dirFd);

// Closes a descriptor, forgetting its locks (see FileLock); a close
// interrupted by a signal has closed the descriptor all the same.
bool close(int fd);

// Reads exactly `size` bytes at `offset`; a file that ends before gives EIO.
bool readAt(int fd, char* data, qint64 size, qint64 offset);
// Reads up to `size` bytes at `offset`: how many (0 at the end), or -1.
qint64 readSomeAt(int fd, char* data, qint64 size, qint64 offset);
// Writes all of `data` at `offset`.
bool writeAt(int fd, const char* data, qint64 size, qint64 offset);
// Writes all of `data` at the descriptor's own offset (the end, with Append).
bool writeAll(int fd, const char* data, qint64 size);
// The file's size in bytes, or -1.
qint64 size(int fd);

// What the program compares to tell whether a file changed: its size, its time of last
// modification (to the nanosecond the file system keeps) and which file it is.
struct FileStat {
    qint64 size = -1;
    qint64 modifiedSec = 0;
    qint64 modifiedNsec = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool regular = false; // a regular file (not a folder, not a link)
    bool sameFile(const FileStat& other) const { return device == other.device && inode == other.inode; }
    // The same size and time of last modification.
    bool sameContentStamp(const FileStat& other) const {
        return size == other.size && modifiedSec == other.modifiedSec && modifiedNsec == other.modifiedNsec;
    }
};
// fstat of `fd` (one request to the file server).
bool stat(int fd, FileStat& out);
// Which file the name `path` is now, never following a symbolic link as its last name (a link
// gives a FileStat with inode 0 and true); inside the guarded folder the names on the way are
// opened the guarded way. Only the identity is asked for: where the file system keeps the
// attributes it last read, none is asked for again. False with errno set (ENOENT: no such name).
bool identityOf(const QString& path, FileStat& out);
// fdatasync, checked.
bool sync(int fd);
// Cuts the file to `length` bytes.
bool truncate(int fd, qint64 length);

// A descriptor closed when it goes out of scope.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return isOpen(); }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);
    // Closes now and says whether the close went well.
    bool close();

  private:
    int m_fd = -1;
};

// A lock of a whole file shared with every copy of the program: a POSIX
// record lock (fcntl F_SETLKW on byte 0 to the end), the one kind of lock the
// program uses, because it is the kind network shares pass to the server.
//
// Such a lock belongs to the process and the file, not to the descriptor:
// closing ANY descriptor of the file in this process drops every lock the
// process holds on it. So a file that is locked is read and written through
// the locked descriptor only, and nothing opens and closes it meanwhile.
//
// Holders in one process nest: the first takes the lock, later ones (on any
// descriptor of the same file) only count, and the last to go releases it.
// A nested exclusive holder inside a shared one turns the lock exclusive
// until the last holder goes. Where the file system has no locks the holder
// holds nothing (held() is false) and the work goes ahead unlocked.
class FileLock {
  public:
    enum class Kind { Shared, Exclusive };

    FileLock() = default;
    FileLock(int fd, Kind kind) { acquire(fd, kind); }
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits for the lock; false where it cannot be had (no lock support).
    bool acquire(int fd, Kind kind);
    // The same for a descriptor whose file was looked at already (`file`: its identity):
    // nothing but the lock is asked of the file server.
    bool acquire(int fd, Kind kind, const FileStat& file);
    void release();
    bool held() const { return m_held; }

    // The descriptor is about to be closed (or was replaced): its process's
    // locks on that file go with it, so every holder of this process on that
    // file holds nothing from now on.
    static void forget(int fd);

    // Told when a lock has to wait for another copy of the program (true, before
    // the wait) and when the wait is over (false), on the thread that waits: the
    // windows say so in their status line. One for the process; empty: none.
    using WaitNotice = std::function<void(bool waiting)>;
    static void setWaitNotice(WaitNotice notice);

  private:
    bool acquireKey(int fd, Kind kind, const std::pair<quint64, quint64>& key);

    int m_fd = -1;
    bool m_held = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    quint64 m_generation = 0; // which taking of the lock this holder counts in
};

} // namespace Posix

} // namespace campionix
