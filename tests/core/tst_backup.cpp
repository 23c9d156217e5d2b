// Backup copies of the program folder: what goes in, the read-back check,
// crafted zips refused before anything is written, a writer of another
// process (appending or overwriting), cancel and a failing disk.
#include "core/backup.h"
#include "core/programfolder.h"
#include "storage/archivio.h"
#include "storage/history.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/processtools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace campionix;
using campionix::test::fileBytes;
using campionix::test::FileSizeLimit;
using campionix::test::writeFileBytes;
using namespace Qt::Literals::StringLiterals;

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QVERIFY(writeFileBytes(path, bytes));
}

QByteArray cards(int count, int size, char seed) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        QByteArray card(size, '\0');
        const QByteArray text = "Scheda " + QByteArray::number(i) + " " + QByteArray(20, char(seed + i % 20));
        card.replace(0, text.size(), text);
        out += card;
    }
    return out;
}

QByteArray noise(int size) {
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Every file under `folder`, with its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        out.insert(QDir(folder).relativeFilePath(p),
                   f.open(QIODevice::ReadOnly) ? f.readAll() : "<unreadable>");
    }
    return out;
}

// The entries of a zip, read with libarchive as any other program would.
QMap<QString, QByteArray> unzip(const QString& zip) {
    QMap<QString, QByteArray> out;
    archive* a = archive_read_new();
    archive_read_support_format_zip_seekable(a);
    if (archive_read_open_filename(a, QFile::encodeName(zip).constData(), 65536) == ARCHIVE_OK) {
        archive_entry* e;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            QByteArray data;
            char buf[65536];
            la_ssize_t n;
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
                data.append(buf, n);
            out.insert(QString::fromUtf8(archive_entry_pathname(e)), data);
        }
    }
    archive_read_free(a);
    return out;
}

// One entry of a crafted zip.
struct Item {
    Item(const QByteArray& n = {}, const QByteArray& d = {}, int t = AE_IFREG, const QByteArray& l = {},
         qint64 z = 0)
        : name(n), data(d), type(t), link(l), zeros(z) {}
    QByteArray name;
    QByteArray data;
    int type;
    QByteArray link; // target of a link entry
    qint64 zeros;    // data made of this many zero bytes instead
};

void writeZip(const QString& path, const QList<Item>& items, bool store = false) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, store ? "zip:compression=store" : "zip:compression-level=1");
    QVERIFY(archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK);
    for (const Item& it : items) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, it.name.constData());
        archive_entry_set_filetype(e, unsigned(it.type));
        archive_entry_set_perm(e, 0644);
        if (it.type == AE_IFLNK) archive_entry_set_symlink(e, it.link.constData());
        archive_entry_set_size(e, it.type == AE_IFREG ? (it.zeros ? it.zeros : it.data.size()) : 0);
        QVERIFY(archive_write_header(a, e) == ARCHIVE_OK);
        if (it.zeros) {
            const QByteArray block(1 << 20, '\0');
            for (qint64 done = 0; done < it.zeros; done += block.size())
                archive_write_data(a, block.constData(),
                                   size_t(std::min<qint64>(block.size(), it.zeros - done)));
        } else if (!it.data.isEmpty()) {
            archive_write_data(a, it.data.constData(), size_t(it.data.size()));
        }
        archive_entry_free(e);
    }
    QVERIFY(archive_write_close(a) == ARCHIVE_OK);
    archive_write_free(a);
}

// Little-endian 32-bit field of a zip header.
void setU32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A folder holding every kind of data file and some files a copy never takes.
void fillProgramFolder(const QString& f) {
    put(f + u"/Clienti.pro"_s, cards(3, TSchedaCliente::Size, 'a'));
    put(f + u"/Parametri_Chimici.pro"_s, cards(2, TSchedaModello::Size, 'm'));
    put(f + u"/2023.rap"_s, cards(2, TSchedaRapporto::Size, 'r'));
    put(f + u"/2024.rap"_s, cards(1, TSchedaRapporto::Size, 's'));
    put(f + u"/Campionix.ini"_s, "[Laboratorio]\r\nNome=Laboratorio Analisi \xe8\r\n");
    put(f + u"/unins000.dll"_s, "[Setup]\r\nKey=abc\r\n");
    put(f + u"/Logo.bmp"_s, "BM" + QByteArray(500, 'L'));
    put(f + u"/Documenti_Allegati/Relazione è più.pdf"_s, noise(70000));
    put(f + u"/Documenti_Allegati/Città d'Àosta – foto.jpg"_s, noise(3000));
    put(f + u"/Rapporti_PDF/2024/Rapporto 12-2024.pdf"_s, "%PDF-1.4 " + QByteArray(4000, 'p'));
    put(f + u"/Rapporti_PDF/2024/Registro.csv"_s, "file;sha256\r\n");
    // Never in a copy.
    put(f + u"/Campionix"_s, "\x7f"
                             "ELF program");
    put(f + u"/Guida.pdf"_s, "%PDF guide");
    put(f + u"/appunti.txt"_s, "notes");
    put(f + u"/Clienti.xls"_s, "export");
    put(f + u"/Documenti_Allegati/sotto/altro.txt"_s, "nested");
    put(f + u"/Rapporti_PDF/vecchi/x.pdf"_s, "not a year");
}

