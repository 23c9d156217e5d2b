// The report as a document: the archival PDF of a stored card (checked by an independent PDF/A
// validator), the register of issued PDFs, revisions instead of replacement, one file name per
// report, sending by e-mail through xdg-email, and the PDFs of a whole year.

#include "reports/frmrapporti.h"
#include "reports/frmstamparap.h"
#include "reports/reportpdf.h"
#include "storage/archivio.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/pdftools.h"
#include "support/processtools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/progress.h"
#include "ui/widgets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QInputDialog>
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

// Expected message texts; the ones with %1 and %2 are filled with the file name and revision
// number in the tests.
const QString kSaveFirst = u"Attenzione: salvare il rapporto di prova prima di crearne il PDF."_s;
const QString kCreated = u"Il PDF del rapporto di prova è stato creato.\r\n\r\nSi vuole aprire il file?"_s;
const QString kUnchanged =
    u"Il PDF del rapporto di prova (%1) è già stato emesso e la scheda non è cambiata da "
    u"allora.\r\n\r\nSi vuole aprire il file?"_s;
const QString kRevised =
    u"È stata emessa la revisione %1 del PDF del rapporto di prova (%2).\r\n\r\nSi vuole aprire il file?"_s;
const QString kRevisionQuestion =
    u"Il rapporto è già stato emesso e la scheda è cambiata da allora. Indicare il motivo della revisione:"_s;
const QString kNoReason = u"Attenzione: senza il motivo la revisione non viene emessa."_s;
const QString kInserted = u"La scheda corrente è stata inserita in archivio."_s;
const QString kSaved = u"Le modifiche apportate alla scheda corrente sono state salvate in archivio."_s;
const QString kNumberMissing =
    u"Attenzione: per salvare il rapporto di prova è necessario indicare il numero "
    u"progressivo del documento."_s;
// kOldHeader lists the eight columns of an older register; kHeader appends five more, so current
// lines have 13 cells.
const QString kOldHeader =
    u"Data e ora;Numero;Committente;Analisi;Campione;File;SHA-256 file;SHA-256 scheda"_s;
const QString kHeader = kOldHeader + u";Revisione;Sostituisce;SHA-256 sostituito;Motivo;Firmato da"_s;

// Runs the program, waits at most 30 s and returns whatever its standard output holds then;
// standard error is not read.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What `qpdf --check` says of a file: its exit code (0 clean, 3 warnings, 2 errors).
int qpdfCheck(const QString& path) {
    // Runs qpdf's job inside the test process with argv as its command line; output and errors go
    // to one stream that is printed only on a nonzero exit, and a thrown exception is reported as
    // 2, the error code.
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
    // A complete card with one result line, stored with Consegnato set to kNo.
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
    // PATH as it was when the stub was built, put back by the destructor so the change lasts only
    // for the stub's scope.
    QByteArray oldPath = qgetenv("PATH");
    // With present set, the script writes each argument followed by a NUL into `args` beside
    // itself and exits with `code`, and its folder goes first on PATH; otherwise PATH holds only
    // the empty folder, so no xdg-email can be found.
    explicit MailStub(int code = 0, bool present = true) {
        if (present) {
            QFile f(bin.filePath(u"xdg-email"_s));
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname "
                    "\"$0\")/args\"\nexit " +
                    QByteArray::number(code) + "\n");
            f.close();
            // Owner execute permission lets the shell run the script found on PATH.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
        } else {
            qputenv("PATH", QFile::encodeName(bin.path()));
        }
    }
    ~MailStub() { qputenv("PATH", oldPath); }
    // Each argument ends with a NUL, so the split leaves an empty last item, which is dropped;
    // when the stub never ran there is no args file and the list comes out empty, as the isEmpty
    // checks rely on.
    QStringList args() const {
        QStringList a = QString::fromUtf8(fileBytes(bin.filePath(u"args"_s))).split(QChar(0));
        if (!a.isEmpty() && a.last().isEmpty()) a.removeLast();
        return a;
    }
};

