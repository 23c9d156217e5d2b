// Appending one line to a register: header on a new file, never a rewrite, a cut last line ended,
// failures reported.

#include "storage/appendfile.h"
#include "storage/posixfile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace campionix;

class TestAppendFile : public QObject {
    Q_OBJECT
  private slots:
    void linesGoAtTheEnd() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Registro.csv"));
        QString error;
        QVERIFY(appendLineSynced(path, "H\r\n", "one\r\n", &error));
        QCOMPARE(test::fileBytes(path), QByteArray("H\r\none\r\n"));
        QVERIFY(appendLineSynced(path, "H\r\n", "two\r\n", &error));
        QCOMPARE(test::fileBytes(path), QByteArray("H\r\none\r\ntwo\r\n"));

        // An append cut short by a crash: the next line starts on a line of its own.
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("thr");
        f.close();
        QVERIFY(appendLineSynced(path, "H\r\n", "four\r\n", &error));
        QCOMPARE(test::fileBytes(path), QByteArray("H\r\none\r\ntwo\r\nthr\r\nfour\r\n"));

        // An empty file (created, never written) gets its header.
        QVERIFY(QFile(path).resize(0));
        QVERIFY(appendLineSynced(path, "H\r\n", "five\r\n", &error));
        QCOMPARE(test::fileBytes(path), QByteArray("H\r\nfive\r\n"));
    }

    void failuresAreReported() {
        QString error;
        // A device that is always full.
        QVERIFY(!appendLineSynced(QStringLiteral("/dev/full"), "H\r\n", "one\r\n", &error));
        QVERIFY2(error.startsWith(QStringLiteral("/dev/full: ")), qPrintable(error));
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("nessuna/Registro.csv"));
        QVERIFY(!appendLineSynced(missing, "H\r\n", "one\r\n", &error));
        QVERIFY(error.startsWith(missing + QStringLiteral(": ")));
        QVERIFY(!QFile::exists(missing));
    }

    // In the program folder a register that is a link, or sits in a linked folder, is refused and
    // named; the file it points to is left alone.
    void linksAreRefused() {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("Campionix"));
        const QString personal = dir.filePath(QStringLiteral("casa/.bashrc"));
        QVERIFY(test::writeFileBytes(personal, "alias ls='ls -l'\n"));
        QVERIFY(QDir().mkpath(program + QStringLiteral("/Rapporti_PDF/2026")));
        const QString linked = program + QStringLiteral("/Rapporti_PDF/2026/Registro.csv");
        QVERIFY(QFile::link(personal, linked));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("casa")),
                            program + QStringLiteral("/Rapporti_PDF/2025")));
        Posix::setGuardedFolder(program);
        const auto unguard = qScopeGuard([] { Posix::setGuardedFolder({}); });
        const QString cause = QStringLiteral(": è un collegamento simbolico, che il programma non segue");
        QString error;
        QVERIFY(!appendLineSynced(linked, "H\r\n", "rm -rf ~\r\n", &error));
        QCOMPARE(error, linked + cause);
        QVERIFY(!appendLineSynced(program + QStringLiteral("/Rapporti_PDF/2025/.bashrc"), "H\r\n", "x\r\n",
                                  &error));
        QCOMPARE(error, program + QStringLiteral("/Rapporti_PDF/2025") + cause);
        QCOMPARE(test::fileBytes(personal), QByteArray("alias ls='ls -l'\n"));
    }
};

QTEST_GUILESS_MAIN(TestAppendFile)
#include "support/files.h"
#include "tst_appendfile.moc"
