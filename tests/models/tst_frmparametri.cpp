// The analysis model card: its screen, its pages and its archive commands on real files.

#include "app/frmavvio.h"
#include "app/windows.h"
#include "core/programfolder.h"
#include "models/frmparametri.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/testenv.h"
#include "ui/widgets.h"

#include <QApplication>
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

namespace {

// Size in bytes of one card record; the archive is these records back to back, so card k (counted
// from 1) starts at (k - 1) * R.
constexpr int R = TSchedaModello::Size;

// The form is expected to show these texts, and the comparisons are exact, so their spacing and
// the "\n\r\n\r" breaks must match character for character.
const QString kNomeMancante =
    QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il nome dell'analisi.");
const QString kCampioneMancante =
    QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il tipo di campione.");
const QString kInserita = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString kSalvata =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
const QString kVuoto = QStringLiteral("L'archivio non contiene nessuna scheda.");
const QString kAccesso = QStringLiteral("Attenzione: il sistema non permette di accedere "
                                        "all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
                                        "scrittura nella cartella di installazione del programma.");
const QString kDuplicata = QStringLiteral(
    "E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\rAl termine premere "
    "Salva per inserire la scheda in archivio.");
const QString kSoloInArchivio = QStringLiteral("Attenzione: la duplicazione di una scheda può avvenire "
                                               "soltanto dopo che questa è stata inserita in archivio.");

// Card k of a test archive: its names, a line 1, a line 20 and an attachment.
QByteArray model(int k) {
    // Only the fields named here are set. Each text carries k, so a browse test can tell which
    // card is on screen from any of them.
    TSchedaModello r;
    r.setText(u"Analisi", QStringLiteral("Analisi %1").arg(k));
    r.setText(u"Campione", QStringLiteral("Campione %1").arg(k));
    r.setText(u"Parametro01", QStringLiteral("pH %1").arg(k));
    r.setText(u"Metodo20", QStringLiteral("Metodo venti %1").arg(k));
    r.setText(u"File01", QStringLiteral("referto%1.pdf").arg(k));
    r.setText(u"Desc02", QStringLiteral("descrizione %1").arg(k));
    // The raw record of R bytes, which writeArchive appends and the duplicate test compares card 3
    // against.
    return r.bytes();
}

} // namespace

