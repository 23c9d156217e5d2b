// Report PDFs signed digitally with a throwaway certificate made here (an NSS database in a
// temporary folder, self-signed certificates made with certutil): what pdfsig and the PDF/A
// validator say of the signed files, the wrong password, an expired or missing certificate, the
// certificate window driven as a user, and the check of a card's latest PDF.

#include "output/pdfsignature.h"
#include "reports/frmfirma.h"
#include "reports/frmrapporti.h"
#include "reports/reportpdf.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/pdftools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// Password given to certutil when the database is made and typed into every password box that Card
// answers; the certificate-window test also checks that it appears nowhere in the saved choice
// file.
const QString kPassword = u"segreto"_s;
// Nickname and common name of the valid certificate made in initTestCase, and so also the signer
// name expected from pdfsig, in the register and in the card's check message.
const QString kHolder = u"Mario Rossi"_s;
// Tail that each refusal warning ends with when no PDF is issued; the comparisons take the whole
// message text, so the line breaks must match exactly.
const QString kNotIssued = u"\r\n\r\nIl PDF non è stato emesso."_s;

// Real calendar date as dd/MM/yyyy; it agrees with the program's own dates because Card sets the
// app clock to the current date, only fixing the time of day.
QString today() {
    return QDate::currentDate().toString(u"dd/MM/yyyy"_s);
}

// The throwaway NSS database of this test program: NSS reads one database per process.
QTemporaryDir& nssFolder() {
    // Function-local static, built on first call and kept until the process ends, so every test
    // and every Card use the same database folder; NSS opens one database per process, so a second
    // folder would not be read.
    static QTemporaryDir dir;
    return dir;
}
// The sql: prefix makes NSS open the SQLite-format database in the folder; the same string goes to
// certutil, to pdfsig and into each saved signing choice, so all three see the same certificates.
QString nssDb() {
    return u"sql:"_s + nssFolder().path();
}

// Starts the tool, waits up to 60 seconds for it, and returns everything it printed; the exit code
// is written only when the caller passes a place for it.
QString run(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    // Merged channels put the tool's error text into the returned string, which QVERIFY2 prints
    // when a step fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (code) *code = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

// What pdfsig says of a file.
QString pdfsig(const QString& path) {
    // pdfsig is pointed at the same NSS database, so it can find the certificates made here when
    // it reports on the signature.
    return run(u"pdfsig"_s, {u"-nssdir"_s, nssDb(), path});
}

// One report card window with its own test environment, set at construction to sign with a chosen
// certificate and to answer the modal windows it opens; it must outlive every click, because the
// modal handler captures this.
struct Card {
    TestEnv env;
    TfrmRapporti w;
    // Counts every password box shown, so the tests can check how often issuing asked for the
    // password across the run.
    int passwordsAsked = 0;
    std::optional<QString> password = kPassword; // none: Annulla in the password box
    // Called for any modal window other than the password box; left empty, those windows get 0,
    // which is QDialog::Rejected, as if cancelled.
    std::function<int(QDialog*)> other;          // the other modal windows
    explicit Card(const QString& nickname = kHolder, bool visible = true) {
        // Today, while the certificate is valid.
        app().setClock([] { return QDateTime(QDate::currentDate(), QTime(7, 5, 42)); });
        // The archive path only names a file in the environment's folder; it does not need to
        // exist before saveNew.
        w.lblFile->setText(env.path(u"2026.rap"_s));
        // The choice is saved before any click, so the first PDF already uses this nickname; an
        // empty nickname saves a choice with no certificate, which gives unsigned PDFs.
        choose(nickname, visible);
        env.onModal = [this](QDialog* d) {
            if (d->objectName() == u"frmPasswordFirma"_s) {
                ++passwordsAsked;
                // No password set plays the user pressing Annulla in the password box; the test
                // then expects the warning that signing is impossible without the password.
                if (!password) return int(QDialog::Rejected);
                qobject_cast<QInputDialog*>(d)->setTextValue(*password);
                return int(QDialog::Accepted);
            }
            return other ? other(d) : 0;
        };
    }
    void choose(const QString& nickname, bool visible) {
        // QVERIFY returns only from this helper, so a failed save is reported as a failure while
        // the calling constructor or test carries on.
        QVERIFY(PdfSignature::saveChoice({nickname, nickname, visible, nssDb()}));
    }
    // Folder where the tests expect the 2026 PDFs and their register; the card's own buttons
    // create it.
    QString folder() const { return env.path(u"Rapporti_PDF/2026"_s); }
    QString registerPath() const { return folder() + u"/Registro.csv"_s; }
    // Fills the fields a saved report needs and clicks Salva; the number 42/2026 later shows up in
    // file names as RdP_42-2026, with the slash turned into a hyphen.
    void saveNew(const QString& number = u"42/2026"_s) {
        w.txtLaboratorio->setText(u"Laboratorio Alfa"_s);
        w.txtCliente->setText(u"Rossi Srl"_s);
        w.txtNumRap->setText(number);
        w.txtData->setText(u"03/02/2026"_s);
        w.txtAnalisi->setText(u"ANALISI CHIMICA"_s);
        w.txtCampione->setText(u"Acqua di pozzo"_s);
        w.cmdSalva->click();
        // Saving's own messages are dropped, so the next takeMessages holds only what the PDF step
        // said.
        env.takeMessages();
    }
    // Name order keeps the listing the same from run to run.
    QStringList pdfFiles() const { return QDir(folder()).entryList({u"*.pdf"_s}, QDir::Files, QDir::Name); }
};

} // namespace

