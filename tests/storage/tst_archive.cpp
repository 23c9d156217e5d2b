// The record file layer: open-or-create, count, seek, read, write, append, failures.
#include "storage/archivio.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "support/files.h"
#include "support/processtools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace campionix;
using campionix::test::fileBytes;

namespace {
// The file names the program gives its archives.
const QString kClientiFile = QStringLiteral("Clienti.pro");
const QString kModelliFile = QStringLiteral("Parametri_Chimici.pro");
} // namespace
using campionix::test::lockFreeForOthers;

// Tests of TArchivioSchede: fixed-size records in one file addressed by index, with count, seek,
// block reads, overwrite, append and the file locks that keep writes from other processes whole.
class TestArchive : public QObject {
    Q_OBJECT
  private slots:
    void emptyFileAndCreation();
    void fragmentIsNotARecordAndIsOverwrittenByAppend();
    void overwriteAndReadBack();
    void failures();
    void scanInBlocks();
    void twoProcessesAppendingLoseNoCard();
    void appendLockSpansCountAndWrite();
    void overwriteWaitsForAnotherCopysLock();
    void writesAfterTheArchiveWasReplaced();
    void fieldBlocksReadOneFieldOfEachRecord();
};

// Builds a client card whose only set field is Cliente.
static TSchedaCliente client(const QString& name) {
    TSchedaCliente c;
    c.setText(QStringLiteral("Cliente"), name);
    return c;
}

// Opening a missing path creates the file, and opening alone writes nothing: the size is still 0
// after close.
void TestArchive::emptyFileAndCreation() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    TArchivioSchede a(path, TSchedaCliente::Size);
    QVERIFY(QFile::exists(path));
    QCOMPARE(a.count(), 0);
    QVERIFY(a.atEnd());
    QCOMPARE(a.position(), 0);
    // Reading from an empty archive throws instead of filling the 3372-byte buffer, the client
    // record size these tests use.
    QVERIFY_THROWS_EXCEPTION(ArchiveError, a.readNext(QByteArray(3372, 0).data()));
    a.close();
    QCOMPARE(QFileInfo(path).size(), 0);
}

// Two whole records plus 100 stray bytes count as two; an append at index 2 writes over the stray
// bytes.
void TestArchive::fragmentIsNotARecordAndIsOverwrittenByAppend() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2 * 3372 + 100, '\x07'));
    }
    TArchivioSchede a(path, TSchedaCliente::Size);
    QCOMPARE(a.count(), 2);
    // Seeking to index count is allowed and is the end position.
    a.seek(2);
    QVERIFY(a.atEnd());
    a.seekEnd();
    a.writeNext(client(QStringLiteral("Terzo")));
    QCOMPARE(a.position(), 3);
    a.close();
    const QByteArray bytes = fileBytes(path);
    // The file ends right after three records, so the tail was overwritten, not appended to.
    // Record 2 starts at 2 × 3372 = 6744 with length byte 5 then "Terzo", and byte 6743, the last
    // of record 1, is still 0x07.
    QCOMPARE(bytes.size(), 3 * 3372);
    QCOMPARE(bytes.mid(6744, 6), QByteArray("\x05Terzo"));
    QCOMPARE(bytes.at(6743), '\x07');
}

// writeNext at an existing index overwrites that record and moves the position past it without
// changing the count.
void TestArchive::overwriteAndReadBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    TArchivioSchede a(path, TSchedaCliente::Size);
    for (const char* n : {"Uno", "Due", "Tre"}) {
        a.seekEnd();
        a.writeNext(client(QLatin1StringView(n)));
    }
    QCOMPARE(a.count(), 3);
    a.seek(1);
    a.writeNext(client(QStringLiteral("Secondo")));
    QCOMPARE(a.position(), 2);
    QCOMPARE(a.count(), 3);

    TSchedaCliente read;
    a.seek(0);
    QStringList names;
    while (!a.atEnd()) {
        a.readNext(read);
        names << read.text(QStringLiteral("Cliente"));
    }
    QCOMPARE(names, QStringList({QStringLiteral("Uno"), QStringLiteral("Secondo"), QStringLiteral("Tre")}));
    QCOMPARE(a.position(), 3);
    // With three records, index 3 is the end but 4 throws; reading at the end throws too.
    QVERIFY_THROWS_EXCEPTION(ArchiveError, a.seek(4));
    QVERIFY_THROWS_EXCEPTION(ArchiveError, a.readNext(read));
}

