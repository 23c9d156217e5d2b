// The report as a document: the archival PDF of a stored card, the register of issued PDFs,
// sending by e-mail through xdg-email, and the PDFs of a whole year.

#include "reports/frmrapporti.h"
#include "reports/frmstamparap.h"
#include "reports/reportpdf.h"
#include "storage/archivio.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/pdftools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/progress.h"
#include "ui/widgets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>

#include <sstream>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

using Clients = QList<std::pair<QString, QString>>;

namespace {

const QString kSaveFirst = u"Attenzione: salvare il rapporto di prova prima di crearne il PDF."_s;
const QString kCreated = u"Il PDF del rapporto di prova è stato creato.\r\n\r\nSi vuole aprire il file?"_s;
const QString kReplace = u"Attenzione: il PDF di questo rapporto esiste già.\r\n\r\nSi vuole sostituirlo?"_s;
const QString kInserted = u"La scheda corrente è stata inserita in archivio."_s;
const QString kSaved = u"Le modifiche apportate alla scheda corrente sono state salvate in archivio."_s;
const QString kNumberMissing =
    u"Attenzione: per salvare il rapporto di prova è necessario indicare il numero "
    u"progressivo del documento."_s;
const QString kHeader = u"Data e ora;Numero;Committente;Analisi;Campione;File;SHA-256 file;SHA-256 scheda"_s;

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What `qpdf --check` says of a file: its exit code (0 clean, 3 warnings, 2 errors).
int qpdfCheck(const QString& path) {
    QPDFJob job;
    const std::string file = QFile::encodeName(path).toStdString();
    const char* argv[] = {"qpdf", "--check", file.c_str(), nullptr};
    std::ostringstream out;
    auto logger = QPDFLogger::create();
    logger->setOutputStreams(&out, &out);
    job.setLogger(logger);
    try {
        job.initializeFromArgv(argv);
        job.run();
    } catch (const std::exception& e) {
        qWarning("qpdf: %s", e.what());
        return 2;
    }
    if (job.getExitCode() != 0) qWarning("qpdf --check: %s", out.str().c_str());
    return job.getExitCode();
}

// A report card of the test archive.
TSchedaRapporto report(const QString& number, const QString& client = u"Rossi Srl"_s) {
    TSchedaRapporto r;
    r.setText(u"Laboratorio", u"Laboratorio Alfa"_s);
    r.setText(u"CittaLab", u"00100 Roma (RM)"_s);
    r.setText(u"Cliente", client);
    r.setText(u"NumRap", number);
    r.setText(u"Data", u"03/02/2026"_s);
    r.setText(u"Analisi", u"Analisi chimica"_s);
    r.setText(u"Campione", u"Acqua di pozzo"_s);
    r.setText(u"Parametro01", u"pH"_s);
    r.setText(u"Risultato01", u"7,2"_s);
    r.setText(u"Consegnato", kNo);
    return r;
}

// A stub xdg-email first on the PATH: it records its arguments (NUL-separated) and exits with `code`.
struct MailStub {
    // Beside the test program: a folder that surely lets programs run (/tmp may not).
    QTemporaryDir bin{QCoreApplication::applicationDirPath() + u"/mailstub-XXXXXX"_s};
    QByteArray oldPath = qgetenv("PATH");
    explicit MailStub(int code = 0, bool present = true) {
        if (present) {
            QFile f(bin.filePath(u"xdg-email"_s));
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname "
                    "\"$0\")/args\"\nexit " +
                    QByteArray::number(code) + "\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
        } else {
            qputenv("PATH", QFile::encodeName(bin.path()));
        }
    }
    ~MailStub() { qputenv("PATH", oldPath); }
    QStringList args() const {
        QStringList a = QString::fromUtf8(fileBytes(bin.filePath(u"args"_s))).split(QChar(0));
        if (!a.isEmpty() && a.last().isEmpty()) a.removeLast();
        return a;
    }
};

struct Card {
    TestEnv env;
    TfrmRapporti w;
    Card() {
        app().setClock([] { return QDateTime(QDate(2026, 2, 3), QTime(7, 5, 42)); });
        w.lblFile->setText(archive());
    }
    QString archive() const { return env.path(u"2026.rap"_s); }
    QString folder() const { return env.path(u"Rapporti_PDF/2026"_s); }
    QString registerPath() const { return folder() + u"/Registro.csv"_s; }
    // A new card typed and saved as the user does.
    void saveNew(const QString& number = u"42/2026"_s) {
        w.txtLaboratorio->setText(u"Laboratorio Alfa"_s);
        w.txtCliente->setText(u"Rossi Srl"_s);
        w.txtNumRap->setText(number);
        w.txtData->setText(u"03/02/2026"_s);
        w.txtAnalisi->setText(u"ANALISI CHIMICA"_s);
        w.txtCampione->setText(u"Acqua di pozzo"_s);
        w.txtParametro(1)->setText(u"pH"_s);
        w.txtRisultato(1)->setText(u"7,2"_s);
        w.txtLimite(30)->setText(u"50"_s);
        w.cmdSalva->click();
    }
    void writeArchive(const QList<TSchedaRapporto>& cards) {
        QFile f(archive());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const TSchedaRapporto& r : cards)
            f.write(r.bytes());
    }
    void writeClients(const QList<std::pair<QString, QString>>& cards) {
        QFile f(env.path(u"Clienti.pro"_s));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const auto& [name, email] : cards) {
            TSchedaCliente c;
            c.setText(u"Cliente", name);
            c.setText(u"Email", email);
            f.write(c.bytes());
        }
    }
    QStringList registerLines() const {
        QByteArray b = fileBytes(registerPath());
        if (!b.startsWith("\xEF\xBB\xBF")) return {};
        return QString::fromUtf8(b.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
};

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT
  private slots:
    void init() { QDir(QDir::tempPath()).mkpath(u"."_s); }
    void archivalPdfOfTheStoredCard();
    void fileNames_data();
    void fileNames();
    void onlyAStoredCardJustAsStored();
    void existingPdfAsksAndRegisterOnlyGrows();
    void writeFailuresAreReported();
    void email_data();
    void email();
    void emailWithoutMailProgram();
    void yearRun();
    void yearRunCancelAndCauses();
};

