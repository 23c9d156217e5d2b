// The interposed system calls. Each one looks up the real function with
// dlsym(RTLD_NEXT) (the sanitizer's interceptor or the C library) and calls it
// unless a fault is set for the folder of its file.

#include "fault/faultinjection.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Bit mask of the operations to fault. Zero lets every call through.
std::atomic<unsigned> g_ops{0};
// Matching calls still to let through before faults start. Each matching call lowers it and
// nothing raises it again, so once it reaches zero every later matching call fails.
std::atomic<int> g_pass{0};
// Number of faults given so far, read by failures().
std::atomic<int> g_failures{0};
// Set by the first short write, so only one call is cut short and the ones after it fail.
std::atomic<bool> g_cut{false};
constexpr size_t kShortWrite = 4096;
// The folder the faults apply to, resolved by realpath when it exists.
char g_folder[PATH_MAX];

// RTLD_NEXT returns the next definition after this object in lookup order, so the functions below
// can reach the ones they stand in front of.
template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// True when `path` (absolute, resolved) is the folder or directly inside it.
bool inFolder(const char* path) {
    // Only the folder itself and its direct entries match. With folder "/d", "/d/f" matches, while
    // "/d/s/f" and "/dx" do not.
    const size_t n = std::strlen(g_folder);
    if (std::strncmp(path, g_folder, n) != 0) return false;
    return path[n] == '\0' || (path[n] == '/' && !std::strchr(path + n + 1, '/'));
}

// Relative paths are completed from the current folder or from dirfd through /proc/self/fd. Only
// the parent part is resolved, because the file itself may not exist yet, as with a rename target.
bool pathInFolder(int dirfd, const char* path) {
    if (!path) return false;
    char full[2 * PATH_MAX + 2];
    if (path[0] == '/') {
        std::snprintf(full, sizeof full, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base)) return false;
        } else {
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n < 0) return false;
            base[n] = '\0';
        }
        std::snprintf(full, sizeof full, "%s/%s", base, path);
    }
    // The folder part resolved (symbolic links, "..") so it compares with the injected folder.
    char* slash = std::strrchr(full, '/');
    if (!slash) return false;
    *slash = '\0';
    char resolved[PATH_MAX];
    // A path such as "/f" leaves full empty after the cut, so the root is resolved instead.
    if (!realpath(full[0] ? full : "/", resolved)) return false;
    if (inFolder(resolved)) return true;
    // The folder itself named by a path ending in its own name.
    std::snprintf(full + std::strlen(full), sizeof full - std::strlen(full), "/%s", slash + 1);
    // The last name is put back, so a call naming the folder itself is also caught.
    return realpath(full, resolved) && std::strcmp(resolved, g_folder) == 0;
}

bool fdInFolder(int fd) {
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    // Linux appends " (deleted)" to the link of an unlinked file. Stripping it lets an unlinked
    // file in the folder still match.
    if (char* deleted = std::strstr(target, " (deleted)")) *deleted = '\0';
    if (target[0] != '/') return false; // a pipe, a socket
    return inFolder(target);
}

// True when this call is to fail (errno set to `err`).
bool faulty(unsigned op, bool inside, int err) {
    if (!(g_ops.load() & op) || !inside) return false;
    // fetch_sub returns the value from before the decrement. With passFirst 2, the first two
    // matching calls see 2 and 1 and pass, and the third sees 0 and fails.
    if (g_pass.fetch_sub(1) > 0) return false;
    g_failures.fetch_add(1);
    errno = err;
    return true;
}

bool active(unsigned op) {
    return (g_ops.load() & op) != 0;
}

// ShortWrite: -2 to go on with the whole call, -1 to fail (errno set), else the bytes to put down.
ssize_t shortened(int fd, size_t count) {
    using campionix::fault::ShortWrite;
    // This draws on the same pass count as the other faults.
    if (!active(ShortWrite) || !fdInFolder(fd)) return -2;
    if (g_pass.fetch_sub(1) > 0) return -2;
    g_failures.fetch_add(1);
    // With count 10000 the cut call writes 4096 bytes and reports that number. With count 100 it
    // writes all 100.
    if (!g_cut.exchange(true)) return static_cast<ssize_t>(std::min(count, kShortWrite));
    errno = EIO;
    return -1;
}

} // namespace