// A standalone report window on its own archive 2026.rap with its own environment; env is declared
// before w, so it exists before the window is built, and the clock is fixed at 3 Feb 2026
// 07:05:42.
struct Card {
    TestEnv env;
    TfrmRapporti w;
    Card() {
        app().setClock([] { return QDateTime(QDate(2026, 2, 3), QTime(7, 5, 42)); });
        w.lblFile->setText(archive());
    }
    QString archive() const { return env.path(u"2026.rap"_s); }
    // PDFs go to Rapporti_PDF/2026 and the register sits in the same folder.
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
    // Writes client cards in list order; the e-mail tests depend on that order when two cards
    // share a name.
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
    // Answers the revision question with `reason` (none: Annulla); the questions asked are kept.
    QStringList questions;
    // Only the input dialog named frmMotivoRevisione is handled: its label goes into questions,
    // then it is rejected when reason is empty or accepted with the reason as its text; any other
    // dialog gets 0 from the handler.
    void answerRevision(std::optional<QString> reason) {
        env.onModal = [this, reason](QDialog* d) {
            auto* box = qobject_cast<QInputDialog*>(d);
            if (!box || d->objectName() != u"frmMotivoRevisione"_s) return 0;
            questions << box->labelText();
            if (!reason) return int(QDialog::Rejected);
            box->setTextValue(*reason);
            return int(QDialog::Accepted);
        };
    }
    // A remark typed and saved, as the user changes a stored card.
    void change(const QString& remark) {
        w.txtOsservazioni->setText(remark);
        w.cmdSalva->click();
        // The save's message is discarded so the next check sees only what the PDF command says.
        env.takeMessages();
    }
    // Sorted by name, so the original comes before rev1 and rev2.
    QStringList pdfFiles() const {
        return QDir(folder()).entryList({u"RdP_*.pdf"_s}, QDir::Files, QDir::Name);
    }
    // The register must start with the UTF-8 byte order mark; a file without it, or a missing one,
    // gives an empty list; lines are split on CRLF, empty ones skipped, and the header counts as a
    // line.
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
    // The system temporary folder is created before each test if absent.
    void init() { QDir(QDir::tempPath()).mkpath(u"."_s); }
    void archivalPdfOfTheStoredCard();
    void fileNames_data();
    void fileNames();
    void onlyAStoredCardJustAsStored();
    void revisionsInsteadOfReplacement();
    void registerCells();
    void olderRegisterStillRead();
    void revisionLineFitsOneLine();
    void oneFileNamePerReport_data();
    void oneFileNamePerReport();
    void revisionNameOfAnotherReport();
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
    // The number 42/2026 gives the file RdP_42-2026.pdf in the year folder.
    const QString pdf = c.folder() + u"/RdP_42-2026.pdf"_s;
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({{MsgKind::Confirmation, kCreated}}));
    // Answering yes to the open question records the PDF's native path as opened.
    QCOMPARE(c.env.opened, QStringList{QDir::toNativeSeparators(pdf)});
    // No program for PDFs: the user is told where the file is, as the e-mail command does.
    c.env.openFails = true;
    c.env.answers = {true};
    c.w.cmdPDF->click();
    // The second PDF command finds the card unchanged since issue: it makes nothing new, names the
    // existing file and, since opening fails, names its folder.
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>(
                 {{MsgKind::Confirmation, kUnchanged.arg(u"RdP_42-2026.pdf"_s)},
                  warning(u"Attenzione: non è stato possibile avviare un programma per visualizzare "
                          u"il PDF.\r\n\r\nIl PDF si trova nella cartella: "_s +
                          QDir::toNativeSeparators(c.folder()))}));
    c.env.openFails = false;

    // Only when CAMPIONIX_SHOTS is set is a copy of the PDF kept in /tmp.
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
    // The three captures are the emb, sub and uni columns of a font line; each font must be
    // embedded (first column yes).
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
    // Every /SMask entry must be /SMask /None.
    QCOMPARE(bytes.count("/SMask"), bytes.count("/SMask /None")); // PDF/A-1 has no transparency
    // 0 means qpdf found neither errors nor warnings.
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

// Slash, backslash, blank, dot and signs such as ° · ½ each become '-'; letters (accented ones, Œ,
// Ž), digits, '-' and '_' stay; outer blanks go; an empty or blank number gives no name.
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
    // value_or maps "no name" to a null string, matching the null file of the last two rows.
    QCOMPARE(reportPdfName(number).value_or(QString()), file);
}