void TestReportPdf::archivalPdfOfTheStoredCard() {
    Card c;
    c.saveNew();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(kInserted)});
    c.env.answers = {true};
    c.w.cmdPDF->click();
    const QString pdf = c.folder() + u"/RdP_42-2026.pdf"_s;
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({{MsgKind::Confirmation, kCreated}}));
    QCOMPARE(c.env.opened, QStringList{QDir::toNativeSeparators(pdf)});
    // No program for PDFs: the user is told where the file is, as the e-mail command does.
    c.env.openFails = true;
    c.env.answers = {true, true};
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>(
                 {{MsgKind::Confirmation, kReplace},
                  {MsgKind::Confirmation, kCreated},
                  warning(u"Attenzione: non è stato possibile avviare un programma per visualizzare "
                          u"il PDF.\r\n\r\nIl PDF si trova nella cartella: "_s +
                          QDir::toNativeSeparators(c.folder()))}));
    c.env.openFails = false;

    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
        QFile::remove(u"/tmp/pdf_rapporto.pdf"_s);
        QFile::copy(pdf, u"/tmp/pdf_rapporto.pdf"_s);
    }
    const auto information = pdfInfo(pdf);
    QCOMPARE(information.value(u"Pages"_s), u"1"_s);
    QVERIFY(information.value(u"Page size"_s).contains(u"(A4)"_s));
    QCOMPARE(information.value(u"Title"_s), u"Rapporto di prova n. 42/2026"_s);
    QCOMPARE(information.value(u"Subject"_s), u"ANALISI CHIMICA"_s);
    QCOMPARE(information.value(u"Author"_s), u"Laboratorio Alfa"_s);
    QCOMPARE(information.value(u"Creator"_s), u"Campionix"_s);
    QCOMPARE(information.value(u"PDF version"_s), u"1.4"_s);
    const QStringList fonts = pdfFonts(pdf);
    QVERIFY(!fonts.isEmpty());
    const QRegularExpression flags(u"\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s"_s); // emb sub uni
    for (const QString& font : fonts)
        QVERIFY2(flags.match(font).captured(1) == u"yes"_s, qPrintable(font));

    // The XMP packet claims PDF/A-1b and says what the document information says.
    const QByteArray bytes = fileBytes(pdf);
    const qsizetype from = bytes.indexOf("<?xpacket begin");
    const qsizetype to = bytes.indexOf("<?xpacket end");
    QVERIFY(from >= 0 && to > from);
    const QString xmp = QString::fromUtf8(bytes.mid(from, to - from));
    QVERIFY(xmp.contains(u"<pdfaid:part>1</pdfaid:part>"_s));
    QVERIFY(xmp.contains(u"<pdfaid:conformance>B</pdfaid:conformance>"_s));
    const QRegularExpression title(u"<dc:title>.*<rdf:li xml:lang=\"x-default\">(.*)</rdf:li>"_s);
    QCOMPARE(title.match(xmp).captured(1), information.value(u"Title"_s));
    QVERIFY(xmp.contains(u"<rdf:li>Laboratorio Alfa</rdf:li>"_s));
    QVERIFY(xmp.contains(u"<xmp:CreatorTool>Campionix</xmp:CreatorTool>"_s));
    QVERIFY(!bytes.contains("/Encrypt"));
    QCOMPARE(bytes.count("/SMask"), bytes.count("/SMask /None")); // PDF/A-1 has no transparency
    QCOMPARE(qpdfCheck(pdf), 0);

    // The page is the printed page: the same text at the same places.
    c.env.printToPdf = c.env.path(u"stampa.pdf"_s);
    c.env.onModal = [](QDialog* d) {
        auto* p = qobject_cast<ReportPrintWindow*>(d);
        if (p) p->btnStampa->click();
        return p ? p->result() : 0;
    };
    c.w.cmdStampa->click();
    const QString printed = pdfLayoutText(c.env.printToPdf);
    QVERIFY(printed.contains(u"RAPPORTO DI PROVA N. 42/2026"_s));
    QCOMPARE(pdfLayoutText(pdf), printed);
}