void TestArchive::failures() {
    QTemporaryDir dir;
    // A folder in place of the file, and a path below a regular file: both fail to open.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella.pro")));
    QVERIFY_THROWS_EXCEPTION(ArchiveError,
                             TArchivioSchede(dir.filePath(QStringLiteral("cartella.pro")), 3372));
    QFile plain(dir.filePath(QStringLiteral("file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY_THROWS_EXCEPTION(ArchiveError,
                             TArchivioSchede(dir.filePath(QStringLiteral("file/Clienti.pro")), 3372));

    // An existing file without write permission is neither opened nor replaced.
    if (::geteuid() != 0) {
        const QString path = dir.filePath(QStringLiteral("sola_lettura.pro"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3372, 'x'));
        f.close();
        // This case runs only when not root, since root ignores file permissions; the unchanged
        // size shows the file was not recreated.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
        QVERIFY_THROWS_EXCEPTION(ArchiveError, TArchivioSchede(path, 3372));
        QCOMPARE(QFileInfo(path).size(), 3372);
    }
}

// readBlock reads up to the asked number of records from the position and returns how many it
// read: ten records come as 4, 4, 2 and then 0, which ends the loop.
void TestArchive::scanInBlocks() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kModelliFile);
    TArchivioSchede a(path, TSchedaModello::Size);
    TSchedaModello m;
    for (int i = 0; i < 10; ++i) {
        m.setText(QStringLiteral("Analisi"), QString::number(i));
        a.seekEnd();
        a.writeNext(m);
    }
    a.seek(0);
    QByteArray block;
    QStringList seen;
    while (const qint64 n = a.readBlock(block, 4)) {
        for (qint64 i = 0; i < n; ++i) {
            // Record i of a block starts at i × TSchedaModello::Size.
            m.setBytes(block.mid(i * TSchedaModello::Size, TSchedaModello::Size));
            seen << m.text(QStringLiteral("Analisi"));
        }
    }
    QCOMPARE(seen.join(u','), QStringLiteral("0,1,2,3,4,5,6,7,8,9"));
    QVERIFY(a.atEnd());
}

// Two forked processes each append 400 cards, opening and closing the archive for every card; all
// 800 must exist with distinct names, so no append overwrote another.
void TestArchive::twoProcessesAppendingLoseNoCard() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    constexpr int kEach = 400;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        QVERIFY(children[c] >= 0);
        if (children[c] == 0) {
            int rc = 0;
            try {
                for (int i = 0; i < kEach; ++i) {
                    // One opening per card, as the card windows do.
                    TArchivioSchede a(path, TSchedaCliente::Size);
                    a.seekEnd();
                    a.writeNext(client(QStringLiteral("%1-%2").arg(c).arg(i)));
                    a.close();
                }
            } catch (...) {
                // Any exception makes the child exit with 1, which the parent's status check
                // reports.
                rc = 1;
            }
            ::_exit(rc);
        }
    }
    // The parent reads the file only after both children have exited.
    for (pid_t child : children) {
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TArchivioSchede a(path, TSchedaCliente::Size);
    QCOMPARE(a.count(), 2 * kEach);
    QSet<QString> names;
    TSchedaCliente r;
    while (!a.atEnd()) {
        a.readNext(r);
        names.insert(r.text(QStringLiteral("Cliente")));
    }
    QCOMPARE(names.size(), 2 * kEach);
}