void TestReportPdf::onlyAStoredCardJustAsStored() {
    Card c;
    // A new card: nothing is stored, nothing is made.
    c.w.txtNumRap->setText(u"1"_s);
    c.w.cmdPDF->click();
    c.w.cmdEmail->click();
    // A card never saved gets the same warning from the PDF and the e-mail commands, and no PDF
    // folder is created.
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({warning(kSaveFirst), warning(kSaveFirst)}));
    QVERIFY(!QDir(c.env.path(u"Rapporti_PDF"_s)).exists());

    // A stored card changed on screen, a remark or a result line alike.
    c.saveNew(u"5"_s);
    c.env.takeMessages();
    // Each changed box alone refuses the PDF; it is cleared afterwards so the screen matches the
    // stored card again.
    for (QLineEdit* box : {c.w.txtOsservazioni, c.w.txtRisultato(30)}) {
        box->setText(u"cambiato"_s);
        c.w.cmdPDF->click();
        QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{warning(kSaveFirst)});
        box->clear();
    }
    // Blanks a save would trim do not count as a change.
    c.w.txtCampione->setText(u"  Acqua di pozzo "_s);
    // The open question is answered no; the PDF is made all the same.
    c.env.answers = {false};
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({{MsgKind::Confirmation, kCreated}}));
    QVERIFY(QFile::exists(c.folder() + u"/RdP_5.pdf"_s));

    // A stored card without a number (written by another copy) is refused with the number's warning.
    c.writeArchive({report(QString())});
    // The archive was rewritten, so Primo loads its only card, the one without a number.
    c.w.cmdPrimo->click();
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{warning(kNumberMissing)});
}