void TestReportPdf::fileNames_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("file");
    QTest::newRow("number and year") << u"42/2026"_s << u"RdP_42-2026.pdf"_s;
    QTest::newRow("plain") << u"7"_s << u"RdP_7.pdf"_s;
    QTest::newRow("blank and separators") << u"A b/c\\d"_s << u"RdP_A-b-c-d.pdf"_s;
    QTest::newRow("accents and degree") << u"Città n°5"_s << u"RdP_Città-n-5.pdf"_s;
    QTest::newRow("letters of the code page") << u"Œuvre·Ž ½"_s << u"RdP_Œuvre-Ž--.pdf"_s;
    QTest::newRow("dash, underscore, dots") << u"_1-2..3"_s << u"RdP__1-2--3.pdf"_s;
    QTest::newRow("outer blanks") << u"  12 "_s << u"RdP_12.pdf"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blank") << u"   "_s << QString();
}

void TestReportPdf::fileNames() {
    QFETCH(QString, number);
    QFETCH(QString, file);
    QCOMPARE(reportPdfName(number).value_or(QString()), file);
}

void TestReportPdf::onlyAStoredCardJustAsStored() {
    Card c;
    // A new card: nothing is stored, nothing is made.
    c.w.txtNumRap->setText(u"1"_s);
    c.w.cmdPDF->click();
    c.w.cmdEmail->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({warning(kSaveFirst), warning(kSaveFirst)}));
    QVERIFY(!QDir(c.env.path(u"Rapporti_PDF"_s)).exists());

    // A stored card changed on screen, a remark or a result line alike.
    c.saveNew(u"5"_s);
    c.env.takeMessages();
    for (QLineEdit* box : {c.w.txtOsservazioni, c.w.txtRisultato(30)}) {
        box->setText(u"cambiato"_s);
        c.w.cmdPDF->click();
        QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{warning(kSaveFirst)});
        box->clear();
    }
    // Blanks a save would trim do not count as a change.
    c.w.txtCampione->setText(u"  Acqua di pozzo "_s);
    c.env.answers = {false};
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({{MsgKind::Confirmation, kCreated}}));
    QVERIFY(QFile::exists(c.folder() + u"/RdP_5.pdf"_s));

    // A stored card without a number (written by another copy) is refused with the number's warning.
    c.writeArchive({report(QString())});
    c.w.cmdPrimo->click();
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{warning(kNumberMissing)});
}