class TestReportSign : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before every test: creates the database and the two self-signed certificates that
    // all the later tests rely on.
    void initTestCase();
    // NSS keeps a good password for the rest of the run: the refusals come first.
    void wrongOrNoPasswordIssuesNothing();
    void certificateWindow();
    void signedPdfs();
    void expiredOrMissingCertificate();
};

void TestReportSign::initTestCase() {
    // The temporary folder can fail to be created; checking it first keeps the later file writes
    // and certutil calls from running against an invalid path.
    QVERIFY(nssFolder().isValid());
    const QString pw = nssFolder().filePath(u"password.txt"_s);
    // certutil -f reads the database password from this file's first line; the trailing newline
    // ends that line.
    QVERIFY(writeFileBytes(pw, kPassword.toUtf8() + '\n'));
    // 64 random bytes passed to certutil -z as seed noise, so key generation runs unattended
    // instead of asking for keyboard input.
    QByteArray noise(64, Qt::Uninitialized);
    for (char& b : noise)
        b = char(QRandomGenerator::global()->generate());
    const QString noiseFile = nssFolder().filePath(u"noise.bin"_s);
    QVERIFY(writeFileBytes(noiseFile, noise));
    int code = 0;
    // -N creates the empty database, protected by the password read from the file.
    QString out = run(u"certutil"_s, {u"-N"_s, u"-d"_s, nssDb(), u"-f"_s, pw}, &code);
    QVERIFY2(code == 0, qPrintable(out));
    // Validity is set with -v (length in months) and -w (start offset in months from now); for
    // example 12 and -30 give a certificate that started 30 months ago and ended 18 months ago.
    const struct {
        QString nickname, subject, months, warp;
    } certificates[] = {
        // Valid from a month ago for two years.
        {kHolder, u"CN=Mario Rossi,O=Laboratorio Alfa,C=IT"_s, u"24"_s, u"-1"_s},
        // Valid from 30 months ago for 12 months: expired a year and a half ago.
        {u"Luigi Bianchi"_s, u"CN=Luigi Bianchi,O=Laboratorio Alfa,C=IT"_s, u"12"_s, u"-30"_s},
    };
    for (const auto& c : certificates) {
        // -S -x makes a self-signed certificate in one step, with an RSA 2048-bit key, trust flags
        // CTu,Cu,Cu and key usages for signing, named by the -n nickname.
        out = run(u"certutil"_s, {u"-S"_s,    u"-x"_s,         u"-d"_s,
                                  nssDb(),    u"-f"_s,         pw,
                                  u"-z"_s,    noiseFile,       u"-n"_s,
                                  c.nickname, u"-s"_s,         c.subject,
                                  u"-t"_s,    u"CTu,Cu,Cu"_s,  u"-k"_s,
                                  u"rsa"_s,   u"-g"_s,         u"2048"_s,
                                  u"-v"_s,    c.months,        u"-w"_s,
                                  c.warp,     u"--keyUsage"_s, u"digitalSignature,nonRepudiation"_s},
                  &code);
        QVERIFY2(code == 0, qPrintable(out));
    }
    // Once the certificates exist, the password file is deleted; later the password is only typed
    // into the password box.
    QFile::remove(pw);
}

