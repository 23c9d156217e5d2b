// Every file the program writes for the user, with the disk made to refuse a write (full), a sync
// or a rename: the window says what its failure always says (or nothing, where it is silent), the
// old file stays byte for byte, no temporary file is left, and the same action works afterwards.

#include "app/frmpassword.h"
#include "app/windows.h"
#include "clients/frmclienti.h"
#include "clients/frmexpclienti.h"
#include "core/crypt.h"
#include "core/programfolder.h"
#include "fault/faultinjection.h"
#include "models/frmexpparametri.h"
#include "output/exportwindow.h"
#include "output/frmallegacartella.h"
#include "reports/frmlogo.h"
#include "reports/frmrapporti.h"
#include "storage/durablefile.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/logofile.h"
#include "ui/widgets.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

const QString kAccess =
    u"Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di "
    u"possedere i privilegi di scrittura nella cartella di installazione del programma."_s;
const QString kInserted = u"La scheda corrente è stata inserita in archivio."_s;
const QString kSaved = u"Le modifiche apportate alla scheda corrente sono state salvate in archivio."_s;
const QString kExportQuestion =
    u"L'esportazione dei dati in Excel può richiedere diversi minuti a seconda del numero di "
    u"schede presenti in archivio.\r\n\r\nSi vuole esportare i dati adesso?"_s;
const QString kExported =
    u"Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?"_s;
const QString kExportFailed =
    u"Attenzione: il sistema non permette di esportare i dati.\n\r\n\rAccertarsi che il "
    u"file di Excel non sia già aperto."_s;
const QString kChanged = u"Modifica della password completata con successo."_s;
const QString kChangeError = u"Attenzione: si è verificato un errore durante la procedura di modifica "
                             u"della password. Si consiglia di reinstallare il software."_s;
const QString kPdfDone =
    u"L'esportazione della scheda in PDF è terminata con successo.\r\n\r\nSi vuole aprire il file?"_s;
const QString kOverwrite =
    u"Attenzione: nella cartella dei documenti allegati è presente un file con lo stesso "
    u"nome.\r\n\r\nSi vuole sovrascrivere il file esistente?"_s;

// A yes/no question as the message list records it, with its kind, so a whole list of shown
// messages can be compared at once.
ShownMessage confirmation(const QString& text) {
    return {MsgKind::Confirmation, text};
}

// What a file holds, "<missing>" when there is none.
QByteArray bytesOrMissing(const QString& path) {
    // A missing file reads as the marker, so an old file that vanished compares unequal to an
    // empty one in the byte-for-byte checks.
    return test::fileBytes(path, "<missing>");
}

// Fixture writer: a failed open or a short write is only reported with qWarning, so a broken
// fixture surfaces later as a content mismatch.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
}

// Hidden and system entries are listed too, so a leftover temporary file with a dot name or
// special attributes still changes the list. The dot entries are dropped, so an empty folder lists
// as empty.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// One client record with a numbered name and address, as raw bytes. Archives are built by joining
// these, so a file of n cards is n times TSchedaCliente::Size bytes.
QByteArray clientCard(int n) {
    TSchedaCliente r;
    r.setText(u"Cliente", u"Cliente %1"_s.arg(n));
    r.setText(u"Email", u"c%1@esempio.it"_s.arg(n));
    return r.bytes();
}

// Repeatable filler where byte i is (seed*31 + i*7) mod 251. For example, seed 1 gives 31, 38, 45
// and seed 2 starts 62, 69, so the old attachment and the new source differ from the first byte.
QByteArray pattern(qsizetype size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>((seed * 31 + i * 7) % 251);
    return b;
}

// The three faults every writer meets.
void addFaultRows(const char* what = nullptr) {
    // Each row carries only the fault as the "op" column, which the caller must have declared
    // first. With `what` set to "x", the rows are named "x, disk full", "x, sync fails" and "x,
    // rename fails".
    const std::pair<const char*, unsigned> faults[] = {
        {"disk full", fault::Write}, {"sync fails", fault::Sync}, {"rename fails", fault::Rename}};
    for (const auto& [name, op] : faults)
        if (what)
            QTest::addRow("%s, %s", what, name) << op;
        else
            QTest::addRow("%s", name) << op;
}

} // namespace

