// Appending one line to a register: header on a new file, never a rewrite, a cut last line ended,
// failures reported.

#include "storage/appendfile.h"
#include "support/files.h"

#include <QFile>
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
};

QTEST_GUILESS_MAIN(TestAppendFile)
#include "support/files.h"
#include "tst_appendfile.moc"