namespace campionix::fault {

void inject(const QString& folder, unsigned ops, int passFirst) {
    // Faults are switched off while the settings change and switched on last, so no call sees them
    // half set.
    g_ops = 0;
    const QByteArray native = QFile::encodeName(folder);
    // If the folder cannot be resolved, for example because it does not exist, its name is kept as
    // given.
    if (!realpath(native.constData(), g_folder))
        std::snprintf(g_folder, sizeof g_folder, "%s", native.constData());
    g_pass = passFirst;
    g_failures = 0;
    g_cut = false;
    g_ops = ops;
}

void clear() {
    // Only the mask is cleared, so failures() still reports the count.
    g_ops = 0;
}

int failures() {
    return g_failures.load();
}

} // namespace campionix::fault

using campionix::fault::NamelessTemp;
using campionix::fault::Rename;
using campionix::fault::Sync;
using campionix::fault::Write;

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    // The Write fault is tried before a short write, and both draw on the same pass count.
    if (active(Write) && faulty(Write, fdInFolder(fd), ENOSPC)) return -1;
    if (const ssize_t n = shortened(fd, count); n != -2) return n < 0 ? -1 : next(fd, buf, size_t(n));
    return next(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (active(Write) && faulty(Write, fdInFolder(fd), ENOSPC)) return -1;
    if (const ssize_t n = shortened(fd, count); n != -2) return n < 0 ? -1 : next(fd, buf, size_t(n), offset);
    return next(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (active(Write) && faulty(Write, fdInFolder(fd), ENOSPC)) return -1;
    if (const ssize_t n = shortened(fd, count); n != -2) return n < 0 ? -1 : next(fd, buf, size_t(n), offset);
    return next(fd, buf, count, offset);
}

// writev has no short-write path. It either fails whole or goes through.
ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
    static const auto next = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (active(Write) && faulty(Write, fdInFolder(fd), ENOSPC)) return -1;
    return next(fd, iov, iovcnt);
}

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    if (active(Sync) && faulty(Sync, fdInFolder(fd), EIO)) return -1;
    return next(fd);
}

int fdatasync(int fd) {
    static const auto next = real<int (*)(int)>("fdatasync");
    if (active(Sync) && faulty(Sync, fdInFolder(fd), EIO)) return -1;
    return next(fd);
}

int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    // A rename is judged by the folder of its destination, not its source.
    if (active(Rename) && faulty(Rename, pathInFolder(AT_FDCWD, to), EIO)) return -1;
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    if (active(Rename) && faulty(Rename, pathInFolder(toDir, to), EIO)) return -1;
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (active(Rename) && faulty(Rename, pathInFolder(toDir, to), EIO)) return -1;
    return next(fromDir, from, toDir, to, flags);
}

// Only a nameless temporary file is refused; every other open goes through untouched.
static bool refusedTmpFile(const char* path, int flags) {
    // O_TMPFILE includes the O_DIRECTORY bit, so all of its bits must be present. O_DIRECTORY
    // alone does not match.
    return (flags & O_TMPFILE) == O_TMPFILE && active(NamelessTemp) &&
           faulty(NamelessTemp, pathInFolder(AT_FDCWD, path), EOPNOTSUPP);
}

int open(const char* path, int flags, ...) {
    static const auto next = real<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    // The mode argument is passed only with O_CREAT or O_TMPFILE. Reading it otherwise would take
    // an argument the caller never gave.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    // The mode is read before the refusal, which sets EOPNOTSUPP.
    if (refusedTmpFile(path, flags)) return -1;
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static const auto next = real<int (*)(const char*, int, ...)>("open64");
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (refusedTmpFile(path, flags)) return -1;
    return next(path, flags, mode);
}

static bool refusedTmpFileAt(int dirfd, const char* path, int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE && active(NamelessTemp) &&
           faulty(NamelessTemp, pathInFolder(dirfd, path), EOPNOTSUPP);
}

int openat(int dirfd, const char* path, int flags, ...) {
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (refusedTmpFileAt(dirfd, path, flags)) return -1;
    return next(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat64");
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (refusedTmpFileAt(dirfd, path, flags)) return -1;
    return next(dirfd, path, flags, mode);
}

} // extern "C"
