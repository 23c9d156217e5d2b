// Shared services of the windows: shell open, guarded actions, formats, the logo file.
#include "core/programfolder.h"
#include "support/testenv.h"
#include "ui/formats.h"
#include "ui/logofile.h"
#include "ui/messages.h"
#include "ui/services.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace campionix;
using namespace campionix::test;

class TestServices : public QObject {
    Q_OBJECT
  private slots:
    void shellOpenDropsEnclosingQuotes();
    void documentOpensThroughXdgOpen();
    void guardedActionsShowTheFailure();
    void formats();
    void logoFile();
    void toolkitSpeaksItalian();
};

void TestServices::shellOpenDropsEnclosingQuotes() {
    TestEnv env;
    TMisc::Open(QStringLiteral("\"mailto:info@lab.it\""));
    TMisc::Open(QStringLiteral("\"/percorso con spazi/Guida.pdf\""));
    TMisc::Open(QStringLiteral("https://www.campionix.it"));
    QCOMPARE(env.opened, QStringList({QStringLiteral("mailto:info@lab.it"),
                                      QStringLiteral("/percorso con spazi/Guida.pdf"),
                                      QStringLiteral("https://www.campionix.it")}));
}

// The document opener: xdg-open from the PATH with the path as its one argument, and its answer.
void TestServices::documentOpensThroughXdgOpen() {
    // Beside the test program: a folder that surely lets programs run (/tmp may not).
    QTemporaryDir bin(QCoreApplication::applicationDirPath() + QStringLiteral("/openstub-XXXXXX"));
    const QByteArray oldPath = qgetenv("PATH");
    auto stub = [&](int code) {
        QFile f(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\nprintf '%s' \"$*\" > \"$(dirname \"$0\")/args\"\nexit " +
                QByteArray::number(code) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QString pdf = QStringLiteral("/cartella con spazi/RdP_1.pdf");
    qputenv("PATH", QFile::encodeName(bin.path()));
    QVERIFY(!TMisc::OpenDocument(pdf)); // no xdg-open at all
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    stub(3); // xdg-open finds no program for the type
    QVERIFY(!TMisc::OpenDocument(pdf));
    stub(0);
    QVERIFY(TMisc::OpenDocument(pdf));
    qputenv("PATH", oldPath);
    QFile args(bin.filePath(QStringLiteral("args")));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(args.readAll()), pdf);
}

void TestServices::guardedActionsShowTheFailure() {
    TestEnv env;
    bool after = false;
    guarded(nullptr, [] { throw std::runtime_error("disco pieno"); });
    guarded(nullptr, [&] { after = true; });
    QVERIFY(after);
    QCOMPARE(env.messages, (QList<ShownMessage>{
                               {MsgKind::Error, QStringLiteral("Si è verificato un errore: disco pieno")}}));
    QCOMPARE(Messages::caption(MsgKind::Warning), QStringLiteral("Attenzione"));
    QVERIFY(archiveAccessMessage().contains(QStringLiteral("all'archivio.\n\r\n\rAccertarsi")));
}

void TestServices::formats() {
    Formats::apply();
    QCOMPARE(Formats::shortDate(QDate(2021, 3, 7)), QStringLiteral("07/03/2021"));
    QCOMPARE(Formats::longTime(QTime(9, 5, 3)), QStringLiteral("09:05:03"));
    QCOMPARE(Formats::decimal(2.5, 2), QStringLiteral("2,50"));
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
}

void TestServices::logoFile() {
    TestEnv env;
    const QString path = env.path(kLogoFile);
    // Missing or undecodable: the built-in picture, no error.
    QCOMPARE(readLogo(path).size(), QSize(298, 186));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    QCOMPARE(readLogo(path).size(), QSize(298, 186));
    QVERIFY(readLogo(path) == defaultLogo());

    // A picture is written as a BMP at its own size, replacing the file.
    QImage jpeg(QSize(40, 25), QImage::Format_RGB32);
    jpeg.fill(Qt::red);
    writeLogo(path, jpeg);
    QCOMPARE(QImageReader(path).format(), QByteArray("bmp"));
    const QImage back = readLogo(path);
    QCOMPARE(back.size(), QSize(40, 25));
    QCOMPARE(back.pixelColor(3, 3), QColor(Qt::red));

    // A folder that cannot hold the file: the write fails loudly and the old logo stays.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeLogo(path + QStringLiteral("/Logo.bmp"), jpeg));
    QCOMPARE(readLogo(path).size(), QSize(40, 25));
}

// The file and print dialogs and the standard buttons Qt draws itself.
void TestServices::toolkitSpeaksItalian() {
    QVERIFY(installToolkitItalian());
    QVERIFY(installToolkitItalian()); // once is enough
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Cerca in:"));
}

QTEST_MAIN(TestServices)
#include "tst_services.moc"
