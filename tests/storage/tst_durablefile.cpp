// The durable replacement of a whole file and the synced card save, with the
// disk made to refuse writes, syncs and renames, and a saving process killed.
#include "fault/faultinjection.h"
#include "storage/archivio.h"
#include "storage/durablefile.h"
#include "storage/posixfile.h"
#include "storage/records.h"
#include "support/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace campionix;

namespace {
// The file names the program gives its archives.
const QString kClientiFile = QStringLiteral("Clienti.pro");
} // namespace
using campionix::test::fileBytes;
using campionix::test::writeFileBytes;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes) {
    QVERIFY(writeFileBytes(path, bytes));
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray pattern(qsizetype size, char seed) {
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>('A' + (seed + i) % 26);
    return b;
}

// A card of the kill test: its number, then bytes that follow from the number.
QByteArray numberedCard(quint32 n) {
    QByteArray card = QByteArray::number(n).rightJustified(10, '0');
    card += pattern(TSchedaCliente::Size - card.size(), static_cast<char>(n % 26));
    return card;
}

bool wholeCard(const QByteArray& card) {
    bool ok = false;
    const quint32 n = card.left(10).toUInt(&ok);
    return ok && card == numberedCard(n);
}

} // namespace

class TestDurableFile : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { fault::clear(); }
    void replacesAndCreates();
    void keepsPermissionsAndFollowsLinks();
    void linksInTheProgramFolderAreRefused();
    void folderSyncAfterTheRename();
    void publishedOnlyWhereTheNameIsFree();
    void longestNames();
    void streamsAndGivesUp();
    void refusals();
    void faults_data();
    void faults();
    void leftoversOfAnInterruptedReplacement();
    void cardSaveSyncs_data();
    void cardSaveSyncs();
    void killedWhileSavingCards();
};

void TestDurableFile::replacesAndCreates() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Campionix.ini"));
    QString error = QStringLiteral("stale");
    QVERIFY(replaceFileDurably(path, QByteArray("[Uno]\r\n"), &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(fileBytes(path), QByteArray("[Uno]\r\n"));
    QVERIFY(replaceFileDurably(path, QByteArray(), &error));
    QCOMPARE(fileBytes(path), QByteArray());
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Campionix.ini")});
}

void TestDurableFile::keepsPermissionsAndFollowsLinks() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Logo.bmp"));
    writeBytes(path, "old");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(replaceFileDurably(path, QByteArray("new")));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, 0640u);

    // A link stays a link; the file it names gets the bytes.
    const QString link = dir.filePath(QStringLiteral("Collegamento.bmp"));
    QVERIFY(QFile::link(path, link));
    QVERIFY(replaceFileDurably(link, QByteArray("newer")));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(fileBytes(path), QByteArray("newer"));
}

// In the program folder a link in the file's place, or a linked folder on its way, is refused and
// named; the file it points to and the link stay as they were, and nothing is left behind.
void TestDurableFile::linksInTheProgramFolderAreRefused() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("Campionix"));
    const QString home = dir.filePath(QStringLiteral("casa"));
    writeBytes(home + QStringLiteral("/2026/documento.odt"), "private");
    writeBytes(program + QStringLiteral("/Rapporti_PDF/2025/RdP_1-2025.pdf"), "%PDF old");
    QVERIFY(QFile::link(home + QStringLiteral("/2026/documento.odt"),
                        program + QStringLiteral("/Rapporti_PDF/2025/RdP_2-2025.pdf")));
    QVERIFY(QFile::link(home, program + QStringLiteral("/Documenti_Allegati")));
    Posix::setGuardedFolder(program);
    const auto unguard = qScopeGuard([] { Posix::setGuardedFolder({}); });

    const QString cause = QStringLiteral(": è un collegamento simbolico, che il programma non segue");
    const struct {
        QString path;
        QString link;
    } cases[] = {
        {program + QStringLiteral("/Rapporti_PDF/2025/RdP_2-2025.pdf"),
         program + QStringLiteral("/Rapporti_PDF/2025/RdP_2-2025.pdf")},
        {program + QStringLiteral("/Documenti_Allegati/2026/documento.odt"),
         program + QStringLiteral("/Documenti_Allegati")},
        {program + QStringLiteral("/Documenti_Allegati/nuovo.pdf"),
         program + QStringLiteral("/Documenti_Allegati")},
    };
    for (const auto& c : cases) {
        QString error;
        QCOMPARE(replaceFile(c.path, QByteArray("%PDF new"), &error), Replacement::Failed);
        QCOMPARE(error, c.link + cause);
    }
    QCOMPARE(fileBytes(home + QStringLiteral("/2026/documento.odt")), QByteArray("private"));
    QVERIFY(QFileInfo(program + QStringLiteral("/Rapporti_PDF/2025/RdP_2-2025.pdf")).isSymLink());
    QCOMPARE(entries(home), QStringList{QStringLiteral("2026")});
    QCOMPARE(entries(home + QStringLiteral("/2026")), QStringList{QStringLiteral("documento.odt")});
    QCOMPARE(entries(program + QStringLiteral("/Rapporti_PDF/2025")),
             (QStringList{QStringLiteral("RdP_1-2025.pdf"), QStringLiteral("RdP_2-2025.pdf")}));
    // A real file beside them is replaced as always.
    QVERIFY(replaceFileDurably(program + QStringLiteral("/Rapporti_PDF/2025/RdP_1-2025.pdf"), "%PDF new"));
    QCOMPARE(fileBytes(program + QStringLiteral("/Rapporti_PDF/2025/RdP_1-2025.pdf")),
             QByteArray("%PDF new"));
}