void TestReportPdf::existingPdfAsksAndRegisterOnlyGrows() {
    Card c;
    c.saveNew();
    c.env.answers = {false};
    c.w.cmdPDF->click();
    const QString pdf = c.folder() + u"/RdP_42-2026.pdf"_s;
    const QByteArray first = fileBytes(pdf);
    const QByteArray firstRegister = fileBytes(c.registerPath());
    QVERIFY(firstRegister.startsWith("\xEF\xBB\xBF" + kHeader.toUtf8() + "\r\n"));

    // No keeps the file and the register byte for byte.
    c.env.takeMessages();
    c.env.answers = {false};
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({{MsgKind::Confirmation, kReplace}}));
    QCOMPARE(fileBytes(pdf), first);
    QCOMPARE(fileBytes(c.registerPath()), firstRegister);

    // Yes replaces it and adds a line; the first line stays as it was.
    app().setClock([] { return QDateTime(QDate(2026, 2, 4), QTime(9, 0, 0)); });
    c.env.answers = {true, false};
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>({{MsgKind::Confirmation, kReplace}, {MsgKind::Confirmation, kCreated}}));
    const QByteArray grown = fileBytes(c.registerPath());
    QVERIFY(grown.startsWith(firstRegister));
    const QStringList lines = c.registerLines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], kHeader);
    const QStringList cells = lines[2].split(u';');
    QCOMPARE(cells.mid(0, 6), QStringList({u"04/02/2026 09:00:00"_s, u"42/2026"_s, u"Rossi Srl"_s,
                                           u"ANALISI CHIMICA"_s, u"Acqua di pozzo"_s, u"RdP_42-2026.pdf"_s}));
    // The file's hash is sha256sum's; the card's is that of its stored record bytes.
    QCOMPARE(cells[6], run(u"sha256sum"_s, {pdf}).left(64));
    const QByteArray record = fileBytes(c.archive()).left(TSchedaRapporto::Size);
    QCOMPARE(cells[7].toLatin1(), QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex());

    // A register whose last line was cut short gets a line of its own after it.
    QFile r(c.registerPath());
    QVERIFY(r.open(QIODevice::Append));
    r.write("cut;short");
    r.close();
    c.env.answers = {true, false};
    c.w.cmdPDF->click();
    const QStringList after = c.registerLines();
    QCOMPARE(after.size(), 5);
    QCOMPARE(after[3], u"cut;short"_s);
    QVERIFY(after[4].startsWith(u"04/02/2026 09:00:00;42/2026;"_s));

    // Quoted where needed, read back the same; one line per PDF; no cell a spreadsheet takes for a formula.
    QCOMPARE(ReportRegister::csvLine({u"a;b"_s, u"say \"hi\""_s, u" x"_s, u"plain"_s}),
             QByteArray("\"a;b\";\"say \"\"hi\"\"\";\" x\";plain\r\n"));
    QCOMPARE(ReportRegister::csvLine({u"=SOMMA(A1)"_s, u"@x"_s, u"a\r\nb"_s, u"Città"_s}),
             QByteArray("'=SOMMA(A1);'@x;a  b;Citt\xC3\xA0\r\n"));
    QCOMPARE(ReportRegister::splitCsvLine(u"\"a;b\";\"say \"\"hi\"\"\";\" x\";plain"_s),
             QStringList({u"a;b"_s, u"say \"hi\""_s, u" x"_s, u"plain"_s}));
}