// Each step fixes the clock, saves a remark if it has one, sets the revision answer, declines
// opening the file, asks for the PDF, and checks messages, questions, files and register lines;
// every PDF issued earlier must keep its bytes.
void TestReportPdf::revisionsInsteadOfReplacement() {
    Card c;
    c.saveNew();
    c.env.takeMessages();
    const QString first = u"RdP_42-2026.pdf"_s, rev1 = u"RdP_42-2026_rev1.pdf"_s,
                  rev2 = u"RdP_42-2026_rev2.pdf"_s;
    const QString longReason =
        u"Corretto il metodo di prova del pH e aggiunte le osservazioni richieste dal committente dopo la "
        u"lettura del rapporto, con il riferimento alla sua lettera del 2 febbraio e al verbale di prelievo"_s;
    struct Step {
        const char* what;
        QDateTime at;
        QString remark;                // saved before asking for the PDF; empty: the card stays as it is
        std::optional<QString> reason; // the answer to the revision question; none: Annulla
        bool asked;                    // the revision question is asked
        QList<ShownMessage> shown;
        QStringList files;
        int lines; // of the register, its header included
    };
    const QDateTime day1(QDate(2026, 2, 3), QTime(7, 5, 42)), day2(QDate(2026, 2, 4), QTime(9, 0, 0)),
        day3(QDate(2026, 2, 5), QTime(10, 30, 0));
    const Step steps[] = {
        {"first issue", day1, {}, {}, false, {{MsgKind::Confirmation, kCreated}}, {first}, 2},
        {"unchanged card", day2, {}, {}, false, {{MsgKind::Confirmation, kUnchanged.arg(first)}}, {first}, 2},
        {"changed card, Annulla", day2, u"Conforme."_s, std::nullopt, true, {}, {first}, 2},
        {"changed card, no reason", day2, {}, u"   "_s, true, {warning(kNoReason)}, {first}, 2},
        {"changed card with a reason",
         day2,
         {},
         u"Corretto il valore del pH."_s,
         true,
         {{MsgKind::Confirmation, kRevised.arg(1).arg(rev1)}},
         {first, rev1},
         3},
        {"unchanged since the revision",
         day3,
         {},
         {},
         false,
         {{MsgKind::Confirmation, kUnchanged.arg(rev1)}},
         {first, rev1},
         3},
        {"a second change",
         day3,
         u"Conforme ai limiti di legge."_s,
         longReason,
         true,
         {{MsgKind::Confirmation, kRevised.arg(2).arg(rev2)}},
         {first, rev1, rev2},
         4},
    };
    // Bytes of each PDF as first seen, keyed by file name.
    QMap<QString, QByteArray> issued;
    for (const Step& step : steps) {
        app().setClock([at = step.at] { return at; });
        if (!step.remark.isEmpty()) c.change(step.remark);
        c.questions.clear();
        c.answerRevision(step.reason);
        c.env.answers = {false};
        c.w.cmdPDF->click();
        QCOMPARE(c.env.takeMessages(), step.shown);
        QCOMPARE(c.questions, step.asked ? QStringList{kRevisionQuestion} : QStringList{});
        QCOMPARE(c.pdfFiles(), step.files);
        QCOMPARE(c.registerLines().size(), step.lines);
        // No issued PDF is ever written again.
        for (auto it = issued.cbegin(); it != issued.cend(); ++it)
            QVERIFY2(fileBytes(c.folder() + u'/' + it.key()) == it.value(), step.what);
        // New files are recorded after the check, so each is compared from the next step on.
        for (const QString& f : step.files)
            if (!issued.contains(f)) issued.insert(f, fileBytes(c.folder() + u'/' + f));
    }

    // The register says what each revision replaces, with that file's hash, and why.
    const QStringList lines = c.registerLines();
    QCOMPARE(lines[0], kHeader);
    const QStringList r0 = ReportRegister::splitCsvLine(lines[1]);
    const QStringList r1 = ReportRegister::splitCsvLine(lines[2]);
    const QStringList r2 = ReportRegister::splitCsvLine(lines[3]);
    // Cell 5 is the file; cells 8 to 12 are revision, replaced file, its hash, reason and signer:
    // the first issue is revision 0 with the rest empty.
    QCOMPARE(r0.mid(5, 1) + r0.mid(8), QStringList({first, u"0"_s, {}, {}, {}, {}}));
    // Cells 0 and 1 hold the issue time of the revision (the clock of day 2) and the card's
    // number.
    QCOMPARE(r1.mid(0, 2), QStringList({u"04/02/2026 09:00:00"_s, u"42/2026"_s}));
    QCOMPARE(r1.mid(5, 1) + r1.mid(8), QStringList({rev1,
                                                    u"1"_s,
                                                    first,
                                                    QString::fromLatin1(sha256Hex(issued[first])),
                                                    u"Corretto il valore del pH."_s,
                                                    {}}));
    // The file's hash is sha256sum's; the card's is that of its stored record bytes.
    QCOMPARE(r1[6], run(u"sha256sum"_s, {c.folder() + u'/' + rev1}).left(64));
    // The card is the archive's first record; cell 7 of rev2 is the hash of its bytes after the
    // second change.
    const QByteArray record = fileBytes(c.archive()).left(TSchedaRapporto::Size);
    QCOMPARE(r2[7].toLatin1(), QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex());
    QCOMPARE(r2.mid(5, 1) + r2.mid(8),
             QStringList({rev2, u"2"_s, rev1, QString::fromLatin1(sha256Hex(issued[rev1])), longReason, {}}));

    // The revision line on the page's bottom margin, in the document information and in the XMP.
    const QString line1 =
        u"Revisione 1 del 04/02/2026: sostituisce RdP_42-2026.pdf emesso il 03/02/2026. Motivo: Corretto il "
        u"valore del pH."_s;
    const QString line2 =
        u"Revisione 2 del 05/02/2026: sostituisce RdP_42-2026_rev1.pdf emesso il 04/02/2026. Motivo: "_s +
        longReason + u'.';
    const QString page1 = pdfLayoutText(c.folder() + u'/' + rev1).simplified();
    QVERIFY2(page1.endsWith(line1), qPrintable(page1.right(200)));
    const QString page2 = pdfLayoutText(c.folder() + u'/' + rev2).simplified();
    // The part of line2 up to and including "Motivo: " (8 characters) must appear on the page;
    // from there the page text must end in "…." and be shorter than line2, and all but its last
    // two characters must begin line2.
    const QString head2 = line2.left(line2.indexOf(u"Motivo: "_s) + 8);
    const qsizetype at = page2.indexOf(head2);
    QVERIFY2(at >= 0, qPrintable(page2.right(300)));
    const QString shown2 = page2.mid(at);
    QVERIFY2(shown2.endsWith(u"…."_s) && shown2.size() < line2.size(), qPrintable(shown2));
    QVERIFY(line2.startsWith(shown2.chopped(2)));
    // The first issue carries no revision line.
    QVERIFY(!pdfLayoutText(c.folder() + u'/' + first).contains(u"Revisione"_s));
    const auto info2 = pdfInfo(c.folder() + u'/' + rev2);
    // The document information keeps the whole line, uncut, as Keywords and after the analysis in
    // the Subject.
    QCOMPARE(info2.value(u"Keywords"_s), line2);
    QCOMPARE(info2.value(u"Subject"_s), u"ANALISI CHIMICA - "_s + line2);
    const QByteArray bytes2 = issued[rev2];
    const QString xmp =
        QString::fromUtf8(bytes2.mid(bytes2.indexOf("<?xpacket begin"),
                                     bytes2.indexOf("<?xpacket end") - bytes2.indexOf("<?xpacket begin")));
    QVERIFY(xmp.contains(u"<pdf:Keywords>"_s + line2 + u"</pdf:Keywords>"_s));
    QVERIFY(xmp.contains(u"<rdf:li xml:lang=\"x-default\">ANALISI CHIMICA - "_s + line2 + u"</rdf:li>"_s));

    // An independent validator says all of them are PDF/A-1b.
    const QStringList files{c.folder() + u'/' + first, c.folder() + u'/' + rev1, c.folder() + u'/' + rev2};
    // A file missing from the findings counts as a failure through the default {"missing"}.
    const QMap<QString, QStringList> findings = pdfaFindings(files);
    for (const QString& f : files)
        QVERIFY2(findings.value(f, {u"missing"_s}).isEmpty(),
                 qPrintable(f + u": "_s + findings.value(f).join(u"; "_s)));
}