// The sync of the folder fails once the new file has its name: a result of its own, the folder
// named, and the new bytes in place.
void TestDurableFile::folderSyncAfterTheRename() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Campionix.ini"));
    writeBytes(path, "old");
    QString error;
    Replacement r;
    {
        // The file's own sync goes through, the folder's fails.
        fault::Scope scope(dir.path(), fault::Sync, 1);
        r = replaceFile(path, QByteArray("new"), &error);
        QCOMPARE(fault::failures(), 1);
    }
    QCOMPARE(r, Replacement::FolderNotSynced);
    QCOMPARE(error, dir.path() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EIO)));
    QCOMPARE(fileBytes(path), QByteArray("new"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Campionix.ini")});
    // The plain form says it did not all go well.
    {
        fault::Scope scope(dir.path(), fault::Sync, 1);
        QVERIFY(!replaceFileDurably(path, QByteArray("newer"), &error));
    }
}

// A new file published only where no file has its name yet; otherwise nothing changes, and it may
// still replace the file once the caller has seen to it.
void TestDurableFile::publishedOnlyWhereTheNameIsFree() {
    for (bool named : {false, true}) {
        QTemporaryDir dir;
        fault::Scope scope(dir.path(), named ? unsigned(fault::NamelessTemp) : 0u);
        Posix::Descriptor folder(Posix::openFolder(dir.path()));
        QString error;
        {
            NewFile file(folder.get(), QStringLiteral("2026.rap"), dir.filePath(QStringLiteral("2026.rap")));
            QVERIFY(file.open(&error));
            QVERIFY(file.sink().write(QByteArray("first")));
            QVERIFY(file.finish(&error));
            QCOMPARE(file.publish(false, &error), NewFile::Published::Done);
            QVERIFY(file.close(&error));
        }
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("2026.rap"))), QByteArray("first"));
        {
            NewFile file(folder.get(), QStringLiteral("2026.rap"), dir.filePath(QStringLiteral("2026.rap")));
            QVERIFY(file.open(&error));
            QVERIFY(file.sink().write(QByteArray("second")));
            QVERIFY(file.finish(&error));
            QCOMPARE(file.publish(false, &error), NewFile::Published::Exists);
            QCOMPARE(fileBytes(dir.filePath(QStringLiteral("2026.rap"))), QByteArray("first"));
            QVERIFY(file.sink().write(QByteArray("+first")));
            QVERIFY(file.finish(&error));
            QCOMPARE(file.publish(true, &error), NewFile::Published::Done);
        }
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("2026.rap"))), QByteArray("second+first"));
        // One never published leaves nothing.
        {
            NewFile file(folder.get(), QStringLiteral("2027.rap"), dir.filePath(QStringLiteral("2027.rap")));
            QVERIFY(file.open(&error));
            QVERIFY(file.sink().write(QByteArray("gone")));
            QVERIFY(file.finish(&error));
        }
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("2026.rap")});
    }
}

void TestDurableFile::longestNames() {
    // A name of 255 bytes leaves no room for a longer temporary name beside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(250, u'a') + QStringLiteral(".jpeg"));
    for (bool named : {false, true}) {
        fault::Scope scope(dir.path(), named ? unsigned(fault::NamelessTemp) : 0u);
        QString error;
        QVERIFY2(replaceFileDurably(path, named ? QByteArray("named") : QByteArray("nameless"), &error),
                 qPrintable(error));
        QCOMPARE(fault::failures(), named ? 1 : 0);
        QCOMPARE(fileBytes(path), named ? QByteArray("named") : QByteArray("nameless"));
        QCOMPARE(entries(dir.path()).size(), 1);
    }
}

