// The one file layer: full reads and writes, the whole-file lock in its two forms,
// nested holders, and the rule that closing any descriptor of a file drops its lock.
#include "storage/posixfile.h"
#include "support/files.h"
#include "support/processtools.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace campionix;
using campionix::test::lockFreeForOthers;
using campionix::test::writeFileBytes;
using Kind = Posix::FileLock::Kind;

namespace {

bool readLockFreeForOthers(const QString& path) {
    return lockFreeForOthers(path, F_RDLCK);
}

} // namespace

class TestPosixFile : public QObject {
    Q_OBJECT
  private slots:
    void readsAndWrites();
    void openFlags();
    void lockKinds();
    void nestedHolders();
    void closingAnyDescriptorDropsTheLock();
};

void TestPosixFile::readsAndWrites() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    Posix::Descriptor fd(Posix::open(path, Posix::Read | Posix::Write | Posix::Create));
    QVERIFY(fd);
    QVERIFY(Posix::writeAt(fd.get(), "abcdef", 6, 2));
    QCOMPARE(Posix::size(fd.get()), qint64(8));
    char got[4] = {};
    QVERIFY(Posix::readAt(fd.get(), got, 4, 3));
    QCOMPARE(QByteArray(got, 4), QByteArray("bcde"));
    // Reading past the end is a failure, not a short read.
    QVERIFY(!Posix::readAt(fd.get(), got, 4, 6));
    QCOMPARE(errno, EIO);
    QVERIFY(Posix::truncate(fd.get(), 3));
    QVERIFY(Posix::sync(fd.get()));
    QVERIFY(fd.close());
    QCOMPARE(test::fileBytes(path), QByteArray("\0\0a", 3));
}

void TestPosixFile::openFlags() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QVERIFY(writeFileBytes(path, "old"));
    // Create never truncates; Exclusive refuses an existing file.
    Posix::Descriptor kept(Posix::open(path, Posix::Write | Posix::Create));
    QVERIFY(kept);
    QCOMPARE(Posix::size(kept.get()), qint64(3));
    QCOMPARE(Posix::open(path, Posix::Write | Posix::Create | Posix::Exclusive), -1);
    QCOMPARE(errno, EEXIST);
    // Appends land at the end.
    Posix::Descriptor append(Posix::open(path, Posix::Write | Posix::Append));
    QVERIFY(Posix::writeAll(append.get(), "+new", 4));
    QCOMPARE(test::fileBytes(path), QByteArray("old+new"));
    // A link as the last name is refused with NoFollow, followed without.
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(path, link));
    QCOMPARE(Posix::open(link, Posix::Read | Posix::NoFollow), -1);
    QCOMPARE(errno, ELOOP);
    Posix::Descriptor followed(Posix::open(link, Posix::Read));
    QVERIFY(followed);
    QVERIFY(!causeOf(ENOSPC).isEmpty());
}

void TestPosixFile::lockKinds() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QVERIFY(writeFileBytes(path, "x"));
    Posix::Descriptor fd(Posix::open(path, Posix::Read | Posix::Write));
    {
        const Posix::FileLock shared(fd.get(), Kind::Shared);
        QVERIFY(shared.held());
        QVERIFY(readLockFreeForOthers(path));
        QVERIFY(!lockFreeForOthers(path));
    }
    {
        const Posix::FileLock exclusive(fd.get(), Kind::Exclusive);
        QVERIFY(!readLockFreeForOthers(path));
    }
    QVERIFY(lockFreeForOthers(path));
}

void TestPosixFile::nestedHolders() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QVERIFY(writeFileBytes(path, "x"));
    Posix::Descriptor fd(Posix::open(path, Posix::Read | Posix::Write));
    Posix::Descriptor other(Posix::open(path, Posix::Read | Posix::Write));
    Posix::FileLock outer(fd.get(), Kind::Shared);
    {
        // A nested exclusive holder, on another descriptor of the same file, turns the lock exclusive.
        const Posix::FileLock inner(other.get(), Kind::Exclusive);
        QVERIFY(!readLockFreeForOthers(path));
    }
    // The inner holder leaving releases nothing: the outer one still holds the file.
    QVERIFY(!lockFreeForOthers(path));
    outer.release();
    QVERIFY(lockFreeForOthers(path));
}

void TestPosixFile::closingAnyDescriptorDropsTheLock() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QVERIFY(writeFileBytes(path, "x"));
    Posix::Descriptor fd(Posix::open(path, Posix::Read | Posix::Write));
    Posix::FileLock lock(fd.get(), Kind::Exclusive);
    QVERIFY(!lockFreeForOthers(path));
    // Another descriptor of the same file, opened and closed meanwhile: the lock is gone.
    Posix::Descriptor(Posix::open(path, Posix::Read)).close();
    QVERIFY(lockFreeForOthers(path));
    // The holder knows: releasing it later unlocks nothing of a newer holder.
    Posix::FileLock again(fd.get(), Kind::Exclusive);
    lock.release();
    QVERIFY(!lockFreeForOthers(path));
}

QTEST_GUILESS_MAIN(TestPosixFile)
#include "tst_posixfile.moc"
