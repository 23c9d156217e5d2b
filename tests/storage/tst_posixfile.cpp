// The one file layer: full reads and writes, the whole-file lock in its two forms,
// nested holders, and the rule that closing any descriptor of a file drops its lock.
#include "storage/posixfile.h"
#include "support/files.h"
#include "support/processtools.h"

#include <QFileInfo>
#include <QScopeGuard>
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
    void guardedFolderNeverFollowsLinks();
    void waitingForALockIsTold();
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

// Inside the guarded folder (the program folder) no name is opened through a symbolic link: not
// the last one, not a folder on the way, whatever the flags; the link is named; outside it and for
// the guarded folder itself links are followed as always.
void TestPosixFile::guardedFolderNeverFollowsLinks() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("Campionix"));
    const QString home = dir.filePath(QStringLiteral("casa"));
    QVERIFY(writeFileBytes(home + QStringLiteral("/.ssh/id_rsa"), "private"));
    QVERIFY(writeFileBytes(home + QStringLiteral("/2026/Registro.csv"), "personal"));
    QVERIFY(writeFileBytes(program + QStringLiteral("/Documenti_Allegati/a.pdf"), "pdf"));
    QVERIFY(writeFileBytes(program + QStringLiteral("/Logo.bmp"), "BM"));
    QVERIFY(QFile::link(home + QStringLiteral("/.ssh/id_rsa"), program + QStringLiteral("/Clienti.pro")));
    QVERIFY(QFile::link(home, program + QStringLiteral("/Rapporti_PDF")));
    QVERIFY(QFile::link(program, dir.filePath(QStringLiteral("scorciatoia"))));
    Posix::setGuardedFolder(program);
    const auto unguard = qScopeGuard([] { Posix::setGuardedFolder({}); });

    struct Case {
        const char* name;
        int flags;
        int err;
    };
    const Case cases[] = {
        {"Clienti.pro", Posix::Read | Posix::Write | Posix::Create, ELOOP},
        {"Clienti.pro", Posix::Read, ELOOP},
        {"Rapporti_PDF/2026/Registro.csv", Posix::Read | Posix::Write | Posix::Append | Posix::Create, ELOOP},
        {"Rapporti_PDF/2026", Posix::Read | Posix::Directory, ELOOP},
        {"Rapporti_PDF", Posix::Read | Posix::Directory, ELOOP},
        {"Logo.bmp/x", Posix::Write | Posix::Create, ENOTDIR},
    };
    for (const Case& c : cases) {
        errno = 0;
        QCOMPARE(Posix::open(program + u'/' + QString::fromLatin1(c.name), c.flags), -1);
        QCOMPARE(errno, c.err);
    }
    QCOMPARE(Posix::openFolder(program + QStringLiteral("/Rapporti_PDF/2027"), true), -1);
    QCOMPARE(errno, ELOOP);
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/2027")));
    QCOMPARE(test::fileBytes(home + QStringLiteral("/.ssh/id_rsa")), QByteArray("private"));
    QCOMPARE(test::fileBytes(home + QStringLiteral("/2026/Registro.csv")), QByteArray("personal"));

    // The link is named, in the program's words.
    const QString link = program + QStringLiteral("/Rapporti_PDF");
    QCOMPARE(Posix::linkOnTheWay(program + QStringLiteral("/Rapporti_PDF/2026/Registro.csv")), link);
    QCOMPARE(Posix::errorText(program + QStringLiteral("/Rapporti_PDF/2026/Registro.csv"), ELOOP),
             link + QStringLiteral(": è un collegamento simbolico, che il programma non segue"));
    QCOMPARE(Posix::linkOnTheWay(program + QStringLiteral("/Documenti_Allegati/a.pdf")), QString());

    // Real folders are walked and made; the guarded folder itself may be named through a link.
    Posix::Descriptor made(Posix::openFolder(program + QStringLiteral("/Documenti_Allegati/nuova"), true));
    QVERIFY(made);
    QVERIFY(QFileInfo(program + QStringLiteral("/Documenti_Allegati/nuova")).isDir());
    Posix::setGuardedFolder(dir.filePath(QStringLiteral("scorciatoia")));
    Posix::Descriptor attachment(
        Posix::open(dir.filePath(QStringLiteral("scorciatoia/Documenti_Allegati/a.pdf")), Posix::Read));
    QVERIFY(attachment);
    QCOMPARE(Posix::open(dir.filePath(QStringLiteral("scorciatoia/Clienti.pro")), Posix::Read), -1);

    // Outside the guarded folder a link is followed as before.
    Posix::setGuardedFolder(home);
    Posix::Descriptor followed(Posix::open(program + QStringLiteral("/Clienti.pro"), Posix::Read));
    QVERIFY(followed);
}

// A lock another process holds is waited for, and the wait is told before and after.
void TestPosixFile::waitingForALockIsTold() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2026.rap"));
    QVERIFY(writeFileBytes(path, "cards"));
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLKW, &fl);
        if (::write(pipeFds[1], "x", 1) != 1) ::_exit(1);
        ::usleep(300000);
        ::_exit(0); // the lock goes with the process
    }
    char ready;
    QCOMPARE(::read(pipeFds[0], &ready, 1), ssize_t(1));
    QList<bool> told;
    Posix::FileLock::setWaitNotice([&](bool waiting) { told << waiting; });
    {
        Posix::Descriptor fd(Posix::open(path, Posix::Read | Posix::Write));
        const Posix::FileLock lock(fd.get(), Kind::Exclusive);
        QVERIFY(lock.held());
    }
    // Free now: nothing to tell.
    {
        Posix::Descriptor fd(Posix::open(path, Posix::Read | Posix::Write));
        const Posix::FileLock lock(fd.get(), Kind::Exclusive);
    }
    Posix::FileLock::setWaitNotice({});
    ::waitpid(holder, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    QCOMPARE(told, (QList<bool>{true, false}));
}

QTEST_GUILESS_MAIN(TestPosixFile)
#include "tst_posixfile.moc"