void TestDurableFile::streamsAndGivesUp() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.xls"));
    // Pieces of every size around the sink's buffer, 5 MB in all.
    QByteArray expected;
    QVERIFY(replaceFileDurably(path, [&](FileSink& sink) {
        const qsizetype sizes[] = {1, 1000, (1 << 20) - 1, 1 << 20, (1 << 20) + 7, 3, 2 << 20};
        char seed = 0;
        for (qsizetype n : sizes) {
            const QByteArray piece = pattern(n, seed++);
            expected += piece;
            if (!sink.write(piece)) return false;
        }
        return true;
    }));
    QCOMPARE(fileBytes(path), expected);

    // A producer that gives up leaves the old file and its own cause.
    QString error;
    QVERIFY(!replaceFileDurably(
        path,
        [&](FileSink& sink) {
            sink.write(QByteArray(3 << 20, 'x'));
            error = QStringLiteral("annullato");
            return false;
        },
        &error));
    QCOMPARE(error, QStringLiteral("annullato"));
    QCOMPARE(fileBytes(path), expected);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Clienti.xls")});

    // Through the device of writers that take one.
    QVERIFY(replaceFileDurably(path, [](FileSink& sink) {
        SinkDevice device(sink);
        return device.write("abc", 3) == 3 && device.write(QByteArray(2 << 20, 'y')) == (2 << 20);
    }));
    QCOMPARE(fileBytes(path), QByteArray("abc") + QByteArray(2 << 20, 'y'));
}

void TestDurableFile::refusals() {
    QTemporaryDir dir;
    QString error;
    // A folder in the file's place, a missing folder.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Clienti.xls")));
    QVERIFY(!replaceFileDurably(dir.filePath(QStringLiteral("Clienti.xls")), QByteArray("x"), &error));
    QVERIFY2(error.startsWith(dir.filePath(QStringLiteral("Clienti.xls")) + QStringLiteral(": ")),
             qPrintable(error));
    QVERIFY(!replaceFileDurably(dir.filePath(QStringLiteral("manca/Clienti.xls")), QByteArray("x"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Clienti.xls")});

    if (::geteuid() == 0) QSKIP("the superuser may write every file");
    // A file the user may not write stays as it is, as does a folder the user may not write in.
    const QString locked = dir.filePath(QStringLiteral("unins000.dll"));
    writeBytes(locked, "old");
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner));
    QVERIFY(!replaceFileDurably(locked, QByteArray("new"), &error));
    QCOMPARE(fileBytes(locked), QByteArray("old"));
}

void TestDurableFile::faults_data() {
    QTest::addColumn<unsigned>("ops");
    QTest::addColumn<int>("passFirst");
    QTest::addColumn<bool>("named");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("cause");
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString io = QString::fromLocal8Bit(std::strerror(EIO));
    for (bool named : {false, true}) {
        const char* how = named ? "named" : "nameless";
        for (qsizetype size : {qsizetype(10), qsizetype(3 << 20)}) {
            const char* big = size > 100 ? "large" : "small";
            QTest::addRow("%s %s disk full", how, big)
                << unsigned(fault::Write) << 0 << named << size << noSpace;
            QTest::addRow("%s %s sync fails", how, big) << unsigned(fault::Sync) << 0 << named << size << io;
            QTest::addRow("%s %s rename fails", how, big)
                << unsigned(fault::Rename) << 0 << named << size << io;
        }
        // Full after the first megabyte went out.
        QTest::addRow("%s disk full midway", how)
            << unsigned(fault::Write) << 1 << named << qsizetype(3 << 20) << noSpace;
    }
}

void TestDurableFile::faults() {
    QFETCH(unsigned, ops);
    QFETCH(int, passFirst);
    QFETCH(bool, named);
    QFETCH(qsizetype, size);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.xls"));
    const QByteArray old = pattern(5000, 3);
    writeBytes(path, old);
    const QByteArray fresh = pattern(size, 7);

    QString error;
    {
        fault::Scope scope(dir.path(), ops | (named ? unsigned(fault::NamelessTemp) : 0u), passFirst);
        QVERIFY(!replaceFileDurably(
            path,
            [&](FileSink& sink) {
                // In pieces, as the exports write.
                for (qsizetype at = 0; at < fresh.size(); at += 1 << 20)
                    if (!sink.write(fresh.mid(at, 1 << 20))) return false;
                return true;
            },
            &error));
        QVERIFY(fault::failures() > 0);
    }
    QCOMPARE(error, path + QStringLiteral(": ") + cause);
    QCOMPARE(fileBytes(path), old);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Clienti.xls")});

    // The disk well again: the same replacement goes through.
    QVERIFY(replaceFileDurably(path, fresh, &error));
    QCOMPARE(fileBytes(path), fresh);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Clienti.xls")});
}

void TestDurableFile::leftoversOfAnInterruptedReplacement() {
    QTemporaryDir dir;
    const QString stale = dir.filePath(durableTempPrefix() + QStringLiteral("Clienti.xls-abc"));
    const QString recent = dir.filePath(durableTempPrefix() + QStringLiteral("Logo.bmp-def"));
    const QString other = dir.filePath(QStringLiteral(".~altro"));
    for (const QString& p : {stale, recent, other})
        writeBytes(p, "x");
    QFile f(stale);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    f.close();
    // A replacement another copy of the program is doing right now is left to finish.
    removeDurableLeftovers(dir.path());
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral(".~altro"), durableTempPrefix() + QStringLiteral("Logo.bmp-def")}));
}