void TestReportPdf::registerCells() {
    // Quoted where needed, read back the same; one line per PDF; no cell a spreadsheet takes for a formula.
    QCOMPARE(ReportRegister::csvLine({u"a;b"_s, u"say \"hi\""_s, u" x"_s, u"plain"_s}),
             QByteArray("\"a;b\";\"say \"\"hi\"\"\";\" x\";plain\r\n"));
    QCOMPARE(ReportRegister::csvLine({u"=SOMMA(A1)"_s, u"@x"_s, u"a\r\nb"_s, u"Città"_s}),
             QByteArray("'=SOMMA(A1);'@x;a  b;Citt\xC3\xA0\r\n"));
    QCOMPARE(ReportRegister::splitCsvLine(u"\"a;b\";\"say \"\"hi\"\"\";\" x\";plain"_s),
             QStringList({u"a;b"_s, u"say \"hi\""_s, u" x"_s, u"plain"_s}));

    // A number a spreadsheet would take for a formula is still the card's number when read back.
    Card c;
    c.saveNew(u"-5"_s);
    c.env.takeMessages();
    c.env.answers = {false};
    c.w.cmdPDF->click();
    // The number -5 is written with an apostrophe in front, and the second PDF command still
    // recognises the card as unchanged.
    QVERIFY(c.registerLines()[1].contains(u";'-5;"_s));
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>({{MsgKind::Confirmation, kCreated},
                                  {MsgKind::Confirmation, kUnchanged.arg(u"RdP_-5.pdf"_s)}}));

    // A register whose last line was cut short gets a line of its own after it.
    c.change(u"Rivisto."_s);
    // The cut line is appended without a line end.
    QFile r(c.registerPath());
    QVERIFY(r.open(QIODevice::Append));
    r.write("cut;short");
    r.close();
    c.answerRevision(u"Rivisto."_s);
    c.env.answers = {false};
    c.w.cmdPDF->click();
    const QStringList after = c.registerLines();
    // Header, first issue, the cut line kept as it was, and the revision line starting on a line
    // of its own.
    QCOMPARE(after.size(), 4);
    QCOMPARE(after[2], u"cut;short"_s);
    QVERIFY(after[3].contains(u";RdP_-5_rev1.pdf;"_s));
}