// QtTest runs each private slot as a test and calls init before and cleanup after each test
// function and each data row. So every row starts with a fresh TestEnv and a fixed clock.
class TstDurability : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

    // Runs `act` with `ops` failing in `folder`, then checks that `file` and the folder are as they
    // were and that the fault was met; returns the messages shown.
    QList<ShownMessage> refused(const QString& folder, unsigned ops, const QString& file,
                                const std::function<void()>& act) {
        // Snapshot of the target file and of the folder listing, taken before the fault.
        // Afterwards, a changed, truncated or deleted file and any leftover temporary file both
        // show up as differences.
        const QByteArray before = bytesOrMissing(file);
        const QStringList present = entries(folder);
        // Drops the messages left over from setup, so the returned list holds only what `act`
        // caused.
        env->takeMessages();
        int met = 0;
        {
            // The fault lives only inside this block, failing the given operations in `folder`
            // while `act` runs. The count of failures met is read before the scope is destroyed,
            // so the checks below and any later retry run with no fault.
            fault::Scope scope(folder, ops);
            act();
            met = fault::failures();
        }
        // QVERIFY and QCOMPARE return from the enclosing function on failure, which does not
        // compile in a function that returns a list. The immediately called lambda gives them a
        // void function to return from.
        [&] {
            // Without this check, a row whose fault never triggered would pass trivially, since
            // nothing would have been written or touched.
            QVERIFY2(met > 0, "the fault was never met");
            QCOMPARE(bytesOrMissing(file), before);
            QCOMPARE(entries(folder), present);
        }();
        return env->takeMessages();
    }

  private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        // A fixed clock makes any date or time the windows write the same on every run.
        app().setClock([] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3)); });
    }
    void cleanup() {
        // Faults are cleared before the environment goes, so no fault outlives the test that set
        // it.
        fault::clear();
        env.reset();
    }

    // Card saves: the write and its sync are the save; either failing is the access failure.
    void cardSave_data() {
        // Four rows: a new card or a changed card, each with the disk full or the sync failing.
        QTest::addColumn<unsigned>("op");
        QTest::addColumn<bool>("append");
        for (bool append : {true, false}) {
            const char* how = append ? "new card" : "changed card";
            QTest::addRow("%s, disk full", how) << unsigned(fault::Write) << append;
            QTest::addRow("%s, sync fails", how) << unsigned(fault::Sync) << append;
        }
    }
    void cardSave() {
        QFETCH(unsigned, op);
        QFETCH(bool, append);
        const QString archive = env->path(kClientiFile);
        // Two cards are on disk, so a new card goes third and a changed card replaces the first.
        writeFile(archive, clientCard(1) + clientCard(2));
        TfrmClienti w;
        w.show();
        // A changed card needs a loaded card: cmdPrimo loads the first one, whose position shows
        // as 1.
        if (!append) {
            w.cmdPrimo->click();
            QCOMPARE(w.lblPosizione->text(), u"1"_s);
        }
        w.txtCliente->setText(u"Cliente Nuovo"_s);
        // The card's history lies in a folder of its own, which the fault does not reach.
        QVERIFY(QDir().mkpath(env->path(kHistoryFolder)));
        // The position label must not move on failure, so a refused insert does not count as a new
        // record.
        const QString before = w.lblPosizione->text();
        auto shown = refused(env->folder(), op, archive, [&] { w.cmdSalva->click(); });
        QCOMPARE(shown, QList<ShownMessage>{error(kAccess)});
        QCOMPARE(w.lblPosizione->text(), before);

        // The retry reuses the text still in the box, so its success shows the window kept the
        // edit after the failure.
        w.cmdSalva->click();
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(append ? kInserted : kSaved)});
        TSchedaCliente saved;
        const QByteArray bytes = bytesOrMissing(archive);
        // With the retry, a new card makes 3 records and is read at offset 2*Size. A changed card
        // keeps 2 records and is read at offset 0.
        QCOMPARE(bytes.size(), qsizetype(append ? 3 : 2) * TSchedaCliente::Size);
        saved.setBytes(bytes.mid(qsizetype(append ? 2 : 0) * TSchedaCliente::Size, TSchedaCliente::Size));
        QCOMPARE(saved.text(u"Cliente"_s), u"Cliente Nuovo"_s);
    }

    // The exports: the failure question's answer, never the success question; an empty archive
    // (ten empty rows, a file that fits any write buffer) as well as a filled one.
    void exports_data() {
        QTest::addColumn<unsigned>("op");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("cards");
        // Nine rows: each fault with three clients, with an empty client archive, and with the
        // models export.
        const std::pair<const char*, unsigned> faults[] = {
            {"disk full", fault::Write}, {"sync fails", fault::Sync}, {"rename fails", fault::Rename}};
        for (const auto& [name, op] : faults) {
            QTest::addRow("clients, %s", name) << op << u"clienti"_s << 3;
            QTest::addRow("empty clients, %s", name) << op << u"clienti"_s << 0;
            QTest::addRow("empty models, %s", name) << op << u"modelli"_s << 0;
        }
    }
    void exports() {
        QFETCH(unsigned, op);
        QFETCH(QString, window);
        QFETCH(int, cards);
        // Only the clients export gets an archive file written by this test.
        const bool clients = window == u"clienti"_s;
        if (clients) {
            QByteArray archive;
            for (int n = 1; n <= cards; ++n)
                archive += clientCard(n);
            writeFile(env->path(kClientiFile), archive);
        }
        const QString file = env->path(clients ? u"Clienti.xls"_s : u"Modelli_Analisi.xls"_s);
        // A recognisable old export, which must still be there byte for byte after the fault.
        writeFile(file, "<html>la vecchia esportazione</html>");
        // Both windows are held through the ExportWindow type, which exposes cmdEsporta for
        // either.
        std::unique_ptr<ExportWindow> w;
        if (clients)
            w = std::make_unique<TfrmExpClienti>();
        else
            w = std::make_unique<TfrmExpParametri>();
        w->show();
        auto* esporta = w->cmdEsporta;
        // One answer, yes to the export question. After the fault the failure text must follow,
        // and never the question that opens the file.
        env->answers = {true};
        auto shown = refused(env->folder(), op, file, [&] { esporta->click(); });
        QCOMPARE(shown, (QList<ShownMessage>{confirmation(kExportQuestion), plain(kExportFailed)}));

        // Yes to exporting, then no to opening the file, so nothing is launched.
        env->answers = {true, false};
        esporta->click();
        QCOMPARE(env->takeMessages(),
                 (QList<ShownMessage>{confirmation(kExportQuestion), confirmation(kExported)}));
        const QByteArray written = bytesOrMissing(file);
        QVERIFY(written.startsWith("<html xmlns:o="));
        // One header row plus one row per card, or ten empty rows for an empty archive. For
        // example, 3 cards give 4 <tr> and no cards give 11.
        QCOMPARE(written.count("<tr>"), 1 + (cards ? cards : 10));
    }

    // The laboratory data written when the report card closes: silent, as ever.
    void settingsAtReportCardClose_data() {
        QTest::addColumn<unsigned>("op");
        addFaultRows();
    }
    void settingsAtReportCardClose() {
        QFETCH(unsigned, op);
        const QString ini = env->path(u"Campionix.ini"_s);
        // The old settings file, with CRLF line ends and an earlier laboratory name.
        const QByteArray old =
            "[Numerazione Rapporti]\r\nInizio=5\r\n[Laboratorio]\r\nDenominazione=Vecchio\r\n";
        writeFile(ini, old);
        TfrmRapporti w;
        w.show();
        w.txtLaboratorio->setText(u"Laboratorio Alfa"_s);
        // Closing the report card writes the settings; on any of the three faults, the user sees
        // no message at all.
        auto shown = refused(env->folder(), op, ini, [&] { w.close(); });
        QCOMPARE(shown, QList<ShownMessage>{});

        // Shown and edited again, so the second close has the new name to write.
        w.show();
        w.txtLaboratorio->setText(u"Laboratorio Alfa"_s);
        w.close();
        QVERIFY(env->messages.isEmpty());
        const QByteArray written = bytesOrMissing(ini);
        // The numbering section survives untouched, and the new laboratory name follows it in the
        // same CRLF layout.
        QVERIFY(written.startsWith("[Numerazione Rapporti]\r\nInizio=5\r\n[Laboratorio]\r\nDenominazione="
                                   "Laboratorio Alfa\r\n"));
    }

    // The password change keeps its error text and its window; the store is never half written.
    void passwordStore_data() {
        QTest::addColumn<unsigned>("op");
        addFaultRows();
    }
    void passwordStore() {
        QFETCH(unsigned, op);
        // fill types the current password as the old one; the retry's success shows it matches
        // what writePasswordStore put in the store.
        env->writePasswordStore();
        startUp();
        // shutDown runs from a destructor, so it still happens when a QVERIFY or QCOMPARE returns
        // early.
        struct Down {
            ~Down() { shutDown(); }
        } down;
        TfrmCambiaPassword* change = windows().frmCambiaPassword;
        // Clicking the password window's button opens the change window whose pointer was taken
        // just before.
        QTest::mouseClick(windows().frmPassword->btnCambiaPassword, Qt::LeftButton);
        auto fill = [&] {
            change->txtPasswordOld->setText(u"girasolefresco"_s);
            change->txtPasswordNew->setText(u"Trifoglio"_s);
            change->txtConferma->setText(u"Trifoglio"_s);
        };
        fill();
        const QString store = env->path(kPasswordStoreFile);
        auto shown = refused(env->folder(), op, store, [&] { change->cmdOK->click(); });
        QCOMPARE(shown, QList<ShownMessage>{plain(kChangeError)});
        // The change window stays open after the error, so the attempt can be repeated.
        QVERIFY(change->isVisible());

        // The boxes are filled again before the retry, whatever the failed attempt left in them.
        fill();
        change->cmdOK->click();
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{plain(kChanged)});
        // The store holds Crypt::Codifica of the upper-cased new password, not of the text as
        // typed.
        QCOMPARE(PasswordStore::read(store), Crypt::Codifica(u"TRIFOGLIO"_s));
    }

    // The logo of the reports: silent on failure, as ever.
    void logo_data() {
        QTest::addColumn<unsigned>("op");
        addFaultRows();
    }
    void logo() {
        QFETCH(unsigned, op);
        const QString file = env->path(kLogoFile);
        // A known logo is in place first, so the file the fault must leave alone exists.
        writeLogo(file, defaultLogo());
        {
            // The first window lives in its own block and is destroyed before the retry window is
            // built.
            TfrmLogo w(nullptr);
            // Removing the logo and then applying rewrites the logo file; under a fault this is
            // silent.
            w.btnCancLogo->click();
            auto shown = refused(env->folder(), op, file, [&] { w.btnApplica->click(); });
            QCOMPARE(shown, QList<ShownMessage>{});
        }
        TfrmLogo w(nullptr);
        w.btnCancLogo->click();
        w.btnApplica->click();
        // After a fault-free apply, the file reads back as a 2 by 2 image.
        QCOMPARE(QImage(file).size(), QSize(2, 2));
    }

    // "Crea PDF" of the client card: the error, never the question that opens the file.
    void clientPdf_data() {
        QTest::addColumn<unsigned>("op");
        addFaultRows();
    }
    void clientPdf() {
        QFETCH(unsigned, op);
        const QString file = env->path(u"Cliente.pdf"_s);
        // A 16-byte fake old PDF; the retry must leave a real one of more than 1000 bytes.
        writeFile(file, "%PDF-1.4 vecchio");
        TfrmClienti w;
        w.txtCliente->setText(u"Rossi Mario"_s);
        auto shown = refused(env->folder(), op, file, [&] { w.cmdPDF->click(); });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MsgKind::Error);
        QVERIFY2(shown[0].text.startsWith(u"Si è verificato un errore: "_s), qPrintable(shown[0].text));
        // Nothing was opened, because the question that offers to open the file never came.
        QVERIFY(env->opened.isEmpty());

        // No to opening the new PDF.
        env->answers = {false};
        w.cmdPDF->click();
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{confirmation(kPdfDone)});
        QVERIFY(bytesOrMissing(file).startsWith("%PDF-"));
        QVERIFY(bytesOrMissing(file).size() > 1000);
    }

    // A copy over an attachment of the same name: the warning, the old attachment whole.
    void attachmentCopy_data() {
        QTest::addColumn<unsigned>("op");
        QTest::addColumn<qsizetype>("size");
        // Two sizes: 10 << 10 is 10240 bytes and 3 << 19 is 1572864 bytes. Each row is named by
        // comparing its size with 1 << 20.
        for (qsizetype size : {qsizetype(10) << 10, qsizetype(3) << 19}) {
            const std::pair<const char*, unsigned> faults[] = {
                {"disk full", fault::Write}, {"sync fails", fault::Sync}, {"rename fails", fault::Rename}};
            for (const auto& [name, op] : faults)
                QTest::addRow("%s, %s", size < (1 << 20) ? "10 KB" : "1.5 MB", name) << op << size;
        }
    }
    void attachmentCopy() {
        QFETCH(unsigned, op);
        QFETCH(qsizetype, size);
        const QString folder = env->path(u"Documenti_Allegati"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString attached = QDir(folder).filePath(u"referto.pdf"_s);
        // A 5000-byte old attachment made with seed 1; the source differs from it in size and in
        // seed.
        writeFile(attached, pattern(5000, 1));
        // The source lies outside the attachment folder, so the fault, aimed at that folder, does
        // not touch it.
        QTemporaryDir elsewhere;
        const QString source = QDir(elsewhere.path()).filePath(u"referto.pdf"_s);
        writeFile(source, pattern(size, 2));
        // The file chooser returns the source without showing a dialog.
        env->onChooseFile = [&](const QString&, const QString&) { return source; };

        TfrmAllegaCartella w;
        w.show();
        // A name already in the first box, which must survive a failed copy.
        w.txtFile01->setText(u"prima.pdf"_s);
        env->answers = {true};
        // Yes to overwriting; the refused copy then shows the access text as a warning rather than
        // an error.
        auto shown = refused(folder, op, attached, [&] { w.btnSfoglia01->click(); });
        QCOMPARE(shown, (QList<ShownMessage>{confirmation(kOverwrite), warning(kAccess)}));
        QCOMPARE(w.txtFile01->text(), u"prima.pdf"_s);

        env->answers = {true};
        w.btnSfoglia01->click();
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{confirmation(kOverwrite)});
        QCOMPARE(w.txtFile01->text(), u"referto.pdf"_s);
        QCOMPARE(bytesOrMissing(attached), pattern(size, 2));
        // Only the attachment remains in the folder, so no temporary copy was left by the retry.
        QCOMPARE(entries(folder), QStringList{u"referto.pdf"_s});
    }

    // Leftovers of a replacement cut short (named temporary files) go at start-up.
    void startUpRemovesLeftovers() {
        const QString attachments = env->path(u"Documenti_Allegati"_s);
        // A nested year folder, whose leftover must go as well.
        const QString pdfs = env->path(u"Rapporti_PDF/2026"_s);
        QVERIFY(QDir().mkpath(attachments));
        QVERIFY(QDir().mkpath(pdfs));
        // The name starts with the durable-file prefix followed by a target name, as a leftover of
        // a Clienti.xls replacement would.
        const QString stale = durableTempPrefix() + u"Clienti.xls-k3j"_s;
        for (const QString& folder : {env->folder(), attachments, pdfs}) {
            writeFile(QDir(folder).filePath(stale), "x");
            QFile f(QDir(folder).filePath(stale));
            // setFileTime needs an open file; each leftover is dated one day back.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1),
                                  QFileDevice::FileModificationTime));
        }
        // A real file, whose name the leftover contains, that start-up must keep.
        writeFile(env->path(u"Clienti.xls"_s), "kept");
        startUp();
        shutDown();
        QVERIFY(!entries(env->folder()).contains(stale));
        QVERIFY(entries(env->folder()).contains(u"Clienti.xls"_s));
        QCOMPARE(entries(attachments), QStringList{});
        QCOMPARE(entries(pdfs), QStringList{});
    }
};

QTEST_MAIN(TstDurability)
#include "tst_durability.moc"
