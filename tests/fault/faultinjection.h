#pragma once

// Makes the write-side system calls fail for the files of one folder, switched
// while a test runs. Linked into a test executable (tests/CMakeLists.txt does it
// for every test that includes this header), whose own definitions of write,
// pwrite, fsync, rename... come before the C library's and the sanitizer's for
// every caller, Qt included; calls outside the folder, and every call while no
// fault is set, go on to the real function.

#include <QString>

namespace campionix::fault {

enum Op : unsigned {
    Write = 1,        // write, pwrite, pwrite64, writev: ENOSPC
    Sync = 2,         // fsync, fdatasync: EIO
    Rename = 4,       // rename, renameat, renameat2: EIO
    NamelessTemp = 8, // open or openat with O_TMPFILE: EOPNOTSUPP (a file system without nameless files)
    ShortWrite = 16,  // write, pwrite: the first puts down only its first 4096 bytes and says so,
                      // every later one fails (EIO): a share dropped in the middle of a write
};

// From now on the calls of `ops` on files in `folder` (or on the folder itself)
// fail, after the first `passFirst` of them have gone through.
void inject(const QString& folder, unsigned ops, int passFirst = 0);
// Lifts every fault.
void clear();
// How many calls failed since the last inject().
int failures();

// Lifts the faults when it goes.
struct Scope {
    Scope(const QString& folder, unsigned ops, int passFirst = 0) { inject(folder, ops, passFirst); }
    ~Scope() { clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace campionix::fault