void TestReportSign::wrongOrNoPasswordIssuesNothing() {
    // The default Card signs visibly with the valid certificate, so only the password decides the
    // outcome here.
    Card c;
    c.saveNew();
    // A wrong password gives one prompt and then the refusal, with no second attempt.
    c.password = u"sbagliata"_s;
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>{warning(
                 u"Attenzione: la password del certificato (o il PIN della smart card) non è corretta."_s +
                 kNotIssued)});
    QCOMPARE(c.passwordsAsked, 1);
    // With password unset the box is answered with Annulla.
    c.password.reset();
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>{
                 warning(u"Attenzione: senza la password del certificato (o il PIN della smart card) "
                         u"non è possibile firmare."_s +
                         kNotIssued)});
    // The year's run refuses too; only the number of messages is checked here, not their text.
    c.w.cmdPDFAnno->click();
    QCOMPARE(c.env.takeMessages().size(), 1);
    // No file, no register line, nothing half-signed anywhere in the folder.
    QVERIFY(!QDir(c.env.path(u"Rapporti_PDF"_s)).exists() || c.pdfFiles().isEmpty());
    QVERIFY(!QFile::exists(c.registerPath()));
}

void TestReportSign::certificateWindow() {
    // Starts with no certificate chosen and no visible box, so the window opens on its Nessuna
    // firma row.
    Card c(QString(), false);
    QStringList rows;
    QString folderShown;
    int windows = 0;
    int firstRow = -1;
    QList<ShownMessage> refused;
    bool shownAsChosen = false;
    // Driven as a user: the expired certificate refused, then the holder's row, the visible box, OK.
    c.other = [&](QDialog* d) -> int {
        auto* f = qobject_cast<TfrmFirma*>(d);
        if (!f) return 0;
        ++windows;
        rows.clear();
        for (int i = 0; i < f->lstCertificati->count(); ++i)
            rows << f->lstCertificati->item(i)->text();
        folderShown = f->lblCartella->text();
        if (windows == 1) {
            firstRow = f->lstCertificati->currentRow();
            // filter gives the rows that mention the name, value(0) the first of them or an empty
            // string, and indexOf maps it back to a row number; a missing row gives -1.
            f->lstCertificati->setCurrentRow(int(rows.indexOf(rows.filter(u"Luigi Bianchi"_s).value(0))));
            f->btnOK->click(); // expired: refused, the window stays
            refused = c.env.takeMessages();
            // The holder's row is clicked at its centre with the mouse, so the choice goes through
            // the list's own selection handling rather than setCurrentRow.
            QListWidgetItem* mine = f->lstCertificati->item(int(rows.indexOf(rows.filter(kHolder).value(0))));
            QTest::mouseClick(f->lstCertificati->viewport(), Qt::LeftButton, {},
                              f->lstCertificati->visualItemRect(mine).center());
            // Ticking the visible box here is what makes the saved choice visible, checked below.
            QTest::mouseClick(f->chkFirmaVisibile, Qt::LeftButton);
            f->btnOK->click();
        } else if (windows == 2) {
            // Shown again as chosen; Annulla keeps it.
            shownAsChosen = f->lstCertificati->currentItem()->text().startsWith(kHolder) &&
                            f->chkFirmaVisibile->isChecked();
            f->lstCertificati->setCurrentRow(0);
            f->btnAnnulla->click();
        } else {
            f->lstCertificati->setCurrentRow(0);
            f->btnOK->click();
        }
        // The dialog's result, as set by OK or Annulla, becomes the value the card sees as the
        // window's outcome.
        return d->result();
    };
    c.w.cmdFirma->click();
    QCOMPARE(windows, 1);
    QCOMPARE(firstRow, 0); // nothing chosen yet
    QCOMPARE(refused,
             QList<ShownMessage>{warning(u"Attenzione: il certificato scelto per la firma (Luigi Bianchi) "
                                         u"è scaduto.\r\n\r\nScegliere un altro certificato."_s)});
    // One row for no signature plus one for each of the two certificates in the database.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], u"Nessuna firma"_s);
    const QString prefix = u"Mario Rossi  -  emesso da Mario Rossi  -  valido fino al "_s;
    const QString mine = rows.filter(prefix).value(0);
    const QDate until = QDate::fromString(mine.mid(prefix.size()), u"dd/MM/yyyy"_s);
    // The holder's certificate starts a month ago and lasts 24 months, so it ends about 23 months
    // from today; one day of slack is allowed for month arithmetic.
    QVERIFY2(qAbs(until.daysTo(QDate::currentDate().addMonths(23))) <= 1, qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.filter(u"Luigi Bianchi  -  emesso da Luigi Bianchi  -  valido fino al "_s).size() == 1,
             qPrintable(rows.join(u'\n')));
    QCOMPARE(folderShown,
             u"Cartella dei certificati (NSS): "_s + QDir::toNativeSeparators(nssFolder().path()));
    // The choice is the user's own: in the user's configuration, nothing in the shared program folder.
    PdfSignature::Choice chosen = PdfSignature::choice();
    QCOMPARE(chosen.nickname, kHolder);
    QVERIFY(chosen.visible);
    // The choice file lies in the user's folder, and the program folder stays empty.
    QVERIFY(PdfSignature::choiceFile().startsWith(c.env.userFolder()));
    QCOMPARE(QDir(c.env.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{});
    // The password was typed (listing the certificates needs it) and is written nowhere.
    QVERIFY(!fileBytes(PdfSignature::choiceFile()).contains(kPassword.toUtf8()));
    // The second opening records whether the saved choice is shown as current; moving to row 0 and
    // then pressing Annulla must leave the holder chosen.
    c.w.cmdFirma->click();
    QVERIFY(shownAsChosen);
    QCOMPARE(PdfSignature::choice().nickname, kHolder);
    // The third opening selects row 0 and presses OK, which saves a choice with no nickname.
    c.w.cmdFirma->click();
    QCOMPARE(PdfSignature::choice().nickname, QString());
    QCOMPARE(windows, 3);
}

void TestReportSign::signedPdfs() {
    Card c(kHolder, true);
    c.saveNew();
    // The false answer is No to the question whether to open the new file.
    c.env.answers = {false};
    c.w.cmdPDF->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>(
                 {{MsgKind::Confirmation,
                   u"Il PDF del rapporto di prova è stato creato.\r\n\r\nSi vuole aprire il file?"_s}}));
    const QString visible = c.folder() + u"/RdP_42-2026.pdf"_s;
    // Only when this variable is set, the signed file is copied for inspection; the result does
    // not depend on it.
    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
        QFile::remove(u"/tmp/pdf_firmato.pdf"_s);
        QFile::copy(visible, u"/tmp/pdf_firmato.pdf"_s);
    }
    QString sig = pdfsig(visible);
    QVERIFY2(sig.contains(u"Signature Validation: Signature is Valid."_s), qPrintable(sig));
    QVERIFY2(sig.contains(u"Signer Certificate Common Name: Mario Rossi"_s), qPrintable(sig));
    QVERIFY2(sig.contains(u"Total document signed"_s), qPrintable(sig));
    // The register holds the hash of the signed file, and who signed it.
    const QStringList line =
        ReportRegister::splitCsvLine(QString::fromUtf8(fileBytes(c.registerPath())).split(u"\r\n"_s)[1]);
    QCOMPARE(line[6].toLatin1(), sha256Hex(fileBytes(visible)));
    QCOMPARE(line[12], kHolder);
    // The visible box on the page's bottom margin.
    const QString page = pdfLayoutText(visible).simplified();
    // The time 07:05 comes from the clock Card set, and the date from today().
    QVERIFY2(page.contains(u"Firmato digitalmente da Mario Rossi il %1 alle 07:05"_s.arg(today())),
             qPrintable(page.right(200)));

    // A revision, signed invisibly; the password is not asked again in this run.
    c.choose(kHolder, false);
    c.w.txtOsservazioni->setText(u"Conforme."_s);
    c.w.cmdSalva->click();
    c.env.takeMessages();
    // Answers the input box of the revision with a reason; other windows get 0.
    c.other = [](QDialog* d) {
        auto* box = qobject_cast<QInputDialog*>(d);
        if (!box) return 0;
        box->setTextValue(u"Aggiunte le osservazioni."_s);
        return int(QDialog::Accepted);
    };
    c.env.answers = {false};
    c.w.cmdPDF->click();
    c.env.takeMessages();
    const QString revision = c.folder() + u"/RdP_42-2026_rev1.pdf"_s;
    if (qEnvironmentVariableIsSet("CAMPIONIX_SHOTS")) {
        QFile::remove(u"/tmp/pdf_revisione.pdf"_s);
        QFile::copy(revision, u"/tmp/pdf_revisione.pdf"_s);
    }
    sig = pdfsig(revision);
    QVERIFY2(sig.contains(u"Signature Validation: Signature is Valid."_s), qPrintable(sig));
    QVERIFY(!pdfLayoutText(revision).contains(u"Firmato digitalmente"_s));
    QVERIFY(pdfLayoutText(revision).simplified().contains(
        u"Revisione 1 del %1: sostituisce RdP_42-2026.pdf"_s.arg(today())));

    // The year's run signs every PDF it issues.
    QFile archive(c.env.path(u"2026.rap"_s));
    QVERIFY(archive.open(QIODevice::Append));
    for (const char* n : {"43/2026", "44/2026"}) {
        TSchedaRapporto r;
        r.setText(u"NumRap", QString::fromLatin1(n));
        r.setText(u"Consegnato", kNo);
        archive.write(r.bytes());
    }
    archive.close();
    c.w.cmdPDFAnno->click();
    // Of the three cards, two PDFs are expected to be created, one unchanged and none refused.
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(u"Creati 2 PDF, invariati 1, non creati 0."_s)});
    QVERIFY(
        pdfsig(c.folder() + u"/RdP_44-2026.pdf"_s).contains(u"Signature Validation: Signature is Valid."_s));
    // Four signed PDFs, the password asked at most once in the run (here 0 after the window's login).
    QVERIFY2(c.passwordsAsked <= 1, qPrintable(QString::number(c.passwordsAsked)));

    // Signed, they are still PDF/A-1b for an independent validator.
    const QStringList files{visible, revision, c.folder() + u"/RdP_43-2026.pdf"_s};
    // A file the validator leaves out falls back to a one-item list, so it fails the emptiness
    // check instead of passing silently.
    const QMap<QString, QStringList> findings = pdfaFindings(files);
    for (const QString& f : files)
        QVERIFY2(findings.value(f, {u"missing"_s}).isEmpty(),
                 qPrintable(f + u": "_s + findings.value(f).join(u"; "_s)));

    // The check from the card: the register's hash and the signature.
    c.w.cmdVerificaPDF->click();
    QList<ShownMessage> shown = c.env.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MsgKind::Information);
    QVERIFY2(shown[0].text.startsWith(
                 u"Rapporto di prova n. 42/2026: ultimo PDF emesso RdP_42-2026_rev1.pdf (revisione 1, "
                 u"del %1 07:05:42).\r\n\r\nContenuto: corrisponde all'impronta SHA-256 del "
                 u"registro.\r\nFirma digitale: valida, di Mario Rossi, apposta il "_s.arg(today())),
             qPrintable(shown[0].text));
    // The certificate is self-signed, and the message still ends with the note that its issuer is
    // not among those trusted here.
    QVERIFY2(
        shown[0].text.endsWith(u"; l'ente che ha emesso il certificato non è tra quelli di fiducia di questa "
                               u"postazione."_s),
        qPrintable(shown[0].text));

    // One byte changed: the signature is no longer valid, for pdfsig and for the check.
    QByteArray bytes = fileBytes(revision);
    // The first occurrence of the text in the raw bytes; changing one letter keeps the file
    // length, so only the content and the digest differ.
    const qsizetype at = bytes.indexOf("Rapporto di prova n.");
    QVERIFY(at > 0);
    bytes[at] = 'r';
    QVERIFY(writeFileBytes(revision, bytes));
    sig = pdfsig(revision);
    QVERIFY2(!sig.contains(u"Signature is Valid"_s), qPrintable(sig));
    c.w.cmdVerificaPDF->click();
    shown = c.env.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MsgKind::Warning);
    QVERIFY2(shown[0].text.contains(
                 u"Contenuto: NON corrisponde all'impronta SHA-256 del registro: il file è stato "
                 u"modificato dopo l'emissione.\r\nFirma digitale: NON valida, il documento è stato "
                 u"modificato dopo la firma."_s),
             qPrintable(shown[0].text));
}