void TestReportPdf::olderRegisterStillRead() {
    Card c;
    c.saveNew();
    c.env.takeMessages();
    c.env.answers = {false};
    c.w.cmdPDF->click();
    c.env.takeMessages();
    // The same PDF as a register of eight columns records it, with its lines of the replace question.
    const QStringList cells = ReportRegister::splitCsvLine(c.registerLines()[1]);
    // An eight-column register: the header, a line with 64 zeros as the file's hash, then the real
    // line's first eight cells.
    const QByteArray old =
        "\xEF\xBB\xBF" + ReportRegister::csvLine(kOldHeader.split(u';')) +
        ReportRegister::csvLine(cells.mid(0, 5) + QStringList{cells[5], QString(64, u'0'), cells[7]}) +
        ReportRegister::csvLine(cells.mid(0, 8));
    QVERIFY(writeFileBytes(c.registerPath(), old));
    // Unchanged: the latest line of the file counts.
    c.env.answers = {false};
    c.w.cmdPDF->click();
    // The last line, whose hash matches the file, decides: the card counts as unchanged.
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>({{MsgKind::Confirmation, kUnchanged.arg(u"RdP_42-2026.pdf"_s)}}));
    // Changed: a revision, its line after the old ones, the old lines kept byte for byte.
    c.change(u"Conforme."_s);
    c.answerRevision(u"Osservazioni aggiunte."_s);
    c.env.answers = {false};
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>({{MsgKind::Confirmation, kRevised.arg(1).arg(u"RdP_42-2026_rev1.pdf"_s)}}));
    const QByteArray now = fileBytes(c.registerPath());
    QVERIFY(now.startsWith(old));
    const QStringList added = ReportRegister::splitCsvLine(c.registerLines().last());
    // The new line has all 13 columns and records revision 1 replacing the original file.
    QCOMPARE(added.size(), 13);
    QCOMPARE(added.mid(8, 2), QStringList({u"1"_s, u"RdP_42-2026.pdf"_s}));
}

void TestReportPdf::revisionLineFitsOneLine() {
    const QDate d1(2026, 2, 4), d0(2026, 2, 3);
    // Arguments are the revision, its date, the replaced file, that file's date, the reason and a
    // width in millimetres; the blanks in the reason collapse and a period closes it.
    const QString whole = revisionLine(3, d1, u"RdP_7_rev2.pdf"_s, d0, u"  Valore   corretto "_s, 188);
    QCOMPARE(
        whole,
        u"Revisione 3 del 04/02/2026: sostituisce RdP_7_rev2.pdf emesso il 03/02/2026. Motivo: Valore corretto."_s);
    const QString reason = QString(u"motivo lungo "_s).repeated(30);
    const QString cut = revisionLine(3, d1, u"RdP_7_rev2.pdf"_s, d0, reason, 188);
    QVERIFY2(cut.endsWith(u"…."_s), qPrintable(cut));
    QVERIFY(cut.startsWith(
        u"Revisione 3 del 04/02/2026: sostituisce RdP_7_rev2.pdf emesso il 03/02/2026. Motivo: motivo lungo"_s));
    // The cut line fits 188 mm in 7-point Arial, while two more characters would take it past 180
    // mm, so the cut is near the width.
    const QFontMetricsF metrics(PageReport::font(u"Arial"_s, 7, false));
    QVERIFY(metrics.horizontalAdvance(cut) <= 188 * PageReport::kUnitsPerMm);
    QVERIFY(metrics.horizontalAdvance(cut + u"mo"_s) > 180 * PageReport::kUnitsPerMm);
    // Without a width the result equals that of width 0.
    QCOMPARE(revisionLine(3, d1, u"RdP_7_rev2.pdf"_s, d0, reason),
             revisionLine(3, d1, u"RdP_7_rev2.pdf"_s, d0, reason, 0));
}