void TestReportPdf::writeFailuresAreReported() {
    Card c;
    c.saveNew();
    c.env.takeMessages();
    const QString pdf = c.folder() + u"/RdP_42-2026.pdf"_s;
    // The register cannot be read: the user is told, nothing is made.
    QVERIFY(QDir().mkpath(c.registerPath()));
    c.w.cmdPDF->click();
    QList<ShownMessage> shown = c.env.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MsgKind::Error);
    QVERIFY2(shown[0].text.startsWith(u"Si è verificato un errore: il registro "_s + c.registerPath()),
             qPrintable(shown[0].text));
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(QDir().rmdir(c.registerPath()));
    // The PDF cannot be put in place: nothing is registered.
    QVERIFY(QDir().mkpath(pdf));
    c.env.answers = {true};
    c.w.cmdPDF->click();
    shown = c.env.takeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], (ShownMessage{MsgKind::Confirmation, kReplace}));
    QVERIFY2(shown[1].text.startsWith(u"Si è verificato un errore: il file "_s + pdf),
             qPrintable(shown[1].text));
    QVERIFY(!QFile::exists(c.registerPath()));
    QCOMPARE(QDir(c.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void TestReportPdf::email_data() {
    QTest::addColumn<Clients>("clients");
    QTest::addColumn<QStringList>("recipients");
    QTest::newRow("found, letter case aside")
        << Clients{{u"Bianchi"_s, u"b@x.it"_s}, {u"ROSSI SRL"_s, u"ufficio@rossi.it"_s}}
        << QStringList{u"ufficio@rossi.it"_s};
    QTest::newRow("not found") << Clients{{u"Rossi"_s, u"r@x.it"_s}} << QStringList{};
    QTest::newRow("empty e-mail") << Clients{{u"Rossi Srl"_s, QString()}} << QStringList{};
    QTest::newRow("two cards, the later") << Clients{{u"Rossi Srl"_s, u"vecchio@rossi.it"_s},
                                                     {u"Bianchi"_s, u"b@x.it"_s},
                                                     {u" Rossi Srl"_s, u"nuovo@rossi.it"_s}}
                                          << QStringList{u"nuovo@rossi.it"_s};
    QTest::newRow("not an address") << Clients{{u"Rossi Srl"_s, u"--help"_s}} << QStringList{};
    QTest::newRow("several, the plain ones")
        << Clients{{u"Rossi Srl"_s, u"a@rossi.it; x%3F@y.it, mailto:z@y.it b@rossi.it"_s}}
        << QStringList{u"a@rossi.it"_s, u"b@rossi.it"_s};
}

void TestReportPdf::email() {
    QFETCH(Clients, clients);
    QFETCH(QStringList, recipients);
    Card c;
    c.writeClients(clients);
    c.saveNew();
    c.env.takeMessages();
    MailStub stub;
    // Missing PDF: made without a question, then handed to the mail program.
    c.w.cmdEmail->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{});
    const QString pdf = c.folder() + u"/RdP_42-2026.pdf"_s;
    QVERIFY(QFile::exists(pdf));
    QStringList expected{u"--utf8"_s,
                         u"--subject"_s,
                         u"Rapporto di prova n. 42/2026"_s,
                         u"--body"_s,
                         u"Gentile cliente, in allegato trova il rapporto di prova n. 42/2026.\n"
                         u"Cordiali saluti, Laboratorio Alfa"_s,
                         u"--attach"_s,
                         pdf};
    expected += recipients;
    QCOMPARE(stub.args(), expected);
    QCOMPARE(c.registerLines().size(), 2);

    // Up to date: sent again as it is, no new line.
    QFile::remove(stub.bin.filePath(u"args"_s));
    c.w.cmdEmail->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{});
    QCOMPARE(stub.args(), expected);
    QCOMPARE(c.registerLines().size(), 2);

    // The card changed and was saved: the PDF is out of date, so the replace question comes first.
    c.w.txtOsservazioni->setText(u"Conforme."_s);
    c.w.cmdSalva->click();
    c.env.takeMessages();
    c.env.answers = {true};
    c.w.cmdEmail->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({{MsgKind::Confirmation, kReplace}}));
    QCOMPARE(c.registerLines().size(), 3);
}

