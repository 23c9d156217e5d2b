// The test report card: its mapping, its required fields, browsing and saving on real
// files, the laboratory data in the settings file and the typing aids of its fields.

#include "app/frmavvio.h"
#include "app/windows.h"
#include "reports/frmmenurapporti.h"
#include "reports/frmrapporti.h"
#include "reports/reportfields.h"
#include "storage/codepage.h"
#include "storage/records.h"
#include "support/accessibility.h"
#include "support/files.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// From the sizes checked in saveAppendsThenOverwrites, five records take 67470 bytes, so R is
// 13494.
constexpr int R = TSchedaRapporto::Size;

const QString kInserita = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString kSalvata =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
const QString kVuoto = QStringLiteral("L'archivio non contiene nessuna scheda.");
// Compared verbatim with what the card shows, separators included.
const QString kAccesso = QStringLiteral("Attenzione: il sistema non permette di accedere "
                                        "all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
                                        "scrittura nella cartella di installazione del programma.");

// Report k of a test archive.
QByteArray report(int k, const QString& laboratory = QStringLiteral("Laboratorio Alfa")) {
    // Record k of a test archive, with k in every text. Odd k are delivered and even k are not.
    // The date "0k/02/2025" is a valid date only for k from 1 to 9.
    TSchedaRapporto r;
    r.setText(u"Laboratorio", laboratory);
    r.setText(u"CittaLab", QStringLiteral("00100 Roma (RM)"));
    r.setText(u"Responsabile", QStringLiteral("Dott. Bianchi %1").arg(k));
    r.setText(u"Cliente", QStringLiteral("Cliente %1").arg(k));
    r.setText(u"NumRap", QString::number(k));
    r.setText(u"Data", QStringLiteral("0%1/02/2025").arg(k));
    r.setText(u"Analisi", QStringLiteral("Analisi %1").arg(k));
    r.setText(u"Campione", QStringLiteral("Campione %1").arg(k));
    r.setText(u"Risultato30", QStringLiteral("r%1").arg(k));
    r.setText(u"Consegnato", k % 2 ? kSi : kNo);
    r.setText(u"File01", QStringLiteral("allegato%1.pdf").arg(k));
    return r.bytes();
}

} // namespace