// Pairs of numbers that give one file name; in the letter case row the file takes the first
// number's case, so names are compared regardless of case.
void TestReportPdf::oneFileNamePerReport_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("file");
    QTest::newRow("slash and dash") << u"42/2025"_s << u"42-2025"_s << u"RdP_42-2025.pdf"_s;
    QTest::newRow("slash and blank") << u"42/2025"_s << u"42 2025"_s << u"RdP_42-2025.pdf"_s;
    QTest::newRow("letter case") << u"A1"_s << u"a1"_s << u"RdP_A1.pdf"_s;
}

void TestReportPdf::oneFileNamePerReport() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, file);
    Card c;
    c.writeArchive({report(first), report(second)});
    c.w.cmdPrimo->click();
    c.env.answers = {false};
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({{MsgKind::Confirmation, kCreated}}));
    const QByteArray pdf = fileBytes(c.folder() + u'/' + file);
    const QByteArray reg = fileBytes(c.registerPath());
    const QString refused =
        u"Attenzione: il file %1 è già stato emesso per il rapporto di prova n. %2.\r\n\r\n"
        u"Il PDF del rapporto n. %3 non è stato creato: i due numeri danno lo stesso nome di "
        u"file. Cambiare il numero del rapporto."_s.arg(file, first, second);
    // By the card, and by e-mail: refused before anything is written.
    c.w.cmdUltimo->click();
    MailStub stub;
    c.w.cmdPDF->click();
    c.w.cmdEmail->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>({warning(refused), warning(refused)}));
    QVERIFY(stub.args().isEmpty());
    QCOMPARE(c.pdfFiles(), QStringList{file});
    QCOMPARE(fileBytes(c.folder() + u'/' + file), pdf);
    QCOMPARE(fileBytes(c.registerPath()), reg);
    // The year's run does not make it either, and names the report the file belongs to.
    c.writeArchive({report(second)});
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>{
                 info(u"Creati 0 PDF, invariati 0, non creati 1.\r\n\r\nPrimo non creato: scheda 1: "
                      u"il file %1 è già stato emesso per il rapporto di prova n. %2."_s.arg(file, first))});
    QCOMPARE(fileBytes(c.registerPath()), reg);

    // In one run, the second card of a file name is not made either.
    Card d;
    d.writeArchive({report(first), report(second)});
    d.w.cmdPDFAnno->click();
    QCOMPARE(d.env.takeMessages(),
             QList<ShownMessage>{
                 info(u"Creati 1 PDF, invariati 0, non creati 1.\r\n\r\nPrimo non creato: scheda 2: "
                      u"il numero %1 dà lo stesso file del numero %2 della scheda 1."_s.arg(second, first))});
    QCOMPARE(d.pdfFiles(), QStringList{file});
}