void TestReportPdf::emailWithoutMailProgram() {
    Card c;
    c.saveNew();
    c.env.takeMessages();
    const QString pdf = QDir::toNativeSeparators(c.folder() + u"/RdP_42-2026.pdf"_s);
    const QString failed = u"Attenzione: non è stato possibile avviare il programma di posta "
                           u"elettronica.\r\n\r\nIl PDF si trova in: "_s +
                           pdf;
    {
        MailStub missing(0, false);
        c.w.cmdEmail->click();
        QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{warning(failed)});
    }
    {
        MailStub failing(3);
        c.w.cmdEmail->click();
        QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{warning(failed)});
        QVERIFY(!failing.args().isEmpty());
    }
    QVERIFY(QFile::exists(pdf));
}

void TestReportPdf::yearRun() {
    Card c;
    QList<TSchedaRapporto> cards;
    for (int k = 1; k <= 30; ++k)
        cards << report(u"%1/2026"_s.arg(k));
    c.writeArchive(cards);
    QList<int> seen;
    QString label;
    ProgressSteps::setHook([&](QProgressDialog& d, int n) {
        seen << n;
        label = d.labelText();
        QVERIFY(d.isVisible());
        if (n == 12 && qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
            c.w.resize(1366, 768);
            QPixmap screen = c.w.grab();
            QPainter p(&screen);
            const QPixmap box = d.grab();
            p.drawPixmap((screen.width() - box.width()) / 2, (screen.height() - box.height()) / 2, box);
            p.end();
            screen.save(u"/tmp/pdf_progresso.png"_s);
        }
    });
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(u"Creati 30 PDF, invariati 0, non creati 0."_s)});
    QCOMPARE(seen.size(), 30);
    QCOMPARE(label, u"Rapporto 30 di 30"_s);
    QCOMPARE(QDir(c.folder()).entryList({u"RdP_*.pdf"_s}).size(), 30);
    QCOMPARE(c.registerLines().size(), 31);
    const QByteArray before = fileBytes(c.registerPath());

    // Nothing changed: nothing is written.
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(u"Creati 0 PDF, invariati 30, non creati 0."_s)});
    QCOMPARE(fileBytes(c.registerPath()), before);

    // A card changed by another copy and a PDF touched by hand are made again, without a question.
    cards[4].setText(u"Osservazioni", u"Rivisto."_s);
    c.writeArchive(cards);
    QFile touched(c.folder() + u"/RdP_9-2026.pdf"_s);
    QVERIFY(touched.open(QIODevice::Append));
    touched.write("\n");
    touched.close();
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(u"Creati 2 PDF, invariati 28, non creati 0."_s)});
    QCOMPARE(c.registerLines().size(), 33);
    ProgressSteps::setHook({});
}

void TestReportPdf::yearRunCancelAndCauses() {
    Card c;
    QList<TSchedaRapporto> cards;
    for (int k = 1; k <= 30; ++k)
        cards << report(QString::number(k));
    c.writeArchive(cards);
    ProgressSteps::setHook([](QProgressDialog& d, int n) {
        if (n == 3) d.cancel();
    });
    c.w.cmdPDFAnno->click();
    ProgressSteps::setHook({});
    QCOMPARE(
        c.env.takeMessages(),
        QList<ShownMessage>{info(u"Creati 3 PDF, invariati 0, non creati 0.\r\n\r\nCreazione interrotta: 27 "
                                 u"rapporti non esaminati."_s)});
    QCOMPARE(QDir(c.folder()).entryList({u"RdP_*.pdf"_s}),
             QStringList({u"RdP_1.pdf"_s, u"RdP_2.pdf"_s, u"RdP_3.pdf"_s}));
    QCOMPARE(c.registerLines().size(), 4);

    // An empty number and a number another card already has are not made; the first cause is named.
    c.writeArchive({report(u"1"_s), report(QString()), report(u"1"_s), report(u"4"_s)});
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>{
                 info(u"Creati 1 PDF, invariati 1, non creati 2.\r\n\r\nPrimo non creato: scheda 2: "
                      u"manca il numero del rapporto."_s)});

    // An empty archive says so.
    c.writeArchive({});
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(u"L'archivio non contiene nessuna scheda."_s)});
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