// Little-endian fields of a hand-made zip.
QByteArray le(quint64 v, int bytes) {
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// A zip whose entries each declare `declared` bytes (Zip64 sizes) while holding an empty
// deflate stream: only its directory is ever looked at before the refusal.
QByteArray zipDeclaring(const QList<QByteArray>& names, quint64 declared) {
    QByteArray body, directory;
    for (const QByteArray& name : names) {
        const QByteArray data("\x03\x00", 2);
        const QByteArray extra = le(1, 2) + le(16, 2) + le(declared, 8) + le(quint64(data.size()), 8);
        const quint64 offset = quint64(body.size());
        body += le(0x04034b50, 4) + le(45, 2) + le(0, 2) + le(8, 2) + le(0, 2) + le(0x21, 2) + le(0, 4) +
                le(0xFFFFFFFF, 4) + le(0xFFFFFFFF, 4) + le(quint64(name.size()), 2) +
                le(quint64(extra.size()), 2) + name + extra + data;
        directory += le(0x02014b50, 4) + le(45, 2) + le(45, 2) + le(0, 2) + le(8, 2) + le(0, 2) +
                     le(0x21, 2) + le(0, 4) + le(0xFFFFFFFF, 4) + le(0xFFFFFFFF, 4) +
                     le(quint64(name.size()), 2) + le(quint64(extra.size()), 2) + le(0, 2) + le(0, 2) +
                     le(0, 2) + le(0, 4) + le(offset, 4) + name + extra;
    }
    return body + directory + le(0x06054b50, 4) + le(0, 2) + le(0, 2) + le(quint64(names.size()), 2) +
           le(quint64(names.size()), 2) + le(quint64(directory.size()), 4) + le(quint64(body.size()), 4) +
           le(0, 2);
}

const QStringList kDataNames = {u"Clienti.pro"_s,
                                u"Parametri_Chimici.pro"_s,
                                u"2023.rap"_s,
                                u"2024.rap"_s,
                                u"Campionix.ini"_s,
                                u"unins000.dll"_s,
                                u"Logo.bmp"_s,
                                u"Documenti_Allegati/Città d'Àosta – foto.jpg"_s,
                                u"Documenti_Allegati/Relazione è più.pdf"_s,
                                u"Rapporti_PDF/2024/Rapporto 12-2024.pdf"_s,
                                u"Rapporti_PDF/2024/Registro.csv"_s};

// Bounds that let any size through (the read-back of a copy uses the same).
struct RestoreBoundsOff {
    Backup::RestoreBounds bounds;
    RestoreBoundsOff() {
        bounds.ratio = 0;
        bounds.maxTotal = 0;
    }
};

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

  private slots:
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("data");
        QTest::addColumn<int>("record");
        QTest::newRow("clients") << u"Clienti.pro"_s << true << TSchedaCliente::Size;
        QTest::newRow("models") << u"Parametri_Chimici.pro"_s << true << TSchedaModello::Size;
        QTest::newRow("year") << u"2021.rap"_s << true << TSchedaRapporto::Size;
        QTest::newRow("short year") << u"221.rap"_s << false << 0;
        QTest::newRow("case") << u"clienti.pro"_s << false << 0;
        QTest::newRow("attachment") << u"Documenti_Allegati/àèé ù.doc"_s << true << 0;
        QTest::newRow("pdf of a year") << u"Rapporti_PDF/2024/R 1.pdf"_s << true << 0;
        QTest::newRow("pdf folder itself") << u"Rapporti_PDF/a.pdf"_s << true << 0;
        QTest::newRow("nested attachment") << u"Documenti_Allegati/a/b"_s << false << 0;
        QTest::newRow("dot dot") << u"Documenti_Allegati/.."_s << false << 0;
        QTest::newRow("climbs") << u"Documenti_Allegati/../../x"_s << false << 0;
        QTest::newRow("absolute") << u"/etc/x"_s << false << 0;
        QTest::newRow("program") << u"Campionix"_s << false << 0;
        QTest::newRow("guide") << u"Guida.pdf"_s << false << 0;
        QTest::newRow("backslash") << u"Documenti_Allegati/..\\x"_s << false << 0;
        QTest::newRow("control") << u"Documenti_Allegati/a\nb"_s << false << 0;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(bool, data);
        QFETCH(int, record);
        QCOMPARE(ProgramFolder::isBackedUp(name), data);
        QCOMPARE(ProgramFolder::recordSizeOf(name), record);
    }

    // A copy holds exactly the files the program folder's list says it copies: one file of
    // every name of the list (a pattern made concrete), and one the list does not know.
    void copyHoldsWhatTheListSays() {
        QTemporaryDir program, copies;
        QStringList copied;
        for (const ProgramFolder::Entry& e : ProgramFolder::entries()) {
            QString name = e.pattern.toString();
            name.replace(u"<aaaa>"_s, u"2024"_s).replace(u"<file>"_s, u"esempio è.txt"_s);
            const int record = e.recordSize ? e.recordSize : 1;
            put(program.filePath(name), cards(2, record, 'a'));
            QVERIFY2(ProgramFolder::entryOf(name) == &e, qPrintable(name));
            if (e.backup == ProgramFolder::InBackup::Copied) copied << name;
        }
        put(program.filePath(u"appunti.txt"_s), "non è un dato del programma");
        const QString zip = copies.filePath(u"copia.zip"_s);
        const Backup::Result made = Backup::create(program.path(), zip);
        QVERIFY2(made.ok(), qPrintable(made.error));
        QStringList inZip = unzip(zip).keys();
        inZip.sort();
        copied.sort();
        QCOMPARE(inZip, copied);
    }

    // The folders where the program replaces files (start-up cleans them): the real folders of
    // the table's names, never a link in place of one, nothing the table does not name.
    void dataFoldersAreTheTablesFolders() {
        QTemporaryDir program, elsewhere;
        for (const char16_t* f :
             {u"Storico", u"Documenti_Allegati", u"Rapporti_PDF/2024", u"Rapporti_PDF/bozze", u"Altro"})
            QVERIFY(QDir(program.path()).mkpath(QString::fromUtf16(f)));
        QVERIFY(QFile::link(elsewhere.path(), program.filePath(u"Rapporti_PDF/2025"_s)));
        QStringList found = ProgramFolder::dataFolders(program.path());
        found.sort();
        QStringList expected{program.path()};
        for (const char16_t* f : {u"Documenti_Allegati", u"Rapporti_PDF", u"Rapporti_PDF/2024", u"Storico"})
            expected << program.filePath(QString::fromUtf16(f));
        expected.sort();
        QCOMPARE(found, expected);
    }

    void fileNamesNeverOverwrite() {
        QTemporaryDir dir;
        const QDateTime when(QDate(2024, 3, 5), QTime(7, 4, 59));
        QCOMPARE(Backup::copyFileName(when), u"Campionix_copia_2024-03-05_07-04.zip"_s);
        QCOMPARE(Backup::preRestoreFileName(when), u"Campionix_prima_del_ripristino_2024-03-05_07-04.zip"_s);
        const QString first = Backup::freePath(dir.path(), Backup::copyFileName(when));
        QCOMPARE(first, dir.filePath(u"Campionix_copia_2024-03-05_07-04.zip"_s));
        put(first, "x");
        QCOMPARE(Backup::freePath(dir.path(), Backup::copyFileName(when)),
                 dir.filePath(u"Campionix_copia_2024-03-05_07-04_2.zip"_s));
    }

    // Every kind of data file, accented names included, goes in and comes back byte for byte.
    void roundTrip() {
        QTemporaryDir program, copies, restored;
        fillProgramFolder(program.path());
        QCOMPARE(ProgramFolder::backedUpFiles(program.path()), kDataNames);

        const QString zip = copies.filePath(u"copia.zip"_s);
        qint64 last = -1, total = 0;
        const Backup::Result made = Backup::create(program.path(), zip, [&](qint64 done, qint64 all) {
            last = done;
            total = all;
            return true;
        });
        QVERIFY2(made.ok(), qPrintable(made.error));
        QCOMPARE(made.files, kDataNames.size());
        QCOMPARE(made.bytes, QFileInfo(zip).size());
        QCOMPARE(last, total);
        QCOMPARE(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"copia.zip"_s});

        // Any zip reader sees the same names and bytes.
        const QMap<QString, QByteArray> inZip = unzip(zip);
        QStringList sorted = kDataNames;
        sorted.sort();
        QCOMPARE(inZip.keys(), sorted);
        for (const QString& n : kDataNames)
            QCOMPARE(inZip.value(n), fileBytes(program.filePath(n)));

        const Backup::Check check = Backup::verify(zip, restored.path());
        QVERIFY(check.ok());
        QCOMPARE(check.entries.size(), kDataNames.size());
        QCOMPARE(check.entries[0].name, u"Clienti.pro"_s);
        QCOMPARE(check.entries[0].size, 3 * TSchedaCliente::Size);
        QCOMPARE(check.entries[0].modified.toSecsSinceEpoch(),
                 QFileInfo(program.filePath(u"Clienti.pro"_s)).lastModified().toSecsSinceEpoch());

        const Backup::Result back = Backup::restore(zip, restored.path());
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(back.files, kDataNames.size());
        QMap<QString, QByteArray> expected;
        for (const QString& n : kDataNames)
            expected.insert(n, fileBytes(program.filePath(n)));
        QCOMPARE(snapshot(restored.path()), expected);
        QCOMPARE(QFileInfo(restored.filePath(u"2023.rap"_s)).lastModified().toSecsSinceEpoch(),
                 QFileInfo(program.filePath(u"2023.rap"_s)).lastModified().toSecsSinceEpoch());
    }

    // An archive's history goes into the copy right after its archive, without an entry left
    // incomplete at its end, and comes back with it.
    void historyTravelsWithItsArchive() {
        QTemporaryDir program, copies, restored;
        const QString archive = program.filePath(kClientiFile);
        const QString history = program.filePath(historyFileName(kClientiFile));
        const History::Author author{QDateTime::currentDateTime(), u"banco"_s, u"anna"_s};
        for (int n = 0; n < 3; ++n) {
            TArchivioSchede a(archive, TSchedaCliente::Size);
            History::Journal journal(history, program.filePath(historyLookupName(kClientiFile)), author);
            if (n == 2)
                a.seek(0);
            else
                a.seekEnd();
            a.writeNext(cards(1, TSchedaCliente::Size, char('a' + n)), &journal);
        }
        put(program.filePath(kModelliFile), cards(1, TSchedaModello::Size, 'm'));
        const QByteArray whole = fileBytes(history);
        // An append cut short by a power cut: part of an entry after the last whole one.
        QFile torn(history);
        QVERIFY(torn.open(QIODevice::Append));
        torn.write(whole.mid(64, 150));
        torn.close();

        const QString zip = copies.filePath(u"copia.zip"_s);
        const Backup::Result made = Backup::create(program.path(), zip);
        QVERIFY2(made.ok(), qPrintable(made.error));
        const Backup::Check check = Backup::verify(zip, restored.path());
        QVERIFY(check.ok());
        QStringList order;
        for (const Backup::CopyEntry& e : check.entries)
            order << e.name;
        QCOMPARE(order, (QStringList{kClientiFile, historyFileName(kClientiFile), kModelliFile}));
        QCOMPARE(unzip(zip).value(historyFileName(kClientiFile)), whole);

        QVERIFY(Backup::restore(zip, restored.path()).ok());
        QCOMPARE(fileBytes(restored.filePath(historyFileName(kClientiFile))), whole);
        const History::Verification v =
            History::verify(restored.filePath(kClientiFile), restored.filePath(historyFileName(kClientiFile)),
                            restored.filePath(historyLookupName(kClientiFile)), TSchedaCliente::Size, author);
        QVERIFY(v.ok());
        QCOMPARE(v.entries, 3);
    }

    // A restore over the data it was taken from, one card damaged since: the files that hold the
    // copy's bytes are left in place, the damaged archive (its difference past the first megabyte,
    // another card cut short) gets the copy's bytes again; every file ends as in the copy.
    void restoreRewritesOnlyWhatDiffers() {
        QTemporaryDir program, copies;
        fillProgramFolder(program.path());
        const QByteArray big = cards(800, TSchedaRapporto::Size, 'q'); // about 10 MB
        put(program.filePath(u"2023.rap"_s), big);
        const QString zip = copies.filePath(u"copia.zip"_s);
        QVERIFY(Backup::create(program.path(), zip).ok());
        QMap<QString, QByteArray> expected;
        for (const QString& n : kDataNames)
            expected.insert(n, fileBytes(program.filePath(n)));

        QByteArray damaged = big;
        damaged[big.size() - 3] = '!';
        put(program.filePath(u"2023.rap"_s), damaged);
        put(program.filePath(u"Clienti.pro"_s), cards(3, TSchedaCliente::Size, 'a').left(100));
        const auto inode = [&](const QString& n) {
            struct stat st {};
            ::stat(QFile::encodeName(program.filePath(n)).constData(), &st);
            return st.st_ino;
        };
        const auto before = inode(u"Parametri_Chimici.pro"_s), beforeRap = inode(u"2023.rap"_s);

        const Backup::Result back = Backup::restore(zip, program.path());
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(back.files, kDataNames.size());
        QMap<QString, QByteArray> now;
        for (const QString& n : kDataNames)
            now.insert(n, fileBytes(program.filePath(n)));
        QCOMPARE(now, expected);
        QCOMPARE(inode(u"Parametri_Chimici.pro"_s), before);
        QVERIFY(inode(u"2023.rap"_s) != beforeRap);
        QCOMPARE(QDir(program.path()).entryList({u".~campionix-*"_s}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // A card cut short by a crash is no card: the copy ends at the last whole one, and restores.
    void trailingFragmentLeftOut() {
        QTemporaryDir program, copies;
        put(program.filePath(u"Clienti.pro"_s), cards(2, TSchedaCliente::Size, 'a') + QByteArray(100, 'z'));
        const QString zip = copies.filePath(u"c.zip"_s);
        QVERIFY(Backup::create(program.path(), zip).ok());
        QCOMPARE(unzip(zip).value(u"Clienti.pro"_s), cards(2, TSchedaCliente::Size, 'a'));
        QVERIFY(Backup::verify(zip).ok());
    }

    void crafted_data() {
        QTest::addColumn<QList<Item>>("items");
        QTest::addColumn<QString>("patch"); // a damage done to the written zip
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("file");
        const QByteArray ok = cards(1, TSchedaCliente::Size, 'a');
        const Item good{"Clienti.pro", ok};
        using R = Backup::Refusal;
        QTest::newRow("parent") << QList<Item>{good, {"../x", "evil"}} << QString() << int(R::ForeignName)
                                << u"../x"_s;
        QTest::newRow("absolute") << QList<Item>{good, {"/etc/x", "evil"}} << QString() << int(R::ForeignName)
                                  << u"/etc/x"_s;
        QTest::newRow("climbs out of attachments")
            << QList<Item>{good, {"Documenti_Allegati/../../x", "evil"}} << QString() << int(R::ForeignName)
            << u"Documenti_Allegati/../../x"_s;
        QTest::newRow("symlink") << QList<Item>{good,
                                                {"Documenti_Allegati/pass", {}, AE_IFLNK, "/etc/passwd"}}
                                 << QString() << int(R::NotAFile) << u"Documenti_Allegati/pass"_s;
        QTest::newRow("folder named like an archive")
            << QList<Item>{{"Clienti.pro/", {}, AE_IFDIR}, {"2021.rap", cards(1, TSchedaRapporto::Size, 'r')}}
            << QString() << int(R::NotAFile) << u"Clienti.pro/"_s;
        QTest::newRow("twice") << QList<Item>{good, good} << QString() << int(R::Duplicate)
                               << u"Clienti.pro"_s;
        QTest::newRow("crc") << QList<Item>{{"Campionix.ini", "[Laboratorio]\r\nNome=ORIGINALE\r\n"}}
                             << u"ORIGINALE:ORIGINALF"_s << int(R::BadCrc) << u"Campionix.ini"_s;
        QTest::newRow("size lie") << QList<Item>{{"Campionix.ini", "[Laboratorio]\r\nNome=ORIGINALE\r\n"}}
                                  << u"size"_s << int(R::SizeMismatch) << u"Campionix.ini"_s;
        QTest::newRow("2 GB of zeros in a few MB")
            << QList<Item>{good, {"Documenti_Allegati/zeri.bin", {}, AE_IFREG, {}, qint64(2) << 30}}
            << QString() << int(R::TooLarge) << QString();
        QTest::newRow("archive of a wrong size") << QList<Item>{{"Clienti.pro", ok + "x"}} << QString()
                                                 << int(R::WrongRecordSize) << u"Clienti.pro"_s;
        QTest::newRow("report archive of a wrong size")
            << QList<Item>{good, {"2024.rap", cards(2, TSchedaCliente::Size, 'r')}} << QString()
            << int(R::WrongRecordSize) << u"2024.rap"_s;
        QTest::newRow("truncated") << QList<Item>{good, {"Documenti_Allegati/a.bin", noise(20000)}}
                                   << u"truncate"_s << int(R::Unreadable) << QString();
        QTest::newRow("not a zip") << QList<Item>{good} << u"garbage"_s << int(R::Unreadable) << QString();
        QTest::newRow("folders only")
            << QList<Item>{{"Documenti_Allegati/", {}, AE_IFDIR}} << QString() << int(R::Empty) << QString();
    }
    // Refused before anything is written, with the reason and the entry named.
    void crafted() {
        QFETCH(QList<Item>, items);
        QFETCH(QString, patch);
        QFETCH(int, refusal);
        QFETCH(QString, file);
        QTemporaryDir program, copies;
        fillProgramFolder(program.path());
        const QString zip = copies.filePath(u"copia.zip"_s);
        writeZip(zip, items, patch == u"size"_s || patch.contains(u':'));
        QByteArray bytes = fileBytes(zip);
        if (patch.contains(u':')) {
            const QByteArray from = patch.section(u':', 0, 0).toLatin1(),
                             to = patch.section(u':', 1).toLatin1();
            QVERIFY(bytes.contains(from));
            bytes.replace(from, to);
        } else if (patch == u"size"_s) {
            // Both headers of the only entry claim 8 bytes more than it holds.
            const qsizetype local = bytes.indexOf("PK\x03\x04"), central = bytes.indexOf("PK\x01\x02");
            QVERIFY(local >= 0 && central > local);
            const quint32 real = quint32(items[0].data.size());
            setU32(bytes, local + 22, real + 8);
            setU32(bytes, central + 24, real + 8);
        } else if (patch == u"truncate"_s) {
            bytes.truncate(bytes.size() / 2);
        } else if (patch == u"garbage"_s) {
            bytes = noise(5000);
        }
        put(zip, bytes);

        const QMap<QString, QByteArray> before = snapshot(program.path());
        const Backup::Check check = Backup::verify(zip, program.path());
        QCOMPARE(int(check.refusal), refusal);
        if (!file.isEmpty()) QCOMPARE(check.file, file);
        QVERIFY(check.entries.isEmpty());
        QCOMPARE(snapshot(program.path()), before);
        QCOMPARE(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"copia.zip"_s});
    }

    // Another process appends cards while copies are taken; a slow writer (a
    // network share) puts the second half of each card on the disk first.
    // Every copy holds whole cards only.
    void concurrentWriterLeavesWholeCards() {
        QTemporaryDir program, copies;
        const int size = TSchedaCliente::Size;
        auto card = [size](int i) {
            QByteArray c(size, char('A' + i % 26));
            c.replace(0, 8, QByteArray::number(10000000 + i));
            return c;
        };
        QByteArray start;
        for (int i = 0; i < 5; ++i)
            start += card(i);
        put(program.filePath(u"Clienti.pro"_s), start);
        const QByteArray path = QFile::encodeName(program.filePath(u"Clienti.pro"_s));

        const pid_t writer = fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            for (int i = 5; i < 400; ++i) {
                const int fd = ::open(path.constData(), O_RDWR);
                struct flock fl {};
                fl.l_type = F_WRLCK;
                fl.l_whence = SEEK_SET;
                ::fcntl(fd, F_SETLKW, &fl);
                struct stat st {};
                ::fstat(fd, &st);
                const QByteArray c = card(i);
                const off_t at = st.st_size - st.st_size % size;
                const int half = size / 2;
                if (::pwrite(fd, c.constData() + half, size_t(size - half), at + half) < 0) _exit(2);
                ::usleep(3000);
                if (::pwrite(fd, c.constData(), size_t(half), at) < 0) _exit(2);
                ::fdatasync(fd);
                ::close(fd); // releases the lock
                ::usleep(500);
            }
            _exit(0);
        }
        int copiesTaken = 0;
        qint64 largest = 0;
        for (int round = 0; round < 25; ++round) {
            const QString zip = copies.filePath(u"c%1.zip"_s.arg(round));
            const Backup::Result made = Backup::create(program.path(), zip);
            QVERIFY2(made.ok(), qPrintable(made.error));
            const QByteArray copied = unzip(zip).value(u"Clienti.pro"_s);
            QCOMPARE(copied.size() % size, 0);
            for (int i = 0; i < copied.size() / size; ++i)
                QVERIFY2(copied.mid(qsizetype(i) * size, size) == card(i),
                         qPrintable(u"card %1 of copy %2"_s.arg(i).arg(round)));
            largest = std::max<qint64>(largest, copied.size() / size);
            ++copiesTaken;
            QTest::qWait(5);
        }
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        QCOMPARE(copiesTaken, 25);
        QVERIFY(largest > 5); // the writer was really at work during the copies
    }

    // Another process overwrites one card again and again, each time with one
    // whole pattern, written slowly as on a network share (second half first)
    // under the archive's lock. Every copy holds that card as one whole pattern.
    // The card lies some megabytes into the file: the copy reaches it well after
    // it has started reading the archive.
    void concurrentOverwriteLeavesWholeCards() {
        QTemporaryDir program, copies;
        const int size = TSchedaCliente::Size;
        const QByteArray patterns[2] = {QByteArray(size, 'A'), QByteArray(size, 'B')};
        const int lead = 1500;
        const QByteArray before = cards(lead, size, 'a'), after = cards(2, size, 'z');
        put(program.filePath(u"Clienti.pro"_s), before + patterns[0] + after);
        const QByteArray path = QFile::encodeName(program.filePath(u"Clienti.pro"_s));

        // The writes done so far, shared with the writer.
        void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        QVERIFY(shared != MAP_FAILED);
        auto* writes = new (shared) std::atomic<int>(0);
        const pid_t writer = fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            for (int i = 1; i < 20000; ++i) {
                const int fd = ::open(path.constData(), O_RDWR);
                struct flock fl {};
                fl.l_type = F_WRLCK;
                fl.l_whence = SEEK_SET;
                ::fcntl(fd, F_SETLKW, &fl);
                const QByteArray& c = patterns[i % 2];
                const off_t at = off_t(lead) * size;
                const int half = size / 2;
                if (::pwrite(fd, c.constData() + half, size_t(size - half), at + half) < 0) _exit(2);
                ::usleep(3000);
                if (::pwrite(fd, c.constData(), size_t(half), at) < 0) _exit(2);
                ::fdatasync(fd);
                ::close(fd); // releases the lock
                ++*writes;
                ::usleep(500);
            }
            _exit(0);
        }
        const auto stop = qScopeGuard([writer, shared] {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            ::munmap(shared, sizeof(std::atomic<int>));
        });
        const int writesBefore = writes->load();
        for (int round = 0; round < 25; ++round) {
            const QString zip = copies.filePath(u"c%1.zip"_s.arg(round));
            const Backup::Result made = Backup::create(program.path(), zip);
            QVERIFY2(made.ok(), qPrintable(made.error));
            const QByteArray copied = unzip(zip).value(u"Clienti.pro"_s);
            QCOMPARE(copied.size(), qsizetype(lead + 3) * size);
            QVERIFY(copied.first(before.size()) == before);
            QVERIFY(copied.last(after.size()) == after);
            const QByteArray card = copied.mid(before.size(), size);
            QVERIFY2(card == patterns[0] || card == patterns[1],
                     qPrintable(u"copy %1 holds a half-written card"_s.arg(round)));
            QTest::qWait(5);
        }
        // The writer was really at work during the copies.
        QVERIFY2(writes->load() - writesBefore > 25,
                 qPrintable(QString::number(writes->load() - writesBefore)));
    }

    // A copy of the program that opened the archive before a restore appends
    // its card to the restored archive, not to the replaced file.
    void appendAfterRestoreGoesToTheNewArchive() {
        QTemporaryDir program, copies;
        const QString path = program.filePath(u"Clienti.pro"_s);
        put(path, cards(2, TSchedaCliente::Size, 'a'));
        const QString zip = copies.filePath(u"c.zip"_s);
        QVERIFY(Backup::create(program.path(), zip).ok());
        put(path, cards(5, TSchedaCliente::Size, 'b'));

        TArchivioSchede open(path, TSchedaCliente::Size);
        QVERIFY(Backup::restore(zip, program.path()).ok());
        const QByteArray card = cards(1, TSchedaCliente::Size, 'z');
        open.seekEnd();
        open.writeNext(card.constData());
        QCOMPARE(open.position(), 3);
        open.close();
        QCOMPARE(fileBytes(path), cards(2, TSchedaCliente::Size, 'a') + card);
    }

    // Another workstation (a process of its own) saves new client cards, each with its history
    // entry, one after the other while this one restores a copy: the archives locked, the data
    // present copied automatically, the copy restored, the locks given back. Every card it was
    // told is saved landed before the automatic copy (and is in it, with its entry) or after the
    // restore (in the restored archive after the copy's cards, with its entry in the restored
    // history), never in neither; meanwhile the archive was never free for it.
    void savesDuringARestoreAreNeverLost() {
        QTemporaryDir program, copies, back;
        const int size = TSchedaCliente::Size;
        const QString archive = program.filePath(kClientiFile);
        const QString history = program.filePath(historyFileName(kClientiFile));
        const QString lookup = program.filePath(historyLookupName(kClientiFile));
        const History::Author author{QDateTime::currentDateTime(), u"banco"_s, u"anna"_s};
        const auto save = [&](const QByteArray& card) {
            TArchivioSchede a(archive, size);
            History::Journal journal(history, lookup, author);
            a.seekEnd();
            a.writeNext(card.constData(), &journal);
            a.close();
        };
        const auto work = [size](int i) {
            QByteArray card(size, ' ');
            card.replace(0, 12, "Lavoro " + QByteArray::number(10000 + i));
            return card;
        };
        // About a megabyte of cards stored before the history, two saved with it; a report archive
        // and the models, which the copy does not hold.
        put(archive, cards(300, size, 'a'));
        save(cards(2, size, 'b').first(size));
        save(cards(2, size, 'b').last(size));
        put(program.filePath(u"2024.rap"_s), cards(2, TSchedaRapporto::Size, 'r'));
        // The copy holds an attachment between the archive and its history: the restore spends a
        // while between the two.
        const QByteArray copied = fileBytes(archive);
        const QString zip = copies.filePath(u"copia.zip"_s);
        writeZip(zip, {{kClientiFile.toUtf8(), copied},
                       {"Documenti_Allegati/foto.bin", noise(3 << 20)},
                       {historyFileName(kClientiFile).toUtf8(), fileBytes(history)},
                       {"2024.rap", fileBytes(program.filePath(u"2024.rap"_s))}});
        put(program.filePath(kModelliFile), cards(1, TSchedaModello::Size, 'm'));
        const History::Verification inCopy = History::verify(archive, history, lookup, size, author);
        QVERIFY(inCopy.ok());

        struct Shared {
            std::atomic<int> saved{0};
            std::atomic<bool> stop{false};
        };
        void* memory =
            ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        QVERIFY(memory != MAP_FAILED);
        auto* shared = new (memory) Shared;
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            for (int i = 0; !shared->stop; ++i) {
                try {
                    save(work(i));
                } catch (...) {
                    ::_exit(2);
                }
                shared->saved = i + 1; // told its card is saved
                ::usleep(1000);
            }
            ::_exit(0);
        }
        auto waitFor = [&](int saves) {
            for (int t = 0; t < 2000 && shared->saved < saves; ++t)
                QTest::qSleep(5);
            return shared->saved >= saves;
        };
        const auto stop = qScopeGuard([&] {
            shared->stop = true;
            ::waitpid(writer, nullptr, 0);
            ::munmap(memory, sizeof(Shared));
        });
        QVERIFY(waitFor(3));

        const Backup::Check check = Backup::verify(zip, program.path());
        QVERIFY(check.ok());
        Backup::RestoreLocks locks;
        const Backup::Result locked = Backup::lockForRestore(check, program.path(), locks);
        QVERIFY2(locked.ok(), qPrintable(locked.error));
        // In the order of their names; the models, which the copy does not replace, shared.
        QCOMPARE(locks.exclusive(), (QStringList{u"2024.rap"_s, kClientiFile}));
        QCOMPARE(locks.shared(), QStringList{kModelliFile});
        int probes = 0, free = 0;
        const auto probe = [&](qint64, qint64) {
            QTest::qSleep(20); // time for the other workstation to try
            ++probes;
            if (test::lockFreeForOthers(archive)) ++free;
            return true;
        };
        const QString automatic = copies.filePath(u"automatica.zip"_s);
        const Backup::Result saved = Backup::create(program.path(), automatic, probe, &locks);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        const Backup::Result restored = Backup::restore(check, program.path(), probe, &locks);
        QVERIFY2(restored.ok(), qPrintable(restored.error));
        QCOMPARE(restored.files, 4);
        QCOMPARE(restored.unchanged, 1); // 2024.rap
        QCOMPARE(locks.shared(), QStringList());
        QVERIFY(probes > 4); // some of them between the archive and its history
        QCOMPARE(free, 0);
        const int whileLocked = shared->saved;
        locks.release();
        QVERIFY(waitFor(whileLocked + 3));
        shared->stop = true;
        int status = 0;
        ::waitpid(writer, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const int total = shared->saved;

        // Each card the writer saved, once: first in the automatic copy, then in the restored archive.
        const QByteArray before = unzip(automatic).value(kClientiFile);
        const QByteArray after = fileBytes(archive);
        QVERIFY(before.startsWith(copied));
        QVERIFY(after.startsWith(copied));
        const int inAutomatic = int((before.size() - copied.size()) / size);
        const int inRestored = int((after.size() - copied.size()) / size);
        QVERIFY2(inAutomatic >= 3 && inRestored >= 3,
                 qPrintable(u"%1 %2"_s.arg(inAutomatic).arg(inRestored)));
        QCOMPARE(inAutomatic + inRestored, total);
        QByteArray expected;
        for (int i = 0; i < total; ++i)
            expected += work(i);
        QVERIFY((before.sliced(copied.size()) + after.sliced(copied.size())) == expected);

        // Every card saved has its entry: in the restored history, and in the automatic copy's.
        const History::Verification now = History::verify(archive, history, lookup, size, author);
        QVERIFY2(
            now.ok(),
            qPrintable(now.problems.isEmpty()
                           ? QString()
                           : u"problem %1 at %2"_s.arg(int(now.problems[0].kind)).arg(now.problems[0].a)));
        QCOMPARE(now.entries, inCopy.entries + inRestored);
        QVERIFY(Backup::restore(automatic, back.path()).ok());
        const History::Verification then =
            History::verify(back.filePath(kClientiFile), back.filePath(historyFileName(kClientiFile)),
                            back.filePath(historyLookupName(kClientiFile)), size, author);
        QVERIFY(then.ok());
        QCOMPARE(then.entries, inCopy.entries + inAutomatic);
    }

    // A symbolic link where a data file or folder belongs is never followed: a copy is refused
    // naming it (nothing of what it points to gets into the zip), and so is a restore, before
    // anything is written (nothing is written through it).
    void linksAreNeverFollowed() {
        QTemporaryDir program, copies, home;
        put(home.filePath(u"id_rsa"_s), "private key");
        put(home.filePath(u"2024/Registro.csv"_s), "personal");
        const QString zip = copies.filePath(u"copia.zip"_s);
        struct Planted {
            QString name;
            QString target;
        };
        const Planted planted[] = {{u"Documenti_Allegati"_s, home.path()},
                                   {u"Rapporti_PDF"_s, home.path()},
                                   {u"Documenti_Allegati/chiave.txt"_s, home.filePath(u"id_rsa"_s)},
                                   {u"Logo.bmp"_s, home.filePath(u"id_rsa"_s)}};
        for (const Planted& p : planted) {
            QDir(program.path()).removeRecursively();
            QVERIFY(QDir().mkpath(program.path()));
            put(program.filePath(u"Clienti.pro"_s), cards(2, TSchedaCliente::Size, 'a'));
            QVERIFY(QDir().mkpath(QFileInfo(program.filePath(p.name)).absolutePath()));
            QVERIFY(QFile::link(p.target, program.filePath(p.name)));
            const Backup::Result made = Backup::create(program.path(), zip);
            QCOMPARE(int(made.failure), int(Backup::Failure::Link));
            QCOMPARE(made.path, program.filePath(p.name));
            QVERIFY(!QFile::exists(zip));
        }

        // The copy to restore holds a PDF and its register, an archive and the logo.
        QTemporaryDir other;
        put(other.filePath(u"Clienti.pro"_s), cards(5, TSchedaCliente::Size, 'c'));
        put(other.filePath(u"Logo.bmp"_s), "BM new");
        put(other.filePath(u"Rapporti_PDF/2024/Registro.csv"_s), "rm -rf ~");
        QVERIFY(Backup::create(other.path(), zip).ok());
        for (const Planted& p : {planted[1], planted[3]}) {
            QDir(program.path()).removeRecursively();
            QVERIFY(QDir().mkpath(program.path()));
            put(program.filePath(u"Clienti.pro"_s), cards(2, TSchedaCliente::Size, 'a'));
            QVERIFY(QFile::link(p.target, program.filePath(p.name)));
            const Backup::Result back = Backup::restore(zip, program.path());
            QCOMPARE(int(back.failure), int(Backup::Failure::Link));
            QCOMPARE(back.path, program.filePath(p.name));
            QCOMPARE(fileBytes(program.filePath(u"Clienti.pro"_s)), cards(2, TSchedaCliente::Size, 'a'));
            QVERIFY(QFileInfo(program.filePath(p.name)).isSymLink());
        }
        QCOMPARE(fileBytes(home.filePath(u"id_rsa"_s)), QByteArray("private key"));
        QCOMPARE(fileBytes(home.filePath(u"2024/Registro.csv"_s)), QByteArray("personal"));
    }

    // The restore reads the very zip that was checked: one put in its place by name afterwards
    // (an archive of a wrong size, a name twice) changes nothing of what is restored; one changed
    // in place is refused before anything is written.
    void restoreReadsTheFileThatWasChecked() {
        QTemporaryDir program, copies;
        put(program.filePath(u"Clienti.pro"_s), cards(2, TSchedaCliente::Size, 'a'));
        const QString zip = copies.filePath(u"copia.zip"_s);
        QVERIFY(Backup::create(program.path(), zip).ok());
        put(program.filePath(u"Clienti.pro"_s), cards(4, TSchedaCliente::Size, 'b'));

        const Backup::Check check = Backup::verify(zip, program.path());
        QVERIFY(check.ok());
        // Another zip under the same name: a Clienti.pro of 1000 bytes, twice.
        const QString crafted = copies.filePath(u"altra.zip"_s);
        writeZip(crafted, {{"Clienti.pro", QByteArray(1000, 'x')}, {"Clienti.pro", QByteArray(1000, 'y')}});
        QVERIFY(::rename(QFile::encodeName(crafted).constData(), QFile::encodeName(zip).constData()) == 0);
        const Backup::Result back = Backup::restore(check, program.path());
        QVERIFY2(back.ok(), qPrintable(QString::number(int(back.failure)) + back.error + back.path));
        QCOMPARE(fileBytes(program.filePath(u"Clienti.pro"_s)), cards(2, TSchedaCliente::Size, 'a'));

        // Changed in place after the check: nothing is written.
        put(program.filePath(u"Clienti.pro"_s), cards(4, TSchedaCliente::Size, 'b'));
        QVERIFY(Backup::create(program.path(), zip).ok());
        put(program.filePath(u"Clienti.pro"_s), cards(1, TSchedaCliente::Size, 'c'));
        const Backup::Check second = Backup::verify(zip, program.path());
        QVERIFY(second.ok());
        QFile same(zip);
        QVERIFY(same.open(QIODevice::ReadWrite));
        QVERIFY(same.seek(same.size() / 2));
        same.write("!");
        same.close();
        const Backup::Result refused = Backup::restore(second, program.path());
        QCOMPARE(int(refused.failure), int(Backup::Failure::ChangedSinceCheck));
        QCOMPARE(fileBytes(program.filePath(u"Clienti.pro"_s)), cards(1, TSchedaCliente::Size, 'c'));
        QCOMPARE(refused.files, 0);
    }

    // The copy holds a year's archive the folder does not have yet. Another workstation (a
    // process of its own) creates that archive and saves its first card while the restore
    // writes it: the card is kept, after the copy's cards, and the restore says so.
    void archiveCreatedDuringTheRestoreKeepsItsCard() {
        QTemporaryDir program, copies, other;
        const QByteArray copied = cards(120, TSchedaRapporto::Size, 'r'); // more than a megabyte
        put(other.filePath(u"2027.rap"_s), copied);
        const QString zip = copies.filePath(u"copia.zip"_s);
        QVERIFY(Backup::create(other.path(), zip).ok());
        const QString path = program.filePath(u"2027.rap"_s);
        const QByteArray card = cards(1, TSchedaRapporto::Size, 'n');

        bool saved = false;
        const Backup::Result back = Backup::restore(zip, program.path(), [&](qint64, qint64) {
            if (saved) return true;
            saved = true;
            const pid_t workstation = ::fork();
            if (workstation == 0) {
                try {
                    TArchivioSchede archive(path, TSchedaRapporto::Size);
                    archive.seekEnd();
                    archive.writeNext(card.constData());
                    archive.close();
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(workstation, &status, 0);
            // Told its card is saved.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        });
        QVERIFY(saved);
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(fileBytes(path), copied + card);
        QCOMPARE(back.keptNewCards, QStringList{u"2027.rap"_s});
    }

    // A crafted zip declaring sizes whose sum does not fit a 64-bit number is refused as too
    // large, never added up past the limit.
    void declaredSizesNeverOverflow() {
        QTemporaryDir program, copies;
        const QString zip = copies.filePath(u"enorme.zip"_s);
        put(zip,
            zipDeclaring({"Documenti_Allegati/a.bin", "Documenti_Allegati/b.bin", "Documenti_Allegati/c.bin"},
                         0x7FFFFFFFFFFFFF00ull));
        const Backup::Check check = Backup::verify(zip, program.path());
        QCOMPARE(int(check.refusal), int(Backup::Refusal::TooLarge));
        RestoreBoundsOff off;
        const Backup::Check unbounded = Backup::verify(zip, {}, {}, off.bounds);
        QVERIFY(!unbounded.ok());
    }

    // An archive is read under the shared lock into a private copy and compressed after the
    // lock is gone: another workstation's save waits only for the reading.
    void lockHeldOnlyWhileReading() {
        QTemporaryDir program, copies;
        const QByteArray big = cards(3000, TSchedaCliente::Size, 'a'); // about 10 MB
        put(program.filePath(u"Clienti.pro"_s), big);
        int whileReading = 0, lockedWhileReading = 0, whileCompressing = 0, freeWhileCompressing = 0;
        const Backup::Result made =
            Backup::create(program.path(), copies.filePath(u"c.zip"_s), [&](qint64 done, qint64) {
                const bool free = test::lockFreeForOthers(program.filePath(u"Clienti.pro"_s));
                if (done == 0) {
                    ++whileReading;
                    if (!free) ++lockedWhileReading;
                } else if (done < big.size()) {
                    ++whileCompressing;
                    if (free) ++freeWhileCompressing;
                }
                return true;
            });
        QVERIFY2(made.ok(), qPrintable(made.error));
        QVERIFY(whileReading > 0);
        QCOMPARE(lockedWhileReading, whileReading);
        QVERIFY(whileCompressing > 0);
        QCOMPARE(freeWhileCompressing, whileCompressing);
        QCOMPARE(unzip(copies.filePath(u"c.zip"_s)).value(u"Clienti.pro"_s), big);
    }

    void cancelLeavesNoFile() {
        QTemporaryDir program, copies;
        fillProgramFolder(program.path());
        const QString zip = copies.filePath(u"copia.zip"_s);
        int calls = 0;
        // Cancelled while writing, then while reading back.
        for (int stopAt : {1, 12}) {
            calls = 0;
            const Backup::Result r =
                Backup::create(program.path(), zip, [&](qint64, qint64) { return ++calls < stopAt; });
            QCOMPARE(int(r.outcome), int(Backup::Outcome::Cancelled));
            QVERIFY(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }

    // A write that fails (the disk is full) leaves no file and says why.
    void failingDiskLeavesNoFile() {
        QTemporaryDir program, copies;
        fillProgramFolder(program.path());
        put(program.filePath(u"Documenti_Allegati/grande.bin"_s), noise(600000));
        const QString zip = copies.filePath(u"copia.zip"_s);
        Backup::Result r;
        {
            const FileSizeLimit limit(200000);
            r = Backup::create(program.path(), zip);
        }
        QCOMPARE(int(r.outcome), int(Backup::Outcome::Failed));
        QVERIFY2(r.error.startsWith(QDir::toNativeSeparators(zip) + u": "_s), qPrintable(r.error));
        QVERIFY(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