void TestReportPdf::revisionNameOfAnotherReport() {
    Card c;
    c.writeArchive({report(u"7"_s), report(u"7_REV1"_s)});
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(u"Creati 2 PDF, invariati 0, non creati 0."_s)});
    // Report 7 changed: its first revision would be the other report's file.
    c.w.cmdPrimo->click();
    c.change(u"Rivisto."_s);
    c.answerRevision(u"Rivisto."_s);
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>{
                 warning(u"Attenzione: il file RdP_7_REV1.pdf è già stato emesso per il rapporto di "
                         u"prova n. 7_REV1.\r\n\r\nIl PDF del rapporto n. 7 non è stato creato: i due "
                         u"numeri danno lo stesso nome di file. Cambiare il numero del rapporto."_s)});
    QCOMPARE(c.pdfFiles(), QStringList({u"RdP_7.pdf"_s, u"RdP_7_REV1.pdf"_s}));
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
    // Something not registered sits under the PDF's name: it is never written over.
    QVERIFY(QDir().mkpath(pdf));
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>{error(u"Si è verificato un errore: il file "_s + pdf +
                                       u" esiste già e un PDF emesso non viene mai sostituito."_s)});
    QVERIFY(!QFile::exists(c.registerPath()));
    QVERIFY(QDir().rmdir(pdf));
    // The register line cannot be written: the PDF just made goes too, nothing is issued.
    QVERIFY(writeFileBytes(c.registerPath(),
                           "\xEF\xBB\xBF" + kHeader.toUtf8() + "\r\n" + QByteArray(300000, 'x')));
    {
        FileSizeLimit limit(200000);
        c.w.cmdPDF->click();
    }
    shown = c.env.takeMessages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.startsWith(
                 u"Si è verificato un errore: il registro dei PDF non può essere aggiornato"_s),
             qPrintable(shown[0].text));
    // Hidden files are listed too, so anything left beside the register would show.
    QCOMPARE(QDir(c.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Registro.csv"_s});
}

void TestReportPdf::email_data() {
    QTest::addColumn<Clients>("clients");
    QTest::addColumn<QStringList>("recipients");
    // Clients are matched by name regardless of case and outer blanks, the later card wins, and an
    // empty or non-address e-mail gives no recipient; several addresses split on ';', ',' or
    // blanks keep only the plain ones.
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
    // Expected xdg-email arguments; the recipients follow the attachment.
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

    // The card changed and was saved: a revision, with its reason asked first, and it is the one sent.
    c.change(u"Conforme."_s);
    c.answerRevision(u"Aggiunte le osservazioni."_s);
    c.w.cmdEmail->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{});
    QCOMPARE(c.questions, QStringList{kRevisionQuestion});
    QCOMPARE(c.registerLines().size(), 3);
    // Index 6 is the attachment after --attach; it is now the revision.
    expected[6] = c.folder() + u"/RdP_42-2026_rev1.pdf"_s;
    QCOMPARE(stub.args(), expected);
    // Annulla sends nothing.
    c.change(u"Conforme ai limiti."_s);
    c.answerRevision(std::nullopt);
    // With the args file gone, an empty list afterwards shows the stub never ran.
    QFile::remove(stub.bin.filePath(u"args"_s));
    c.w.cmdEmail->click();
    QVERIFY(stub.args().isEmpty());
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
        // With no xdg-email on PATH and with one exiting 3, the user gets the same warning naming
        // the PDF's path; the failing stub did run, and the PDF stays.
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
    // The hook sees each step: it records the step number and the label, requires the dialog
    // shown, and at step 12 saves a screenshot when CAMPIONIX_SHOTS is set.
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
    // The header plus one line per card.
    QCOMPARE(c.registerLines().size(), 31);
    const QByteArray before = fileBytes(c.registerPath());

    // Nothing changed: nothing is written.
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(u"Creati 0 PDF, invariati 30, non creati 0."_s)});
    QCOMPARE(fileBytes(c.registerPath()), before);

    // A card changed by another copy needs a revision with its own reason: it is listed, not made; a PDF
    // touched by hand is not made again either. Nothing issued is written over.
    cards[4].setText(u"Osservazioni", u"Rivisto."_s);
    cards[11].setText(u"Osservazioni", u"Rivisto."_s);
    c.writeArchive(cards);
    QFile touched(c.folder() + u"/RdP_9-2026.pdf"_s);
    QVERIFY(touched.open(QIODevice::Append));
    touched.write("\n");
    touched.close();
    const QByteArray five = fileBytes(c.folder() + u"/RdP_5-2026.pdf"_s);
    c.w.cmdPDFAnno->click();
    QCOMPARE(
        c.env.takeMessages(),
        QList<ShownMessage>{info(
            u"Creati 0 PDF, invariati 27, non creati 3.\r\n\r\nPrimo non creato: scheda 5: modificato dopo "
            u"l'emissione.\r\n\r\nModificati dopo l'emissione (la revisione si emette dalla scheda, con il "
            u"suo "
            u"motivo): n. 5/2026, 12/2026."_s)});
    QCOMPARE(fileBytes(c.registerPath()), before);
    QCOMPARE(fileBytes(c.folder() + u"/RdP_5-2026.pdf"_s), five);
    QCOMPARE(c.pdfFiles().size(), 30);
    // The hook is cleared so later tests run without it.
    ProgressSteps::setHook({});
}

void TestReportPdf::yearRunCancelAndCauses() {
    Card c;
    QList<TSchedaRapporto> cards;
    for (int k = 1; k <= 30; ++k)
        cards << report(QString::number(k));
    c.writeArchive(cards);
    // Cancelling at step 3 stops the run: three PDFs made, the other 27 cards not examined, and
    // the header plus three register lines.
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