void TestReportSign::expiredOrMissingCertificate() {
    // Starts with the expired certificate chosen.
    Card c(u"Luigi Bianchi"_s, false);
    c.saveNew();
    c.w.cmdPDF->click();
    // Then a nickname that the database does not hold; both refusals are read in a single
    // takeMessages below.
    c.choose(u"Smart card tolta"_s, false);
    c.w.cmdEmail->click();
    QCOMPARE(c.env.takeMessages(),
             QList<ShownMessage>(
                 {warning(u"Attenzione: il certificato scelto per la firma (Luigi Bianchi) è scaduto."_s +
                          kNotIssued),
                  warning(u"Attenzione: il certificato scelto per la firma (Smart card tolta) non è "
                          u"disponibile: la smart card non è inserita oppure il certificato non è più "
                          u"nella cartella dei certificati."_s +
                          kNotIssued)}));
    // Neither refusal wrote a register line.
    QVERIFY(!QFile::exists(c.registerPath()));
    // Without a certificate chosen, the PDF is issued unsigned.
    c.choose(QString(), false);
    c.env.answers = {false};
    c.w.cmdPDF->click();
    QVERIFY(pdfsig(c.folder() + u"/RdP_42-2026.pdf"_s).contains(u"does not contain any signatures"_s));
    c.w.cmdVerificaPDF->click();
    const QList<ShownMessage> shown = c.env.takeMessages();
    // Only the last message is compared, because the PDF click's own confirmation is still queued
    // before it.
    QCOMPARE(shown.last(),
             info(u"Rapporto di prova n. 42/2026: ultimo PDF emesso RdP_42-2026.pdf (del %1 "
                  u"07:05:42).\r\n\r\nContenuto: corrisponde all'impronta SHA-256 del registro.\r\nFirma "
                  u"digitale: assente."_s.arg(today())));
}

QTEST_MAIN(TestReportSign)
#include "tst_reportsign.moc"
