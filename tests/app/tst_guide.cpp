// The user guide laid out by the build: an A4 PDF with its title and author, holding every
// help topic and the first-access password, and opened by the help window's link.

#include "app/helptexts.h"
#include "app/helpwindows.h"
#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

QString builtGuide() {
    // The guide as the build lays it out, found relative to the test's build folder.
    return QStringLiteral(QT_TESTCASE_BUILDDIR "/../Campionix/Guida.pdf");
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Gives an empty string when the tool cannot finish within 60 seconds or exits with an error,
    // so the checks that follow fail instead of hanging.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestGuide : public QObject {
    Q_OBJECT
  private slots:
    void pdfInformation() {
        // The path is the failure message, so a missing build output names where it was looked
        // for.
        QVERIFY2(QFile::exists(builtGuide()), qPrintable(builtGuide()));
        const QString info = run(u"pdfinfo"_s, {builtGuide()});
        QVERIFY(
            info.contains(QRegularExpression(u"Title:\\s+Campionix - Guida all'utilizzo del software\\n"_s)));
        QVERIFY(info.contains(QRegularExpression(u"Author:\\s+Velmaris Software\\n"_s)));
        // pdfinfo names the paper size in parentheses after the page dimensions.
        QVERIFY(info.contains(u"(A4)"_s));
        // The page count comes from the Pages line; a missing line gives 0 and fails the check.
        const int pages = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info).captured(1).toInt();
        QVERIFY(pages >= 10);
    }

    void textHoldsTheTopicsAndThePassword() {
        QString text = run(u"pdftotext"_s, {builtGuide(), u"-"_s});
        QVERIFY(!text.isEmpty());
        // Line breaks from the page layout become single spaces, so titles wrapped across lines
        // still match.
        text.replace(QRegularExpression(u"\\s+"_s), u" "_s);
        for (const HelpTopic& t : HelpTexts::topics())
            QVERIFY2(text.contains(t.title), qPrintable(t.title));
        QVERIFY(text.contains(u"girasolefresco"_s));
        for (const QString& chapter :
             {u"Installazione e avvio"_s, u"scripts/run"_s, u"scripts/test"_s, u"I file allegati"_s,
              u"Documenti_Allegati"_s, u"Copie di sicurezza"_s, u"I file della cartella del programma"_s,
              u"Logo.bmp"_s, u"Registro.csv"_s, u"Invia per e-mail"_s,
              u"Risultati dagli strumenti e dai fogli di calcolo"_s})
            QVERIFY2(text.contains(chapter), qPrintable(chapter));
    }

    // The link opens the guide of the program folder through the system.
    void linkOpensTheGuide() {
        TestEnv env;
        // The guide is copied into the environment's folder, because the link opens the guide
        // found there.
        QVERIFY(QFile::copy(builtGuide(), env.path(u"Guida.pdf"_s)));
        TfrmGuida w;
        w.show();
        QTest::mouseClick(w.lnkWeb, Qt::LeftButton);
        // Exactly one open, of that path, and no message box.
        QCOMPARE(env.opened, QStringList{env.path(u"Guida.pdf"_s)});
        QVERIFY(env.messages.isEmpty());
    }
};

QTEST_MAIN(TestGuide)
#include "tst_guide.moc"