void TestArchive::appendLockSpansCountAndWrite() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    TArchivioSchede a(path, TSchedaCliente::Size);
    QVERIFY(lockFreeForOthers(path));
    {
        // AppendLock keeps the archive locked across several writes; writes inside it leave it
        // held, release() frees it and a second release is allowed.
        TArchivioSchede::AppendLock lock(a);
        QVERIFY(!lockFreeForOthers(path));
        // An append under the lock takes and gives back its own lock inside it: the outer one stays.
        a.seekEnd();
        a.writeNext(client(QStringLiteral("uno")));
        QVERIFY(!lockFreeForOthers(path));
        a.seek(0);
        a.writeNext(client(QStringLiteral("due")));
        QVERIFY(!lockFreeForOthers(path));
        lock.release();
        QVERIFY(lockFreeForOthers(path));
        lock.release();
    }
    QVERIFY(lockFreeForOthers(path));
    // Closing with the lock held drops it; the descriptor's next user starts unlocked.
    {
        TArchivioSchede b(path, TSchedaCliente::Size);
        TArchivioSchede::AppendLock lock(b);
        // Closing the archive while an AppendLock is held frees the lock, and the lock's later
        // destruction does not take it again.
        b.close();
        QVERIFY(lockFreeForOthers(path));
    }
    TArchivioSchede c(path, TSchedaCliente::Size);
    c.seekEnd();
    c.writeNext(client(QStringLiteral("tre")));
    QVERIFY(lockFreeForOthers(path));
    // Two cards: "uno" was appended then overwritten by "due" at index 0, and "tre" was appended
    // after it.
    QCOMPARE(c.count(), 2);
}

// Another process holds the archive's lock while it writes the second card slowly;
// an overwrite of that card here waits for it and lands after it, whole.
void TestArchive::overwriteWaitsForAnotherCopysLock() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    {
        TArchivioSchede a(path, TSchedaCliente::Size);
        for (const char* n : {"Uno", "Due", "Tre"}) {
            a.seekEnd();
            a.writeNext(client(QLatin1StringView(n)));
        }
    }
    const QByteArray native = QFile::encodeName(path);
    const QByteArray theirs = client(QStringLiteral("Loro")).bytes();
    // The pipe tells the parent when the child holds the lock, so the parent's overwrite starts
    // only after that.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t other = ::fork();
    QVERIFY(other >= 0);
    if (other == 0) {
        ::close(ready[0]);
        const int fd = ::open(native.constData(), O_RDWR);
        // A zeroed flock, with l_start and l_len 0, asks for a write lock over the whole file;
        // F_SETLKW waits until it is granted.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_SETLKW, &fl) != 0) ::_exit(1);
        const char go = 'x';
        if (::write(ready[1], &go, 1) != 1) ::_exit(1);
        ::usleep(300000);
        const off_t at = TSchedaCliente::Size;
        if (::pwrite(fd, theirs.constData(), size_t(theirs.size()), at) != theirs.size()) ::_exit(1);
        ::_exit(0); // the lock goes with the process
    }
    ::close(ready[1]);
    char go = 0;
    QCOMPARE(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);

    TArchivioSchede a(path, TSchedaCliente::Size);
    a.seek(1);
    a.writeNext(client(QStringLiteral("Nostro")));
    int status = 0;
    QCOMPARE(::waitpid(other, &status, 0), other);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QStringList names;
    TSchedaCliente r;
    a.seek(0);
    while (!a.atEnd()) {
        a.readNext(r);
        names << r.text(QStringLiteral("Cliente"));
    }
    // "Nostro" stands over "Loro" only if the parent's overwrite waited for the child's fcntl
    // lock; no lock is left held afterwards.
    QCOMPARE(names, (QStringList{QStringLiteral("Uno"), QStringLiteral("Nostro"), QStringLiteral("Tre")}));
    QVERIFY(lockFreeForOthers(path));
}

