// The settings file: classic INI reading and writing, atomic replacement.
#include "storage/inifile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace campionix;
using campionix::test::fileBytes;

class TestIniFile : public QObject {
    Q_OBJECT
  private slots:
    void readingDefaultsAndCaseBlindNames();
    void writingKeepsEveryOtherLine();
    void writingCreatesFileAndSection();
    void failedWriteLeavesTheOldFile();
};

// Writes raw bytes rather than going through iniWrite, so a test fixes the exact line endings,
// spacing and byte encoding the reader meets; the file is closed when f leaves scope.
static void writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void TestIniFile::readingDefaultsAndCaseBlindNames() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Campionix.ini"));
    // Missing file.
    QCOMPARE(iniRead(path, QStringLiteral("Laboratorio"), QStringLiteral("Denominazione")), QString());
    // A missing file gives the caller's default, here "1", or an empty string when none is passed.
    QCOMPARE(
        iniRead(path, QStringLiteral("Numerazione Rapporti"), QStringLiteral("Inizio"), QStringLiteral("1")),
        QStringLiteral("1"));
    QVERIFY(!QFile::exists(path)); // reading creates nothing

    // The file has a comment line, CRLF endings, a section in capitals, spaces around a key and
    // its value, an empty value, and the single byte \xEC that reads back as ì below.
    writeBytes(path, "; impostazioni\r\n[LABORATORIO]\r\n DENOMINAZIONE = Lab Rossi \r\nEmail=\r\n"
                     "[Numerazione Rapporti]\r\nIndicazione Anno Solare=S\xEC\r\n");
    // Section and key match whatever their case, and spaces around the value are trimmed: " Lab
    // Rossi " gives "Lab Rossi".
    QCOMPARE(iniRead(path, QStringLiteral("Laboratorio"), QStringLiteral("Denominazione")),
             QStringLiteral("Lab Rossi"));
    // A key present with an empty value gives the empty string, not the default "x".
    QCOMPARE(iniRead(path, QStringLiteral("Laboratorio"), QStringLiteral("Email"), QStringLiteral("x")),
             QString());
    // Only a key absent from its section falls back to the default.
    QCOMPARE(iniRead(path, QStringLiteral("Laboratorio"), QStringLiteral("Telefono"), QStringLiteral("x")),
             QStringLiteral("x"));
    QCOMPARE(iniRead(path, QStringLiteral("numerazione rapporti"), QStringLiteral("indicazione anno solare")),
             QStringLiteral("Sì"));
    // A section missing from the file gives empty, as a missing file does.
    QCOMPARE(iniRead(path, QStringLiteral("Altro"), QStringLiteral("Denominazione")), QString());
    // Several keys at once, in the order asked, missing ones empty.
    QCOMPARE(iniRead(path, QStringLiteral("Laboratorio"),
                     QStringList{QStringLiteral("Telefono"), QStringLiteral("denominazione"),
                                 QStringLiteral("Email")}),
             (QStringList{QString(), QStringLiteral("Lab Rossi"), QString()}));
}

void TestIniFile::writingKeepsEveryOtherLine() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Campionix.ini"));
    writeBytes(path, "; commento\r\n[Laboratorio]\r\nDenominazione=Vecchio\r\nIndirizzo=Via Roma 1\r\n\r\n"
                     "[Altro]\r\nChiave=valore\r\n");
    // Rewrites the existing line in place under a section named in another case; the line takes
    // the key as passed, DENOMINAZIONE, the header keeps the file's [Laboratorio], and è is stored
    // as the one byte \xE8.
    iniWrite(path, QStringLiteral("laboratorio"), QStringLiteral("DENOMINAZIONE"), QStringLiteral("Nuovo è"));
    // A new key in an existing section goes after its last key line, ahead of the blank line that
    // ends it.
    iniWrite(path, QStringLiteral("Laboratorio"), QStringLiteral("Telefono"), QStringLiteral("0512"));
    // A section not yet in the file is appended at the end, set off from the one before by an
    // empty line.
    iniWrite(path, QStringLiteral("Numerazione Rapporti"), QStringLiteral("Inizio"), QStringLiteral("5"));
    QCOMPARE(fileBytes(path),
             QByteArray("; commento\r\n[Laboratorio]\r\nDENOMINAZIONE=Nuovo \xE8\r\n"
                        "Indirizzo=Via Roma 1\r\nTelefono=0512\r\n\r\n[Altro]\r\nChiave=valore\r\n"
                        "\r\n[Numerazione Rapporti]\r\nInizio=5\r\n"));
}

void TestIniFile::writingCreatesFileAndSection() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Campionix.ini"));
    iniWrite(path, QStringLiteral("Laboratorio"),
             {{QStringLiteral("Denominazione"), QString()},
              {QStringLiteral("Indirizzo"), QStringLiteral("Via A")}});
    // A file that did not exist is created with no leading blank line, and an empty value is still
    // written as "Denominazione=".
    QCOMPARE(fileBytes(path), QByteArray("[Laboratorio]\r\nDenominazione=\r\nIndirizzo=Via A\r\n"));
    QCOMPARE(iniRead(path, QStringLiteral("Laboratorio"), QStringLiteral("Indirizzo")),
             QStringLiteral("Via A"));
}

void TestIniFile::failedWriteLeavesTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unins000.dll"));
    const QByteArray old("[Accesso]\r\nValore=0011223344556677\r\n");
    writeBytes(path, old);

    // A file system that refuses to write more than 16 bytes to any file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The old file is already 36 bytes, so any rewrite of it passes 16; with SIGXFSZ ignored the
    // oversize write fails with an error instead of ending the process.
    small.rlim_cur = 16;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        iniWrite(path, QStringLiteral("Accesso"), QStringLiteral("Valore"),
                 QStringLiteral("AABBCCDDEEFF00112233"));
    } catch (const IniError&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The old limit is restored just above, before any check, because a failing QVERIFY returns at
    // once and would leave the rest of the run with a 16-byte limit.
    QVERIFY(failed);
    QCOMPARE(fileBytes(path), old);
    // No temporary or side file is left next to the original.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("unins000.dll")});

    // A folder that cannot hold the file at all.
    QVERIFY_THROWS_EXCEPTION(IniError, iniWrite(path + QStringLiteral("/sotto.ini"), QStringLiteral("A"),
                                                QStringLiteral("B"), QStringLiteral("C")));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "support/files.h"
#include "tst_inifile.moc"