// Drives the analysis model form through its real buttons and keys against an archive file in a
// per-test folder, checking what the screen shows, the messages it raises and the archive's bytes.
class TstFrmParametri : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Points at the form owned by windows(); it is set in init after startUp, so it is only valid
    // between init and cleanup.
    TfrmParametri* frm = nullptr;

    // Path of the archive inside the test's folder; env must exist, so this is only usable between
    // init and cleanup.
    QString archive() const { return env->path(kModelliFile); }
    // Truncates and then writes cards 1..cards in order, so card k sits at index k - 1; with 0
    // cards the file exists but is empty.
    void writeArchive(int cards) {
        QFile f(archive());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int k = 1; k <= cards; ++k)
            f.write(model(k));
    }
    QByteArray fileBytes() const { return test::fileBytes(archive()); }
    // index counts from 0, so recordAt(7) is the eighth card; past the end of the file the bytes
    // returned are shorter than R or empty.
    QByteArray recordAt(int index) const { return fileBytes().mid(index * R, R); }
    // Opens the card from the main menu as a user does.
    void open() {
        // The menu has to be shown for the click on its image to reach it; the form must also
        // become active, because later key clicks and focus checks go to the active window.
        windows().frmAvvio->show();
        QTest::mouseClick(windows().frmAvvio->imgAnalisi, Qt::LeftButton);
        QVERIFY(frm->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(frm));
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm));
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Looks a child up by object name; the boxes are named "txt" plus the field name, e.g.
    // txtParametro16.
    QLineEdit* box(const QString& name) { return child<QLineEdit>(frm, name); }
    QLabel* lbl(const QString& name) { return child<QLabel>(frm, name); }
    QString position() const { return frm->lblPosizione->text(); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    // Reaches card k with First and then k - 1 clicks on Next, the same path a user takes, and
    // checks that the position label reads k; for k = 3 that is First, Next, Next.
    void loadCard(int k) {
        click(frm->cmdPrimo);
        for (int i = 1; i < k; ++i)
            click(frm->cmdAvanti);
        QCOMPARE(position(), QString::number(k));
    }

  private slots:
    // Each test function gets a new environment, a fresh start of the program and the card opened,
    // so no archive or screen state carries over between tests.
    void init() {
        env = std::make_unique<TestEnv>();
        startUp();
        frm = windows().frmParametri;
        open();
    }
    // shutDown runs before the environment is released, so the program closes while its folder
    // still exists.
    void cleanup() {
        shutDown();
        env.reset();
    }

    void opensOnEmptyCardAndClosesToMenu() {
        QCOMPARE(frm->objectName(), QStringLiteral("frmParametri"));
        QCOMPARE(frm->windowTitle(), QStringLiteral(" Campionix - Modelli di analisi"));
        QVERIFY(frm->windowState() & Qt::WindowMaximized);
        QVERIFY(!windows().frmAvvio->isVisible());
        // Until the mouse moves over the window, the status line holds its first sentence.
        const TfrmParametri fresh;
        QCOMPARE(fresh.panInfo->text(), QStringLiteral("Pronto per archiviare una nuova scheda..."));

        // Leave a card on page 2 with attachments, then close and come back.
        writeArchive(2);
        // Loads card 2, the last of two, moves to page 2 and types there, so reopening has to undo
        // the page, the loaded card and the typed text.
        click(frm->cmdUltimo);
        click(frm->btnAvanti);
        typeInto(box(QStringLiteral("txtLimite22")), QStringLiteral("< 5"));
        QCOMPARE(position(), QStringLiteral("2"));
        click(frm->cmdEsci);
        QVERIFY(!frm->isVisible());
        QVERIFY(windows().frmAvvio->isVisible());

        open();
        QVERIFY(!frm->panPag01->isHidden());
        QVERIFY(frm->panPag02->isHidden());
        QCOMPARE(frm->lblPag->text(), QStringLiteral("pag. 1 / 2"));
        QVERIFY(frm->btnAvanti->isEnabled());
        QVERIFY(!frm->btnIndietro->isEnabled());
        // An empty position means a new card that is not in the archive.
        QCOMPARE(position(), QString());
        const auto boxes = frm->findChildren<QLineEdit*>();
        // Two name boxes plus four per line (parameter, method, unit, limit), so an extra or
        // missing line edit changes this count.
        QCOMPARE(boxes.size(), 2 + 4 * kModelLines);
        for (QLineEdit* e : boxes)
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(frm->lblFile[i]->text().isEmpty() && frm->lblFile[i]->isHidden());
            QVERIFY(frm->lblDesc[i]->text().isEmpty() && frm->lblDesc[i]->isHidden());
        }
        QCOMPARE(focus(), frm->txtAnalisi);

        // The window's close box does the same as Esci.
        frm->close();
        QVERIFY(windows().frmAvvio->isVisible());
        QVERIFY(!frm->isVisible());
        // Neither closing nor reopening showed any message.
        QVERIFY(env->messages.isEmpty());
    }

    void boxesTakeTheFieldCapacities() {
        // Every box of the record is there with the capacity and look of its field.
        const QFont::Weight bold = QFont::Bold;
        // The field table drives the check. File and Desc fields are shown as labels rather than
        // editable boxes, so for them only a label of that name is required.
        for (const FieldDef& f : kModelloFields) {
            if (f.prefix == "File" || f.prefix == "Desc") {
                QVERIFY(lbl(QStringLiteral("lbl") + f.name()));
                continue;
            }
            QLineEdit* e = box(QStringLiteral("txt") + f.name());
            QVERIFY(e);
            QCOMPARE(e->maxLength(), f.capacity);
            QCOMPARE(e->font().family(), QStringLiteral("Verdana"));
            QCOMPARE(e->font().pointSize(), 12);
            QCOMPARE(e->font().weight(), bold);
            // Only the unit and limit columns are centred; every other box must not be.
            const bool centred = f.prefix == "UM" || f.prefix == "Limite";
            QCOMPARE(bool(e->alignment() & Qt::AlignHCenter), centred);
        }
        // The 121st and the 31st character are refused.
        typeInto(frm->txtAnalisi, QString(121, u'a'));
        QCOMPARE(frm->txtAnalisi->text(), QString(120, u'a'));
        typeInto(box(QStringLiteral("txtUM05")), QString(31, u'm'));
        QCOMPARE(box(QStringLiteral("txtUM05"))->text(), QString(30, u'm'));

        const QStringList headings = {QStringLiteral("PARAMETRO"), QStringLiteral("METODO DI PROVA"),
                                      QStringLiteral("U.M."), QStringLiteral("LIMITE")};
        // titCampo 3..10 repeat the four column headings twice: 3–6 on page 1 and 7–10 on page 2.
        // (n - 3) % 4 picks the heading, e.g. n = 9 gives 2, "U.M.".
        for (int n = 3; n <= 10; ++n) {
            QCOMPARE(frm->titCampo(n)->text(), headings[(n - 3) % 4]);
            QCOMPARE(frm->titCampo(n)->parentWidget(), n <= 6 ? frm->panPag01 : frm->panPag02);
        }
        QCOMPARE(frm->titCampo01->text(), QStringLiteral("Nome analisi:"));
        QCOMPARE(frm->titCampo02->text(), QStringLiteral("Tipo campione:"));
        QCOMPARE(box(QStringLiteral("txtParametro15"))->parentWidget(), frm->panPag01);
        QCOMPARE(box(QStringLiteral("txtParametro16"))->parentWidget(), frm->panPag02);
    }

    void nameFieldsTurnYellowWithFocus() {
        // Samples the painted colour at the middle of the box, away from its border.
        auto background = [](QLineEdit* e) {
            return e->grab().toImage().pixelColor(e->width() / 2, e->height() / 2);
        };
        // With focus on the sample, the name box keeps the plain background and the sample turns
        // yellow; the swap is then checked the other way round.
        frm->txtCampione->setFocus();
        QCOMPARE(background(frm->txtAnalisi), QColor(0xF0, 0xF8, 0xFF));
        QCOMPARE(background(frm->txtCampione), QColor(0xFF, 0xFF, 0x00));
        frm->txtAnalisi->setFocus();
        QCOMPARE(background(frm->txtAnalisi), QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(background(frm->txtCampione), QColor(0xF0, 0xF8, 0xFF));
    }

    void toolbarCommandsAndStatusLine() {
        struct Cmd {
            PictureButton* button;
            bool enabled;
            const char16_t* sentence;
        };
        // Each toolbar command, whether it should be enabled, and the sentence it puts on the
        // status line under the mouse.
        const Cmd cmds[] = {
            {frm->cmdNuovo, true, u"Prepara la schermata per l'inserimento di una nuova scheda."},
            {frm->cmdDuplica, true,
             u"Prepara la schermata per la registrazione di una nuova scheda duplicando i dati correnti."},
            {frm->cmdSalva, true, u"Salva la scheda corrente in archivio."},
            {frm->cmdTrova, true, u"Trova una scheda in archivio."},
            {frm->cmdFile, true, u"Allega file alla scheda corrente."},
            {frm->cmdAnteprima, true, u"Visualizza l'anteprima di stampa della scheda corrente."},
            {frm->cmdStampa, true, u"Stampa la scheda corrente."},
            {frm->cmdPrimo, true, u"Visualizza la prima scheda in archivio."},
            {frm->cmdIndietro, true, u"Visualizza la scheda precedente in archivio."},
            {frm->cmdAvanti, true, u"Visualizza la scheda successiva in archivio."},
            {frm->cmdUltimo, true, u"Visualizza l'ultima scheda in archivio."},
            {frm->cmdEsporta, true, u"Esporta l'archivio in un file di Microsoft Excel."},
            {frm->cmdGuida, true, u"Visualizza la guida in linea."},
            {frm->cmdEsci, true, u"Esci da questa schermata di lavoro."},
        };
        QWidget* background = frm->findChild<QWidget*>(QStringLiteral("bkgSfondo"));
        QVERIFY(background);
        // The cursor shape follows the enabled state. Moving onto the button shows its sentence
        // and moving onto the background clears it again, so a sentence left over from the
        // previous button would fail the next check.
        for (const Cmd& c : cmds) {
            QVERIFY2(c.button->isEnabled() == c.enabled, qPrintable(c.button->objectName()));
            QCOMPARE(c.button->cursor().shape(), c.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
            QTest::mouseMove(c.button);
            QCOMPARE(frm->panInfo->text(), QString::fromUtf16(c.sentence));
            QTest::mouseMove(background, QPoint(3, 3));
            QCOMPARE(frm->panInfo->text(), QString());
        }
        // The page buttons are hovered only while enabled, so the test goes to page 2 to hover
        // Indietro and back to page 1 to hover Avanti.
        click(frm->btnAvanti);
        QTest::mouseMove(frm->btnIndietro);
        QCOMPARE(frm->panInfo->text(), QStringLiteral("Visualizza la pagina precedente."));
        click(frm->btnIndietro);
        QTest::mouseMove(frm->btnAvanti);
        QCOMPARE(frm->panInfo->text(), QStringLiteral("Visualizza la pagina successiva."));
        // From a button onto the pages and the group frames.
        QTest::mouseMove(frm->cmdSalva);
        QTest::mouseMove(frm->panPag01, QPoint(2, 2));
        QCOMPARE(frm->panInfo->text(), QString());
        QTest::mouseMove(frm->cmdEsci);
        QTest::mouseMove(frm->cmdEsci->parentWidget(), QPoint(2, 2));
        QCOMPARE(frm->panInfo->text(), QString());

        // The disabled commands do nothing.
        for (const Cmd& c : cmds)
            if (!c.enabled) click(c.button);
        // Nothing during the hovers and clicks above opened a modal window, showed a message or
        // opened a file.
        QVERIFY(env->modalNames.isEmpty() && env->messages.isEmpty() && env->opened.isEmpty());
    }

    void pagesAndEnterChain() {
        // Enter: name -> sample -> first parameter of the page shown; a line box keeps it.
        QTest::keyClick(frm->txtAnalisi, Qt::Key_Return);
        QCOMPARE(focus(), frm->txtCampione);
        QTest::keyClick(frm->txtCampione, Qt::Key_Enter);
        QCOMPARE(focus(), box(QStringLiteral("txtParametro01")));
        QTest::keyClick(focus(), Qt::Key_Return);
        QCOMPARE(focus(), box(QStringLiteral("txtParametro01")));

        click(frm->btnAvanti);
        QVERIFY(frm->panPag01->isHidden());
        QVERIFY(!frm->panPag02->isHidden());
        QCOMPARE(frm->lblPag->text(), QStringLiteral("pag. 2 / 2"));
        QVERIFY(!frm->btnAvanti->isEnabled());
        QVERIFY(frm->btnIndietro->isEnabled());
        QCOMPARE(focus(), box(QStringLiteral("txtParametro16")));

        frm->txtCampione->setFocus();
        QTest::keyClick(frm->txtCampione, Qt::Key_Return);
        QCOMPARE(focus(), box(QStringLiteral("txtParametro16")));

        // Tab: sample, the enabled page button, then the lines of the page shown.
        frm->txtCampione->setFocus();
        // On page 2, Tab from the sample reaches btnIndietro, the only enabled page button, and
        // then walks the line boxes across each row.
        const QStringList page2 = {QStringLiteral("btnIndietro"), QStringLiteral("txtParametro16"),
                                   QStringLiteral("txtMetodo16"), QStringLiteral("txtUM16"),
                                   QStringLiteral("txtLimite16"), QStringLiteral("txtParametro17")};
        for (const QString& name : page2) {
            QTest::keyClick(focus(), Qt::Key_Tab);
            QCOMPARE(focus()->objectName(), name);
        }

        click(frm->btnIndietro);
        QVERIFY(!frm->panPag01->isHidden());
        QVERIFY(frm->panPag02->isHidden());
        QCOMPARE(frm->lblPag->text(), QStringLiteral("pag. 1 / 2"));
        QVERIFY(frm->btnAvanti->isEnabled());
        QVERIFY(!frm->btnIndietro->isEnabled());
        QCOMPARE(focus(), box(QStringLiteral("txtParametro01")));

        frm->txtAnalisi->setFocus();
        const QStringList page1 = {QStringLiteral("txtCampione"), QStringLiteral("btnAvanti"),
                                   QStringLiteral("txtParametro01"), QStringLiteral("txtMetodo01")};
        for (const QString& name : page1) {
            QTest::keyClick(focus(), Qt::Key_Tab);
            QCOMPARE(focus()->objectName(), name);
        }
        // Tab from the last box of page 1 must not jump into the hidden page 2.
        box(QStringLiteral("txtLimite15"))->setFocus();
        QTest::keyClick(focus(), Qt::Key_Tab);
        QVERIFY(focus()->objectName() != QStringLiteral("txtParametro16"));
    }

    // Whitespace-only names count as missing. The name is checked before the sample, and each has
    // its own message and focus target.
    void saveNeedsNameAndSample_data() {
        QTest::addColumn<QString>("analisi");
        QTest::addColumn<QString>("campione");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("no name") << QString() << QStringLiteral("Acqua") << kNomeMancante
                                 << QStringLiteral("txtAnalisi");
        QTest::newRow("blank name") << QStringLiteral(" \t ") << QStringLiteral("Acqua") << kNomeMancante
                                    << QStringLiteral("txtAnalisi");
        QTest::newRow("blank sample") << QStringLiteral("Potabilità") << QStringLiteral("   ")
                                      << kCampioneMancante << QStringLiteral("txtCampione");
    }
    void saveNeedsNameAndSample() {
        QFETCH(QString, analisi);
        QFETCH(QString, campione);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        frm->txtAnalisi->setText(analisi);
        frm->txtCampione->setText(campione);
        // Focus starts on a line box, so the check below proves that the save moved it to the
        // field at fault.
        box(QStringLiteral("txtParametro03"))->setFocus();
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{warning(message)});
        QCOMPARE(focus()->objectName(), focused);
        QCOMPARE(position(), QString());
        // A refused save does not create the archive.
        QVERIFY(!QFile::exists(archive()));
    }

    void saveAppendsThenOverwrites() {
        writeArchive(7);
        const QByteArray before = fileBytes();
        // The name is typed with spaces around it to check that the record stores it trimmed while
        // the screen keeps it as typed.
        typeInto(frm->txtAnalisi, QStringLiteral("  Metalli pesanti  "));
        typeInto(frm->txtCampione, QStringLiteral("Acqua di falda"));
        typeInto(box(QStringLiteral("txtUM30")), QStringLiteral("µg/l"));
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kInserita)});
        // The first save appends after the seven cards: the position becomes 8, the file grows to
        // 8 * R and the first seven records are untouched.
        QCOMPARE(position(), QStringLiteral("8"));
        QByteArray file = fileBytes();
        QCOMPARE(file.size(), 8 * R);
        QCOMPARE(file.left(7 * R), before);
        TSchedaModello expected;
        expected.setText(u"Analisi", u"Metalli pesanti");
        expected.setText(u"Campione", u"Acqua di falda");
        expected.setText(u"UM30", u"µg/l");
        QCOMPARE(recordAt(7), expected.bytes());
        // Texts are stored with a length prefix: 0x0f = 15 is the length of "Metalli pesanti"
        // after trimming, followed by its characters.
        QCOMPARE(recordAt(7).mid(0, 16), QByteArray("\x0fMetalli pesanti"));
        // µ takes a single byte (0xB5, as in Latin-1), so "µg/l" is stored with length 4.
        QCOMPARE(recordAt(7).mid(offsetOf(kModelloFields, "UM", 30), 5), QByteArray("\x04\xb5g/l"));
        // The screen keeps the card as typed.
        QCOMPARE(frm->txtAnalisi->text(), QStringLiteral("  Metalli pesanti  "));

        // With position 8 on screen, Salva rewrites the record at index 7 in place: same file
        // size, the first seven records unchanged, and kSalvata shown instead of kInserita.
        frm->txtCampione->setText(QStringLiteral("Acqua di pozzo"));
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kSalvata)});
        QCOMPARE(position(), QStringLiteral("8"));
        file = fileBytes();
        QCOMPARE(file.size(), 8 * R);
        QCOMPARE(file.left(7 * R), before);
        expected.setText(u"Campione", u"Acqua di pozzo");
        QCOMPARE(recordAt(7), expected.bytes());
    }

    void lineSevenAndLongAttachmentName() {
        frm->txtAnalisi->setText(QStringLiteral("Solo riga sette"));
        frm->txtCampione->setText(QStringLiteral("Terreno"));
        const QStringList line7 = {QStringLiteral("Cadmio"), QStringLiteral("EPA 3051A"),
                                   QStringLiteral("mg/kg"), QStringLiteral("2")};
        // lineBox(n, c) addresses line n, column c (0 parameter, 1 method, 2 unit, 3 limit),
        // whichever page is shown.
        for (int c = 0; c < 4; ++c)
            frm->lineBox(7, c)->setText(line7[c]);
        // The attachment labels are filled directly. 260 characters are more than the 250 the
        // record keeps, while the 130-character description is kept whole.
        frm->lblFile[0]->setText(QString(260, u'x'));
        frm->lblDesc[0]->setText(QString(130, u'd'));
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kInserita)});

        const QByteArray rec = recordAt(0);
        QCOMPARE(rec.size(), R);
        QCOMPARE(rec.mid(2066, 7), QByteArray("\x06"
                                              "Cadmio"));
        QCOMPARE(rec.mid(2066 + 121, 10), QByteArray("\x09"
                                                     "EPA 3051A"));
        QCOMPARE(rec.mid(2066 + 242, 6), QByteArray("\x05"
                                                    "mg/kg"));
        QCOMPARE(rec.mid(2066 + 273, 2), QByteArray("\x01"
                                                    "2"));
        // Every other line has a length byte of 0, so the empty lines are written empty.
        for (int n = 1; n <= kModelLines; ++n)
            if (n != 7)
                for (const auto& col : kModelLineColumns)
                    QCOMPARE(rec.at(offsetOf(kModelloFields, col.field, n)), '\0');
        // File01's length byte sits at 9362 = 242 + 30 * 304, right after the lines, and reads
        // 250: the 260-character name is cut to capacity. Desc01 is at 10115 = 9362 + 3 * 251,
        // after the three attachment names.
        QCOMPARE(quint8(rec.at(9362)), quint8(250));
        QCOMPARE(rec.mid(9363, 250), QByteArray(250, 'x'));
        QCOMPARE(quint8(rec.at(10115)), quint8(130));

        // Back on screen on line 7 only, with the name cut to 250.
        click(frm->cmdNuovo);
        click(frm->cmdPrimo);
        for (int n = 1; n <= kModelLines; ++n)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(frm->lineBox(n, c)->text(), n == 7 ? line7[c] : QString());
        QCOMPARE(frm->lblFile[0]->text(), QString(250, u'x'));
        QCOMPARE(frm->lblDesc[0]->text(), QString(130, u'd'));
    }

    void browse_data() {
        // Three cards in the archive; `from` is the card on screen (0: a new card with typed text).
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("to");
        QTest::newRow("first") << 2 << QStringLiteral("cmdPrimo") << 1;
        QTest::newRow("last") << 1 << QStringLiteral("cmdUltimo") << 3;
        QTest::newRow("next") << 1 << QStringLiteral("cmdAvanti") << 2;
        QTest::newRow("previous") << 3 << QStringLiteral("cmdIndietro") << 2;
        // Previous on card 1 and Next on the last card stay where they are without any message.
        QTest::newRow("previous on 1") << 1 << QStringLiteral("cmdIndietro") << 1;
        QTest::newRow("next on last") << 3 << QStringLiteral("cmdAvanti") << 3;
        // From a new card, both Next and Previous go to card 1 and drop the unsaved text.
        QTest::newRow("next on new") << 0 << QStringLiteral("cmdAvanti") << 1;
        QTest::newRow("previous on new") << 0 << QStringLiteral("cmdIndietro") << 1;
    }
    void browse() {
        QFETCH(int, from);
        QFETCH(QString, command);
        QFETCH(int, to);
        writeArchive(3);
        if (from > 0)
            loadCard(from);
        else
            typeInto(frm->txtAnalisi, QStringLiteral("non salvata"));
        // Browsing only reads, so the archive bytes must be identical afterwards.
        const QByteArray before = fileBytes();
        click(child<PictureButton>(frm, command));
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{});
        QCOMPARE(position(), QString::number(to));
        QCOMPARE(frm->txtAnalisi->text(), QStringLiteral("Analisi %1").arg(to));
        QCOMPARE(frm->txtParametro(1)->text(), QStringLiteral("pH %1").arg(to));
        QCOMPARE(frm->txtMetodo(20)->text(), QStringLiteral("Metodo venti %1").arg(to));
        QCOMPARE(frm->lblFile[0]->text(), QStringLiteral("referto%1.pdf").arg(to));
        QCOMPARE(frm->lblDesc[1]->text(), QStringLiteral("descrizione %1").arg(to));
        QCOMPARE(fileBytes(), before);
    }

    void loadingKeepsPageAndFocus() {
        writeArchive(3);
        click(frm->btnAvanti);
        box(QStringLiteral("txtUM22"))->setFocus();
        for (PictureButton* b : {frm->cmdUltimo, frm->cmdIndietro, frm->cmdPrimo, frm->cmdAvanti}) {
            click(b);
            QVERIFY(frm->panPag01->isHidden());
            QVERIFY(!frm->panPag02->isHidden());
            QCOMPARE(frm->lblPag->text(), QStringLiteral("pag. 2 / 2"));
            QCOMPARE(focus(), box(QStringLiteral("txtUM22")));
        }
        QCOMPARE(position(), QStringLiteral("2"));
        QCOMPARE(frm->txtMetodo(20)->text(), QStringLiteral("Metodo venti 2"));
    }

    void emptyArchive() {
        typeInto(frm->txtAnalisi, QStringLiteral("in corso"));
        // With no archive file, each navigation command reports an empty archive and leaves the
        // position empty and the typed card alone.
        for (PictureButton* b : {frm->cmdPrimo, frm->cmdUltimo, frm->cmdIndietro, frm->cmdAvanti}) {
            click(b);
            QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kVuoto)});
            QCOMPARE(position(), QString());
        }
        // The archive now exists, empty; the screen is untouched.
        QVERIFY(QFile::exists(archive()));
        QCOMPARE(QFileInfo(archive()).size(), 0);
        QCOMPARE(frm->txtAnalisi->text(), QStringLiteral("in corso"));
    }

    void newClearsTheCard() {
        writeArchive(2);
        loadCard(2);
        click(frm->btnAvanti);
        // The status text is set by hand to show that Nuovo leaves it untouched.
        frm->panInfo->setText(QStringLiteral("stato"));
        // Nuovo empties the fields and attachments, drops the position, returns to page 1 and puts
        // focus on the name.
        click(frm->cmdNuovo);
        QCOMPARE(position(), QString());
        QVERIFY(frm->txtAnalisi->text().isEmpty() && frm->txtMetodo(20)->text().isEmpty());
        QVERIFY(frm->lblFile[0]->text().isEmpty() && frm->lblDesc[1]->text().isEmpty());
        QVERIFY(frm->panPag02->isHidden());
        QCOMPARE(focus(), frm->txtAnalisi);
        QCOMPARE(frm->panInfo->text(), QStringLiteral("stato"));
        QVERIFY(env->messages.isEmpty());
    }

    void duplicateKeepsTextsDropsAttachments() {
        // On a new card: a warning and nothing changes.
        frm->txtAnalisi->setText(QStringLiteral("nuova"));
        frm->lblFile[2]->setText(QStringLiteral("a.pdf"));
        click(frm->cmdDuplica);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{warning(kSoloInArchivio)});
        QCOMPARE(frm->lblFile[2]->text(), QStringLiteral("a.pdf"));
        QCOMPARE(frm->txtAnalisi->text(), QStringLiteral("nuova"));

        writeArchive(3);
        const QByteArray card3 = model(3);
        loadCard(3);
        box(QStringLiteral("txtLimite04"))->setFocus();
        // Duplicate keeps every text field but clears the attachment names and descriptions, drops
        // the position so the card counts as new, and moves focus to the name.
        click(frm->cmdDuplica);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kDuplicata)});
        QCOMPARE(position(), QString());
        QCOMPARE(focus(), frm->txtAnalisi);
        QCOMPARE(frm->txtAnalisi->text(), QStringLiteral("Analisi 3"));
        QCOMPARE(frm->txtMetodo(20)->text(), QStringLiteral("Metodo venti 3"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(frm->lblFile[i]->text().isEmpty() && frm->lblDesc[i]->text().isEmpty());

        frm->txtAnalisi->setText(QStringLiteral("Analisi 3 bis"));
        // Saving the duplicate appends it as card 4, and card 3 on disk stays unchanged.
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kInserita)});
        QCOMPARE(position(), QStringLiteral("4"));
        QCOMPARE(fileBytes().size(), 4 * R);
        QCOMPARE(recordAt(2), card3);
        // The expected copy is card 3's bytes with the new name and the six attachment fields
        // emptied.
        TSchedaModello copy;
        copy.setBytes(card3);
        copy.setText(u"Analisi", u"Analisi 3 bis");
        for (const char16_t* f : {u"File01", u"File02", u"File03", u"Desc01", u"Desc02", u"Desc03"})
            copy.setText(QStringView(f), QString());
        QCOMPARE(recordAt(3), copy.bytes());
    }

    void unreachableArchive_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("positionAfter");
        // Every archive command meets an unreachable archive with the same access text. Navigation
        // and save keep position 2; duplicate raises a warning and leaves an empty position.
        QTest::newRow("save") << QStringLiteral("cmdSalva") << int(MsgKind::Error) << QStringLiteral("2");
        QTest::newRow("first") << QStringLiteral("cmdPrimo") << int(MsgKind::Error) << QStringLiteral("2");
        QTest::newRow("previous") << QStringLiteral("cmdIndietro") << int(MsgKind::Error)
                                  << QStringLiteral("2");
        QTest::newRow("next") << QStringLiteral("cmdAvanti") << int(MsgKind::Error) << QStringLiteral("2");
        QTest::newRow("last") << QStringLiteral("cmdUltimo") << int(MsgKind::Error) << QStringLiteral("2");
        // Duplicate has already turned the card into a new one when it finds the archive unreachable.
        QTest::newRow("duplicate") << QStringLiteral("cmdDuplica") << int(MsgKind::Warning) << QString();
    }
    void unreachableArchive() {
        QFETCH(QString, command);
        QFETCH(int, kind);
        QFETCH(QString, positionAfter);
        writeArchive(2);
        loadCard(2);
        // The edited sample checks that a failed command neither reloads nor resets the screen.
        frm->txtCampione->setText(QStringLiteral("modificato"));
        // A folder where the archive file should be: it can be neither opened nor replaced.
        QVERIFY(QFile::remove(archive()));
        QVERIFY(QDir(env->folder()).mkdir(kModelliFile));
        click(child<PictureButton>(frm, command));
        const QList<ShownMessage> expected = {ShownMessage{MsgKind(kind), kAccesso}};
        QCOMPARE(env->takeMessages(), expected);
        QCOMPARE(position(), positionAfter);
        QCOMPARE(frm->txtAnalisi->text(), QStringLiteral("Analisi 2"));
        QCOMPARE(frm->txtCampione->text(), QStringLiteral("modificato"));
        // Only duplicate clears the attachments, because it does so before it reaches the archive.
        QCOMPARE(frm->lblFile[0]->text(),
                 command == QStringLiteral("cmdDuplica") ? QString() : QStringLiteral("referto2.pdf"));
        // The folder is still there: no command replaced it with a file.
        QVERIFY(QFileInfo(archive()).isDir());
    }

    // On a new card, Next fails on the archive like the other commands, with an error message, and
    // the position stays empty because no card was loaded.
    void newCardNextOnUnreachableArchiveKeepsPositionEmpty() {
        QVERIFY(QDir(env->folder()).mkdir(kModelliFile));
        click(frm->cmdAvanti);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{error(kAccesso)});
        QCOMPARE(position(), QString());
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot as a test, with init before and
// cleanup after each one; a slot ending in _data supplies the rows for the function of the same
// name.
QTEST_MAIN(TstFrmParametri)
#include "tst_frmparametri.moc"