void TestArchive::fieldBlocksReadOneFieldOfEachRecord() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2025.rap"));
    TArchivioSchede a(path, TSchedaRapporto::Size);
    const FieldDef& numRap = *TSchedaRapporto::layoutDef().find(u"NumRap");
    TSchedaRapporto r;
    // The numbers cover a plain value, one with a slash, an empty one and a Latin-1 è, byte 0xE8.
    for (const char* n : {"1", "2/2025", "", "\xe8"}) {
        r.setText(u"NumRap", QString::fromLatin1(n));
        r.setText(u"Cliente", QStringLiteral("Cliente"));
        a.seekEnd();
        a.writeNext(r);
    }
    // A damaged length byte reads as the whole field.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Record 2's NumRap length byte becomes 200, followed by 30 'x' bytes.
    f.seek(2 * TSchedaRapporto::Size + numRap.offset);
    f.write(QByteArray(1, char(200)) + QByteArray(30, 'x'));
    f.close();
    QStringList seen;
    // The callback gets each record's field text and index; scanField returns the count of records
    // seen and leaves the archive at the end.
    const qint64 records = scanField(a, numRap, [&](QByteArrayView bytes, qint64 index) {
        seen << QStringLiteral("%1:%2").arg(index).arg(QString::fromLatin1(bytes));
    });
    QCOMPARE(records, 4);
    QCOMPARE(seen,
             (QStringList{QStringLiteral("0:1"), QStringLiteral("1:2/2025"),
                          QStringLiteral("2:") + QString(30, u'x'), QStringLiteral("3:") + QChar(0xE8)}));
    QVERIFY(a.atEnd());
    QByteArray block;
    a.seek(1);
    // From index 1, three raw bytes at the field offset for up to two records: each piece is the
    // length byte, 6 for "2/2025" and 200 for the damaged one, then two bytes of text.
    QCOMPARE(a.readFieldBlock(block, numRap.offset, 3, 2), 2);
    QCOMPARE(block, QByteArray("\x06"
                               "2/"
                               "\xc8"
                               "xx"));
    // A field slice that runs past the record's end throws.
    QVERIFY_THROWS_EXCEPTION(ArchiveError, a.readFieldBlock(block, TSchedaRapporto::Size - 2, 3, 1));
}

QTEST_GUILESS_MAIN(TestArchive)

// A restore on another workstation replaces the file under an open archive: an
// append goes to the new file, a change of card N is refused (card N of the new
// file may be another card) and both files keep their bytes.
void TestArchive::writesAfterTheArchiveWasReplaced() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    TArchivioSchede a(path, TSchedaCliente::Size);
    a.seekEnd();
    a.writeNext(client(QStringLiteral("Vecchio")));

    // A second archive with one card is then renamed over path while a is still open.
    const QString replacement = dir.filePath(QStringLiteral("nuovo.pro"));
    {
        TArchivioSchede b(replacement, TSchedaCliente::Size);
        b.seekEnd();
        b.writeNext(client(QStringLiteral("Ripristinato")));
    }
    const QByteArray restored = fileBytes(replacement);
    // QFile::rename does not overwrite an existing file, so the fallback removes path first.
    QVERIFY(QFile::rename(replacement, path) || (QFile::remove(path) && QFile::rename(replacement, path)));

    a.seek(0);
    // Overwriting index 0 after the swap throws and leaves the new file's bytes as restored.
    QVERIFY_THROWS_EXCEPTION(ArchiveError, a.writeNext(client(QStringLiteral("Modificato"))));
    QCOMPARE(fileBytes(path), restored);

    a.seekEnd();
    a.writeNext(client(QStringLiteral("Aggiunto")));
    a.close();
    const QByteArray bytes = fileBytes(path);
    // The append lands after the restored card: two cards, the second starting with length 8 and
    // "Aggiunto".
    QCOMPARE(bytes.size(), 2 * TSchedaCliente::Size);
    QCOMPARE(bytes.left(restored.size()), restored);
    // clang-format off
    QCOMPARE(bytes.mid(TSchedaCliente::Size, 9), QByteArray("\x08" "Aggiunto"));
    // clang-format on
}

#include "tst_archive.moc"