void TestDurableFile::cardSaveSyncs_data() {
    QTest::addColumn<bool>("append");
    QTest::addColumn<unsigned>("ops");
    QTest::addColumn<QString>("step");
    for (bool append : {false, true}) {
        const char* how = append ? "append" : "overwrite";
        QTest::addRow("%s disk full", how) << append << unsigned(fault::Write) << QStringLiteral("write");
        QTest::addRow("%s sync fails", how) << append << unsigned(fault::Sync) << QStringLiteral("sync");
    }
}

void TestDurableFile::cardSaveSyncs() {
    QFETCH(bool, append);
    QFETCH(unsigned, ops);
    QFETCH(QString, step);
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    const QByteArray old = numberedCard(1) + numberedCard(2);
    writeBytes(path, old);
    auto save = [&](quint32 n) {
        TArchivioSchede a(path, TSchedaCliente::Size);
        if (append)
            a.seekEnd();
        else
            a.seek(1);
        a.writeNext(numberedCard(n).constData());
        a.close();
    };
    {
        fault::Scope scope(dir.path(), ops);
        bool failed = false;
        try {
            save(3);
        } catch (const ArchiveError& e) {
            failed = QString::fromStdString(e.what()).startsWith(step + u' ' + path);
        }
        QVERIFY(failed);
        QVERIFY(fault::failures() >= 1);
    }
    // A change of a card the disk did not confirm may be there or not; a new card is not.
    if (ops == fault::Write || append) QCOMPARE(fileBytes(path), old);
    save(4);
    QCOMPARE(fileBytes(path), append ? old + numberedCard(4) : numberedCard(1) + numberedCard(4));
    // A failed sync of an append gives the lock back: another save of the same file goes through.
    if (append) {
        fault::Scope scope(dir.path(), fault::Sync, 1);
        save(5);
    }
}

void TestDurableFile::killedWhileSavingCards() {
    QTemporaryDir dir;
    const QString path = dir.filePath(kClientiFile);
    writeBytes(path, numberedCard(1));
    QRandomGenerator random(20261213);
    quint32 next = 1000;
    for (int round = 0; round < 50; ++round) {
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Saves new cards until killed, as the card windows do. (A change of a card spanning
            // pages can be cut at a page boundary by a kill: the kernel stops a write there.)
            ::close(ready[0]);
            quint32 n = static_cast<quint32>(round) * 1000000u;
            for (bool told = false;; told = true) {
                try {
                    TArchivioSchede a(path, TSchedaCliente::Size);
                    a.seekEnd();
                    a.writeNext(numberedCard(++n).constData());
                    a.close();
                } catch (...) {
                    ::_exit(1);
                }
                if (!told && ::write(ready[1], "r", 1) != 1) ::_exit(1);
            }
        }
        ::close(ready[1]);
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        ::close(ready[0]);
        ::usleep(random.bounded(0, 20000));
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Only whole cards; a trailing fragment is no card and the next append covers it.
        const QByteArray bytes = fileBytes(path);
        const qsizetype cards = bytes.size() / TSchedaCliente::Size;
        QVERIFY(cards >= 1);
        for (qsizetype i = 0; i < cards; ++i)
            QVERIFY2(wholeCard(bytes.mid(i * TSchedaCliente::Size, TSchedaCliente::Size)),
                     qPrintable(QStringLiteral("round %1, card %2").arg(round).arg(i + 1)));
        TArchivioSchede a(path, TSchedaCliente::Size);
        QCOMPARE(a.count(), qint64(cards));
        a.seekEnd();
        a.writeNext(numberedCard(++next).constData());
        a.close();
        const QByteArray after = fileBytes(path);
        QCOMPARE(after.size(), (cards + 1) * TSchedaCliente::Size);
        QCOMPARE(after.right(TSchedaCliente::Size), numberedCard(next));
    }
}

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durablefile.moc"