// init gives each test a fresh folder and starts the program with a fixed clock, then opens the
// card from the menu. cleanup shuts the program down.
class TstReportCard : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Not owned. It is the program's card and must be fetched again after every startUp.
    TfrmRapporti* frm = nullptr;

    QString archive() const { return env->path(QStringLiteral("2025.rap")); }
    QString settings() const { return env->path(QStringLiteral("Campionix.ini")); }
    // Rewrites the archive from scratch with records 1 to `cards` back to back. A failed QVERIFY
    // leaves only this helper, not the test.
    void writeArchive(int cards) {
        QFile f(archive());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int k = 1; k <= cards; ++k)
            f.write(report(k));
    }
    QByteArray fileBytes(const QString& path) const { return test::fileBytes(path); }
    // From the main menu through the chooser, as a user does.
    void open() {
        windows().frmAvvio->show();
        QTest::mouseClick(windows().frmAvvio->imgRapporti, Qt::LeftButton);
        TfrmMenuRapporti* chooser = windows().frmMenuRapporti;
        QVERIFY(chooser->isVisible());
        // The chooser offers the year of the clock set in init.
        QCOMPARE(chooser->txtAnnoPreventivi->text(), QStringLiteral("2025"));
        QTest::mouseClick(chooser->btnApriPreventivi, Qt::LeftButton);
        QVERIFY(frm->isVisible());
        QVERIFY(!chooser->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(frm));
        frm->activateWindow();
        // Focus checks in the tests need the card to be the active window.
        QVERIFY(QTest::qWaitForWindowActive(frm));
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Finds a line edit by object name, or null when there is none.
    QLineEdit* box(const QString& name) { return child<QLineEdit>(frm, name); }
    QString position() const { return frm->lblPosizione->text(); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    // Fills the six fields that saving requires, in the order the save checks them.
    void fillRequired() {
        frm->txtLaboratorio->setText(QStringLiteral("Laboratorio Alfa"));
        frm->txtCliente->setText(QStringLiteral("Rossi Srl"));
        frm->txtNumRap->setText(QStringLiteral("7"));
        frm->txtData->setText(QStringLiteral("03/02/2025"));
        frm->txtAnalisi->setText(QStringLiteral("Chimica"));
        frm->txtCampione->setText(QStringLiteral("Acqua"));
    }

  private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        // The clock is set before startUp, so the year, the new card's date and the time button
        // all give known values.
        app().setClock([] { return QDateTime(QDate(2025, 2, 3), QTime(7, 5, 42)); });
        startUp();
        frm = windows().frmRapporti;
        open();
    }
    void cleanup() {
        // Shuts the windows down before the folder they use is removed.
        shutDown();
        env.reset();
    }

    void opensTheYearArchiveAndClosesToMenu() {
        QCOMPARE(frm->windowTitle(), QStringLiteral(" Campionix - Rapporti di prova anno 2025"));
        QCOMPARE(frm->archivePath(), archive());
        // The card opens maximised, on the general data panel.
        QVERIFY(frm->windowState() & Qt::WindowMaximized);
        QVERIFY(!frm->panDatiGen->isHidden());
        QVERIFY(frm->panRisultati->isHidden());
        QCOMPARE(focus(), frm->txtCliente);
        // Until the mouse moves over a window, the status line holds its first sentence.
        const TfrmRapporti fresh;
        QCOMPARE(fresh.panInfo->text(), QStringLiteral("Pronto per archiviare una nuova scheda..."));
        // Opening the card touches no file.
        QVERIFY(!QFileInfo::exists(archive()));
        QVERIFY(!frm->btnDatiGen_A->isEnabled());
        QVERIFY(!frm->btnRisultati_B->isEnabled());
        // Exit hides the card and brings back the start window.
        click(frm->cmdEsci);
        QVERIFY(!frm->isVisible());
        QVERIFY(windows().frmAvvio->isVisible());
        QVERIFY(env->messages.isEmpty());
    }

    void everyFieldRoundTripsThroughTheRecord() {
        // Each field gets a text of its own, as long as its capacity, with letters of the code page.
        TSchedaRapporto in;
        for (const FieldDef& f : kRapportoFields) {
            // Consegnato is left out here because the checkbox can only keep one of the two flags.
            if (f.prefix == "Consegnato") continue;
            // Name, accented letters and the euro sign, then enough x's to be cut at the field's
            // capacity.
            QString text = f.name() + QStringLiteral("·èé€") + QString(300, u'x');
            in.setText(f, text.left(f.capacity));
        }
        in.setText(u"Consegnato", kSi);
        frm->showRecord(in, 12);
        QCOMPARE(position(), QStringLiteral("12"));
        QVERIFY(frm->chkConsegnato->isChecked());
        QCOMPARE(frm->txtRisultato(30)->text(), in.text(u"Risultato30"));
        QCOMPARE(frm->lblFile03->text(), in.text(u"File03"));
        TSchedaRapporto out;
        // Collecting the shown record back must give the same bytes, so every field maps both ways
        // without loss.
        frm->collect(out);
        QCOMPARE(out.bytes(), in.bytes());
        // The boxes of the results sit where the record keeps them.
        frm->txtRisultato(30)->setText(QStringLiteral("  < 0,5  "));
        frm->txtMetodo(2)->setText(QStringLiteral("UNI EN ISO"));
        frm->collect(out);
        QCOMPARE(out.bytes().mid(10773, 6), QByteArray("\x05< 0,5", 6));
        // "UNI EN ISO" has 10 characters, hence the count byte 0x0a.
        QCOMPARE(out.bytes().mid(5435, 11), QByteArray("\x0aUNI EN ISO"));
    }

    void deliveredFlagOnlyFollowsSiAndNo_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("Sì ticks") << kSi << false << true;
        QTest::newRow("No unticks") << kNo << true << false;
        // A stored value that is neither flag leaves the checkbox as it was before loading.
        QTest::newRow("other keeps ticked") << QStringLiteral("X") << true << true;
        QTest::newRow("empty keeps unticked") << QString() << false << false;
    }
    void deliveredFlagOnlyFollowsSiAndNo() {
        QFETCH(QString, stored);
        QFETCH(bool, before);
        QFETCH(bool, after);
        TSchedaRapporto r;
        r.setText(u"Consegnato", stored);
        frm->chkConsegnato->setChecked(before);
        frm->showRecord(r, 1);
        QCOMPARE(frm->chkConsegnato->isChecked(), after);
        // Every save writes one of the two flags.
        TSchedaRapporto out;
        frm->collect(out);
        // Whatever the record held, collect writes a count byte of 2 followed by the two bytes of
        // one of the two flags.
        QCOMPARE(out.bytes().mid(11985, 3), after ? QByteArray("\x02S\xEC") : QByteArray("\x02No"));
    }

    void saveChecksRequiredFieldsInOrder_data() {
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("focused");
        QTest::newRow("nothing") << QStringList{} << QStringLiteral("la denominazione del Laboratorio.")
                                 << QStringLiteral("txtLaboratorio");
        QTest::newRow("no client") << QStringList{QStringLiteral("txtLaboratorio")}
                                   << QStringLiteral("il nome del committente.")
                                   << QStringLiteral("txtCliente");
        QTest::newRow("no number") << QStringList{QStringLiteral("txtLaboratorio"),
                                                  QStringLiteral("txtCliente")}
                                   << QStringLiteral("il numero progressivo del documento.")
                                   << QStringLiteral("txtNumRap");
        QTest::newRow("no date") << QStringList{QStringLiteral("txtLaboratorio"),
                                                QStringLiteral("txtCliente"), QStringLiteral("txtNumRap")}
                                 << QStringLiteral("la data di emissione del documento.")
                                 << QStringLiteral("txtData");
        // Campione is filled while Analisi is missing, so the message must name Analisi.
        QTest::newRow("no analysis") << QStringList{QStringLiteral("txtLaboratorio"),
                                                    QStringLiteral("txtCliente"), QStringLiteral("txtNumRap"),
                                                    QStringLiteral("txtData"), QStringLiteral("txtCampione")}
                                     << QStringLiteral("la tipologia di analisi effettuata.")
                                     << QStringLiteral("txtAnalisi");
        QTest::newRow("no sample") << QStringList{QStringLiteral("txtLaboratorio"),
                                                  QStringLiteral("txtCliente"), QStringLiteral("txtNumRap"),
                                                  QStringLiteral("txtData"), QStringLiteral("txtAnalisi")}
                                   << QStringLiteral("il campione analizzato.")
                                   << QStringLiteral("txtCampione");
    }
    void saveChecksRequiredFieldsInOrder() {
        QFETCH(QStringList, filled);
        QFETCH(QString, ending);
        QFETCH(QString, focused);
        for (const QString& name : filled)
            box(name)->setText(QStringLiteral("x"));
        // Blanks alone do not fill a field.
        frm->txtLaboratorio->setText(frm->txtLaboratorio->text().isEmpty() ? QStringLiteral("   ")
                                                                           : frm->txtLaboratorio->text());
        // Starts from the results panel, so the checks below prove that a failed save switches
        // back to the general data and focuses the missing field.
        click(frm->btnRisultati_A);
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(),
                 QList<ShownMessage>{warning(
                     QStringLiteral("Attenzione: per salvare il rapporto di prova è necessario indicare ") +
                     ending)});
        QVERIFY(!frm->panDatiGen->isHidden());
        QVERIFY(frm->panRisultati->isHidden());
        QCOMPARE(focus()->objectName(), focused);
        // A refused save writes nothing and gives no position.
        QVERIFY(!QFileInfo::exists(archive()));
        QCOMPARE(position(), QString());
    }

    void saveAppendsThenOverwrites() {
        writeArchive(4);
        // With four records on file, the first save appends the card as the fifth.
        fillRequired();
        frm->txtRisultato(16)->setText(QStringLiteral("12,5"));
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kInserita)});
        QCOMPARE(position(), QStringLiteral("5"));
        QByteArray bytes = fileBytes(archive());
        QCOMPARE(bytes.size(), 5 * R);
        // The fifth record starts at 4 × R = 53976. The count byte 9 is the length of "Rossi Srl".
        QCOMPARE(bytes.mid(53976 + 745, 10), QByteArray("\x09Rossi Srl"));
        // Untouched bytes of a field are zero: each record starts from a clean buffer.
        QCOMPARE(bytes.mid(53976 + 745 + 10, 41), QByteArray(41, '\0'));
        frm->txtCampione->setText(QStringLiteral("Acqua di pozzo"));
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kSalvata)});
        QCOMPARE(position(), QStringLiteral("5"));
        bytes = fileBytes(archive());
        // 67470 is 5 × R, so the second save overwrote record 5 instead of adding a sixth.
        QCOMPARE(bytes.size(), 67470);
        // The first four records are left byte for byte as written.
        QCOMPARE(bytes.left(4 * R), report(1) + report(2) + report(3) + report(4));
        TSchedaRapporto r;
        r.setBytes(bytes.mid(4 * R, R));
        QCOMPARE(r.text(u"Campione"), QStringLiteral("Acqua di pozzo"));
        QCOMPARE(r.text(u"Risultato16"), QStringLiteral("12,5"));
    }

    void browsingFollowsThePositions() {
        writeArchive(4);
        // From a new card both Next and Previous show card 1.
        click(frm->cmdAvanti);
        QCOMPARE(position(), QStringLiteral("1"));
        QCOMPARE(frm->txtCliente->text(), QStringLiteral("Cliente 1"));
        // Clears the position, so Previous is tried from a new card as well.
        frm->lblPosizione->clear();
        click(frm->cmdIndietro);
        QCOMPARE(position(), QStringLiteral("1"));
        // Previous on card 1 and Next on the last card change nothing.
        frm->txtCliente->setText(QStringLiteral("typed"));
        click(frm->cmdIndietro);
        QCOMPARE(frm->txtCliente->text(), QStringLiteral("typed"));
        click(frm->cmdUltimo);
        QCOMPARE(position(), QStringLiteral("4"));
        frm->txtCliente->setText(QStringLiteral("typed"));
        click(frm->cmdAvanti);
        QCOMPARE(frm->txtCliente->text(), QStringLiteral("typed"));
        QCOMPARE(position(), QStringLiteral("4"));
        // From card 3: Previous shows 2, Next shows 4.
        frm->lblPosizione->setText(QStringLiteral("3"));
        click(frm->cmdIndietro);
        QCOMPARE(position(), QStringLiteral("2"));
        QCOMPARE(frm->txtRisultato(30)->text(), QStringLiteral("r2"));
        frm->lblPosizione->setText(QStringLiteral("3"));
        click(frm->cmdAvanti);
        QCOMPARE(position(), QStringLiteral("4"));
        click(frm->cmdPrimo);
        QCOMPARE(position(), QStringLiteral("1"));
        QCOMPARE(frm->lblFile01->text(), QStringLiteral("allegato1.pdf"));
        // Loading a card does not switch the panel shown.
        click(frm->btnRisultati_A);
        click(frm->cmdUltimo);
        QVERIFY(frm->panDatiGen->isHidden());
        QVERIFY(env->messages.isEmpty());
    }

    void emptyArchiveMessages() {
        // The first navigation creates the archive empty.
        frm->lblPosizione->setText(QStringLiteral("7"));
        click(frm->cmdPrimo);
        QVERIFY(QFileInfo::exists(archive()));
        QCOMPARE(QFileInfo(archive()).size(), 0);
        click(frm->cmdUltimo);
        // Last and Previous show the same message, and Previous leaves the position at 7.
        click(frm->cmdIndietro);
        QCOMPARE(position(), QStringLiteral("7"));
        // Next on the empty archive also clears the position.
        click(frm->cmdAvanti);
        QCOMPARE(position(), QString());
        QCOMPARE(env->takeMessages(),
                 (QList<ShownMessage>{info(kVuoto), info(kVuoto), info(kVuoto), info(kVuoto)}));
    }

    void unreachableArchiveChangesNothing() {
        // A directory with the archive's name makes every access fail.
        QVERIFY(QDir(env->folder()).mkdir(QStringLiteral("2025.rap")));
        fillRequired();
        frm->txtNumRap->setText(QStringLiteral("old"));
        click(frm->cmdSalva);
        // New reads the archive as well, as the next-number check in
        // newClearsTheCardAndKeepsTheLaboratory shows, so here it fails too.
        click(frm->cmdNuovo);
        click(frm->cmdAvanti);
        QCOMPARE(env->takeMessages(),
                 (QList<ShownMessage>{error(kAccesso), error(kAccesso), error(kAccesso)}));
        QCOMPARE(position(), QString());
        // None of the three failures changed what the card shows.
        QCOMPARE(frm->txtNumRap->text(), QStringLiteral("old"));
        QCOMPARE(frm->txtCliente->text(), QStringLiteral("Rossi Srl"));
        QVERIFY(QFileInfo(archive()).isDir());
    }

    void newClearsTheCardAndKeepsTheLaboratory() {
        writeArchive(2);
        click(frm->cmdUltimo);
        click(frm->btnRisultati_A);
        click(frm->cmdNuovo);
        QVERIFY(env->messages.isEmpty());
        // The new card's number is the record count plus one: two records give "3".
        QCOMPARE(frm->txtNumRap->text(), QStringLiteral("3"));
        // The date comes from the clock set in init.
        QCOMPARE(frm->txtData->text(), QStringLiteral("03/02/2025"));
        QCOMPARE(frm->txtLaboratorio->text(), QStringLiteral("Laboratorio Alfa"));
        QCOMPARE(frm->txtCittaLab->text(), QStringLiteral("00100 Roma (RM)"));
        // The head of the laboratory is emptied with the card.
        QCOMPARE(frm->txtResponsabile->text(), QString());
        QCOMPARE(frm->txtCliente->text(), QString());
        QCOMPARE(frm->txtRisultato(30)->text(), QString());
        QCOMPARE(frm->lblFile01->text(), QString());
        QCOMPARE(position(), QString());
        QVERIFY(!frm->chkConsegnato->isChecked());
        QVERIFY(!frm->panDatiGen->isHidden());
        QCOMPARE(focus(), frm->txtCliente);
        // New writes nothing: the file still holds two records.
        QCOMPARE(QFileInfo(archive()).size(), 2 * R);
    }

    void laboratoryDataComeFromAndGoBackToTheSettings() {
        // Shuts down the program that init started and starts again with a prepared settings file.
        // The framework's cleanup still runs after this test.
        cleanup();
        env = std::make_unique<TestEnv>();
        app().setClock([] { return QDateTime(QDate(2025, 2, 3), QTime(9, 0)); });
        {
            QFile f(settings());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // CRLF line ends, another section before and after [Laboratorio], and one non-ASCII
            // byte in the town's name.
            f.write(
                "[Altro]\r\nChiave=valore\r\n\r\n[Laboratorio]\r\nDenominazione=Lab Beta, analisi\r\n"
                "Comune=Citt\xE0 di Castello\r\nResponsabile=Dott. Verdi\r\n\r\n[Numerazione Rapporti]\r\n"
                "Inizio=10\r\n");
        }
        startUp();
        frm = windows().frmRapporti;
        open();
        QCOMPARE(frm->txtLaboratorio->text(), QStringLiteral("Lab Beta, analisi"));
        QCOMPARE(frm->txtCittaLab->text(), QStringLiteral("Città di Castello"));
        QCOMPARE(frm->txtResponsabile->text(), QStringLiteral("Dott. Verdi"));
        QCOMPARE(frm->txtTelLab->text(), QString());

        // A value that came from a damaged card never breaks its line.
        frm->txtTelLab->setText(QStringLiteral("06\n1234"));
        frm->txtEmailLab->setText(QStringLiteral("  lab@esempio.it "));
        // Closing writes the settings. The other sections and the keys already present keep their
        // place, and the six missing keys are added after them in a fixed order.
        frm->close();
        const QByteArray written = fileBytes(settings());
        QCOMPARE(written,
                 QByteArray("[Altro]\r\nChiave=valore\r\n\r\n[Laboratorio]\r\nDenominazione=Lab Beta, "
                            "analisi\r\nComune=Citt\xE0 di Castello\r\nResponsabile=Dott. Verdi\r\n"
                            "Indirizzo=\r\nPartita=\r\nCodice=\r\nEmail=lab@esempio.it\r\n"
                            "Telefono=06 1234\r\nLibero=\r\n\r\n[Numerazione Rapporti]\r\nInizio=10\r\n"));
        QVERIFY(windows().frmAvvio->isVisible());

        // After browsing to a card of another laboratory, closing keeps that card's data.
        {
            QFile f(archive());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(report(1, QStringLiteral("Laboratorio Gamma")));
        }
        // The card loaded last before closing decides what goes back to the settings.
        open();
        click(frm->cmdPrimo);
        frm->close();
        // Both values come from the loaded card, the head included.
        QCOMPARE(iniValue(QStringLiteral("Denominazione")), QStringLiteral("Laboratorio Gamma"));
        QCOMPARE(iniValue(QStringLiteral("Responsabile")), QStringLiteral("Dott. Bianchi 1"));
    }

    // With no settings file, closing creates [Laboratorio] with all nine keys empty in this order.
    void closingCreatesTheSettingsWithAllNineKeys() {
        QVERIFY(!QFileInfo::exists(settings()));
        QCOMPARE(frm->txtLaboratorio->text(), QString());
        frm->close();
        QCOMPARE(
            fileBytes(settings()),
            QByteArray("[Laboratorio]\r\nDenominazione=\r\nIndirizzo=\r\nComune=\r\nPartita=\r\nCodice=\r\n"
                       "Email=\r\nTelefono=\r\nLibero=\r\nResponsabile=\r\n"));
    }

    void typingAids() {
        // The VAT box keeps digits only, the province box upper-cases and drops the blank, and the
        // fiscal code box upper-cases with no blanks.
        typeInto(frm->txtPartitaIva, QStringLiteral("12ab3"));
        QCOMPARE(frm->txtPartitaIva->text(), QStringLiteral("123"));
        typeInto(frm->txtProvRes, QStringLiteral(" rm"));
        QCOMPARE(frm->txtProvRes->text(), QStringLiteral("RM"));
        // Trimmed after every key: a blank typed at the end never stays.
        typeInto(frm->txtCodFiscLab, QStringLiteral("rss mra"));
        QCOMPARE(frm->txtCodFiscLab->text(), QStringLiteral("RSSMRA"));
        typeInto(frm->txtEmailLab, QStringLiteral(" a@b.it "));
        QCOMPARE(frm->txtEmailLab->text(), QStringLiteral("a@b.it"));
        // Enter walks the chain and comes back from the head of the laboratory.
        frm->txtResponsabile->setFocus();
        // Enter on the last laboratory field wraps around to the first one.
        QTest::keyClick(frm->txtResponsabile, Qt::Key_Return);
        QCOMPARE(focus(), frm->txtLaboratorio);
        frm->txtCodFisc->setFocus();
        QTest::keyClick(frm->txtCodFisc, Qt::Key_Return);
        QCOMPARE(focus(), frm->txtNumRap);
        frm->txtOraRic->setFocus();
        // The keypad Enter works like Return.
        QTest::keyClick(frm->txtOraRic, Qt::Key_Enter);
        QCOMPARE(focus(), frm->txtDataInizio);
        // The clock button at 7:05 in the morning.
        click(frm->btnOraRic);
        QCOMPARE(frm->txtOraRic->text(), QStringLiteral("07:05"));
        // Focus colours: yellow while focused, the resting colour after.
        QVERIFY(frm->txtOraRic->styleSheet().contains(QStringLiteral("#f0f8ff")));
        QVERIFY(frm->txtDataInizio->styleSheet().contains(QStringLiteral("#ffff00")));
        QVERIFY(frm->txtCampione->styleSheet().contains(QStringLiteral("#ffffff")));
        QVERIFY(frm->txtCampione->styleSheet().contains(QStringLiteral("#87ceeb")));
    }

    void limitsShowWhatIsStored() {
        click(frm->btnRisultati_A);
        // ≤ and ≥ are replaced in limit and result boxes, and the status line says why.
        typeCharacters(frm->txtLimite(1), QStringLiteral("≤ 50"));
        QCOMPARE(frm->txtLimite(1)->text(), QStringLiteral("<= 50"));
        QCOMPARE(frm->panInfo->text(),
                 QStringLiteral("Il carattere ≤ non può essere archiviato ed è stato sostituito con <=."));
        typeCharacters(frm->txtRisultato(1), QStringLiteral("≥ 2000"));
        QCOMPARE(frm->txtRisultato(1)->text(), QStringLiteral(">= 2000"));
        typeCharacters(frm->txtMetodo(1), QStringLiteral("≤"));
        // In a method box there is no such replacement, and the character becomes "?".
        QCOMPARE(frm->txtMetodo(1)->text(), QStringLiteral("?"));
        QCOMPARE(frm->txtLimite(1)->accessibleName(), QStringLiteral("Limite, riga 1"));
        QCOMPARE(frm->txtCliente->accessibleName(), QStringLiteral("Committente"));
    }

    void dateFieldsOpenThePicker() {
        QStringList words;
        // Records the lblMemory text of each calendar opened, and rejects the calendar so the date
        // stays as it was.
        env->onModal = [&](QDialog* d) {
            words << d->findChild<QLabel*>(QStringLiteral("lblMemory"))->text();
            return static_cast<int>(QDialog::Rejected);
        };
        frm->txtDataRic->setText(QStringLiteral("01/01/2025"));
        QVERIFY(frm->txtDataRic->isReadOnly());
        frm->txtDataRic->setFocus();
        // The date box is read-only, but any key opens the calendar.
        QTest::keyClick(frm->txtDataRic, Qt::Key_A);
        QCOMPARE(env->modalNames, QStringList{QStringLiteral("frmCalendario")});
        QCOMPARE(frm->txtDataRic->text(), QStringLiteral("01/01/2025"));
        // Delete empties the box without opening the calendar.
        QTest::keyClick(frm->txtDataRic, Qt::Key_Delete);
        QCOMPARE(frm->txtDataRic->text(), QString());
        QCOMPARE(env->modalNames.size(), 1);
        // Tab moves on without opening it; Enter opens it like any other key.
        QTest::keyClick(frm->txtDataRic, Qt::Key_Tab);
        QCOMPARE(focus(), frm->txtOraRic);
        // Return opens the calendar in each of these four date boxes.
        for (QLineEdit* e : {frm->txtData, frm->txtDataPrel, frm->txtDataInizio, frm->txtDataFine}) {
            e->setFocus();
            QTest::keyClick(e, Qt::Key_Return);
        }
        QCOMPARE(words,
                 (QStringList{QStringLiteral("rapporti_dataric"), QStringLiteral("rapporti_data"),
                              QStringLiteral("rapporti_dataprel"), QStringLiteral("rapporti_datainizio"),
                              QStringLiteral("rapporti_datafine")}));
        QCOMPARE(
            frm->statusSentence(frm->txtDataFine),
            QStringLiteral("Fai clic su questo campo e premi un tasto qualsiasi per importare una data dal "
                           "calendario."));
    }

    void checkButtonsOpenTheirChecks() {
        // An 11-digit client code opens the VAT check, and an empty one opens the fiscal code
        // check, as the order of modalNames below shows.
        frm->txtCodFisc->setText(QStringLiteral("12345678901"));
        click(frm->btnCodFisc);
        frm->txtCodFisc->clear();
        click(frm->btnCodFisc);
        click(frm->btnPartitaIvaLab);
        frm->txtCodFiscLab->setText(QStringLiteral("RSSMRA80A01H501U"));
        click(frm->btnCodFiscLab);
        QCOMPARE(env->modalNames,
                 (QStringList{QStringLiteral("frmPartitaIva"), QStringLiteral("frmCodFisc"),
                              QStringLiteral("frmPartitaIva"), QStringLiteral("frmCodFisc")}));
    }

    // The field buttons and the two panels from the keyboard, with the cursor in any box.
    void fieldButtonsAndPanelsOnKeys() {
        frm->txtCliente->setFocus();
        const std::pair<QKeyCombination, QString> opened[] = {
            {Qt::ALT | Qt::Key_C, u"frmTrovaClienti"_s},
            {Qt::ALT | Qt::Key_F, u"frmCodFisc"_s},
            {Qt::ALT | Qt::Key_V, u"frmPartitaIva"_s},
            {Qt::ALT | Qt::SHIFT | Qt::Key_F, u"frmCodFisc"_s},
            {Qt::ALT | Qt::SHIFT | Qt::Key_V, u"frmPartitaIva"_s},
        };
        for (const auto& [key, window] : opened) {
            // Cleared on each round, so each shortcut must open exactly its own window.
            env->modalNames.clear();
            QTest::keyClick(focus(), key.key(), key.keyboardModifiers());
            QCOMPARE(env->modalNames, QStringList{window});
        }
        // Alt+O fills the time like the clock button.
        QTest::keyClick(focus(), Qt::Key_O, Qt::AltModifier);
        QCOMPARE(frm->txtOraRic->text(), u"07:05"_s);
        // Alt+R switches to the results panel and puts the focus on the first parameter.
        QTest::keyClick(focus(), Qt::Key_R, Qt::AltModifier);
        QVERIFY(frm->panDatiGen->isHidden());
        QCOMPARE(focus(), frm->txtParametro(1));
        // The general data's buttons are not on the results panel.
        env->modalNames.clear();
        // Alt+C does nothing while the results panel is shown.
        QTest::keyClick(focus(), Qt::Key_C, Qt::AltModifier);
        QVERIFY(env->modalNames.isEmpty());
        QTest::keyClick(focus(), Qt::Key_G, Qt::AltModifier);
        QVERIFY(frm->panRisultati->isHidden());
        QCOMPARE(focus(), frm->txtLaboratorio);
        QCOMPARE(frm->btnRisultati_A->toolTip(), u"Visualizza la sezione dei risultati analitici. (Alt+R)"_s);
    }

    void panelsAndPages() {
        click(frm->btnRisultati_A);
        QVERIFY(frm->panDatiGen->isHidden());
        QVERIFY(!frm->panPagina01->isHidden() && frm->panPagina02->isHidden());
        QCOMPARE(focus(), frm->txtParametro(1));
        click(frm->btnAvanti);
        QVERIFY(frm->panPagina01->isHidden() && !frm->panPagina02->isHidden());
        QCOMPARE(focus(), frm->txtParametro(16));
        QCOMPARE(frm->titPag_B->text(), QStringLiteral("pag. 2 / 2"));
        click(frm->btnDatiGen_B);
        QCOMPARE(focus(), frm->txtLaboratorio);
        click(frm->btnRisultati_A);
        QVERIFY(!frm->panPagina01->isHidden() && frm->panPagina02->isHidden());
        click(frm->btnAvanti);
        click(frm->btnIndietro_B);
        QCOMPARE(focus(), frm->txtParametro(1));
        // Tab runs along a row, then to the next one.
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), frm->txtMetodo(1));
        // A row has five boxes, so four more Tabs from the method lead to the next row's
        // parameter.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), frm->txtParametro(2));
        // Previous on page 1 and Next on page 2 are disabled.
        QVERIFY(!frm->btnIndietro_A->isEnabled() && !frm->btnAvanti_B->isEnabled());
    }

    // Up and Down keep the column and cross the pages; the ends stay where they are.
    void columnArrows_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");   // 0 parameter ... 4 limit
        QTest::addColumn<QString>("keys"); // D down, U up
        QTest::addColumn<int>("reached");
        QTest::newRow("up on the first line") << 1 << 0 << u"U"_s << 1;
        QTest::newRow("down on the last line") << 30 << 4 << u"D"_s << 30;
        QTest::newRow("down into page 2") << 14 << 2 << u"DD"_s << 16;
        QTest::newRow("up into page 1") << 17 << 1 << u"UU"_s << 15;
        QTest::newRow("there and back") << 15 << 3 << u"DU"_s << 15;
    }
    void columnArrows() {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(int, reached);
        click(frm->btnRisultati_A);
        // Lines past 15 sit on page 2, which must be shown before their box can take the focus.
        if (line > 15) click(frm->btnAvanti);
        frm->lineBox(line, column)->setFocus(Qt::OtherFocusReason);
        for (QChar k : keys)
            QTest::keyClick(focus(), k == u'D' ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(focus(), frm->lineBox(reached, column));
        // The page shown follows the line reached.
        QCOMPARE(frm->panPagina01->isHidden(), reached > 15);
        QCOMPARE(frm->panPagina02->isHidden(), reached <= 15);
    }

    // A column of results typed from the keyboard; a box reached this way is selected, so typing replaces it.
    void resultsDownAColumn() {
        click(frm->btnRisultati_A);
        QCOMPARE(focus(), frm->txtParametro(1)); // where the panel always opens
        // The old text must be replaced, not added to, because arriving with Down selects the box.
        frm->txtRisultato(3)->setText(u"old"_s);
        frm->txtRisultato(1)->setFocus(Qt::OtherFocusReason);
        for (const QString& typed : {u"62"_s, u"7,8"_s, u"180"_s}) {
            QTest::keyClicks(focus(), typed);
            QTest::keyClick(focus(), Qt::Key_Down);
        }
        QCOMPARE(frm->txtRisultato(1)->text(), u"62"_s);
        QCOMPARE(frm->txtRisultato(2)->text(), u"7,8"_s);
        QCOMPARE(frm->txtRisultato(3)->text(), u"180"_s);
        QCOMPARE(focus(), frm->txtRisultato(4));
        // Arrows with a modifier are the box's own.
        QTest::keyClick(focus(), Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(focus(), frm->txtRisultato(4));
    }

    void fitsTheScreen_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768 with taskbar and title") << QSize(1366, 698);
        QTest::newRow("1920x1080") << QSize(1920, 1050);
    }
    // Both panels lie inside the window, every box at least its least height and no caption cut.
    void fitsTheScreen() {
        QFETCH(QSize, size);
        TfrmRapporti w;
        w.setWindowState(Qt::WindowNoState);
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Checks three views in turn: the general data, results page 1 and results page 2.
        for (int panel = 0; panel < 3; ++panel) {
            if (panel == 1) w.btnRisultati_A->click();
            if (panel == 2) w.btnAvanti->click();
            QTest::qWait(10);
            for (QWidget* c : w.findChildren<QWidget*>()) {
                // Hidden and unnamed widgets are skipped, and so are those whose names start with
                // "eff".
                if (!c->isVisible() || c->objectName().isEmpty() || c->objectName().startsWith(u"eff"))
                    continue;
                const QRect inWindow(c->mapTo(&w, QPoint(0, 0)), c->size());
                QVERIFY2(w.rect().contains(inWindow), qPrintable(c->objectName()));
                // Line edits must be at least 25 pixels high, and labels named "tit..." no
                // narrower than their size hint.
                if (qobject_cast<QLineEdit*>(c)) QVERIFY2(c->height() >= 25, qPrintable(c->objectName()));
                if (auto* l = qobject_cast<QLabel*>(c); l && l->objectName().startsWith(u"tit"))
                    QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->objectName()));
            }
        }
    }

    void boxesTakeTheFieldCapacities() {
        for (const FieldDef& f : kRapportoFields) {
            if (f.prefix == "Consegnato") continue;
            // Attachment files and their descriptions are shown in labels, hidden until there is
            // something to show.
            if (f.prefix == "File" || f.prefix == "Desc") {
                QVERIFY(child<QLabel>(frm, QStringLiteral("lbl") + f.name())->isHidden());
                continue;
            }
            QLineEdit* e = box(QStringLiteral("txt") + f.name());
            QVERIFY2(e, qPrintable(f.name()));
            // Each box takes exactly its record field's capacity as its maximum length.
            QCOMPARE(e->maxLength(), f.capacity);
        }
        QVERIFY(frm->txtData->isReadOnly());
        QCOMPARE(frm->txtNumRap->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(frm->txtUM(3)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

  private:
    QString iniValue(const QString& key) const {
        // Reads the settings through the same code page the program uses and returns the text
        // after "key=" on the first line that starts with it, in any section. Returns empty when
        // there is no such line.
        const QString text = fromCp1252(fileBytes(settings()));
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            if (line.startsWith(key + u'=')) return line.mid(key.size() + 1);
        return {};
    }
};

QTEST_MAIN(TstReportCard)
#include "tst_reportcard.moc"
