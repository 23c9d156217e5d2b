// Screen readers, the keyboard and the code page: every control named, every
// card command on a key, and boxes that show what the archive will keep.
#include "app/frmavvio.h"
#include "app/frmpassword.h"
#include "app/windows.h"
#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "models/frmparametri.h"
#include "reports/frmmenurapporti.h"
#include "reports/frmrapporti.h"
#include "storage/codepage.h"
#include "storage/records.h"
#include "support/accessibility.h"
#include "support/testenv.h"
#include "ui/aids.h"
#include "ui/commandkeys.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shows `w` alone and makes it the active window, as the menu does.
bool showAlone(QWidget* w) {
    for (QWidget* other : windows().all())
        if (other != w) other->hide();
    switchWindow(nullptr, w);
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// The bytes of a field of the first record of an archive, length byte first.
QByteArray storedField(const QString& path, const RecordLayout& layout, const QString& field) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    Record r(layout);
    r.setBytes(f.read(layout.size));
    const FieldDef* d = layout.find(field);
    if (!d) return {};
    const auto length = static_cast<unsigned char>(r.data()[d->offset]);
    return QByteArray(r.data() + d->offset + 1, length);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

  private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        env->writePasswordStore();
        startUp();
    }
    void cleanup() {
        shutDown();
        env.reset();
    }

    // Every main window, and every secondary window its commands open, has a name for each control.
    void everyControlHasAName() {
        AccessibilityWalk walk(*env);
        // The results' import reads a file of the instrument before its window opens.
        QFile csv(env->path(u"strumento.csv"_s));
        QVERIFY(csv.open(QIODevice::WriteOnly) && csv.write("Parametro;Risultato\nNitrati;18\n") > 0);
        csv.close();
        env->onChooseFile = [this](const QString& title, const QString&) {
            return title == u"Importa i risultati da un file dello strumento"_s
                       ? env->path(u"strumento.csv"_s)
                       : QString();
        };
        for (QWidget* w : windows().all()) {
            // Leaving the program or the window is a command like the others; the walk only comes back.
            walk.visit(w, true, [w] { showAlone(w); });
        }
        QVERIFY2(walk.offenders.isEmpty(), qPrintable(walk.offenders.join(u'\n')));
        for (const QString& name : {u"frmPassword"_s,
                                    u"frmAvvio"_s,
                                    u"frmCambiaPassword"_s,
                                    u"frmParametri"_s,
                                    u"frmClienti"_s,
                                    u"frmCodFisc"_s,
                                    u"frmPartitaIva"_s,
                                    u"frmCarta"_s,
                                    u"frmIban"_s,
                                    u"frmMenuRapporti"_s,
                                    u"frmRapporti"_s,
                                    u"frmNumerazione"_s,
                                    u"frmLogo"_s,
                                    u"frmTrovaClienti"_s,
                                    u"frmRicontatta"_s,
                                    u"frmTrovaParametri"_s,
                                    u"frmImportaParametri"_s,
                                    u"frmNonConsegnati"_s,
                                    u"frmTrovaRapporti"_s,
                                    u"frmBackup"_s,
                                    u"frmFirma"_s})
            QVERIFY2(walk.visited.contains(name), qPrintable(name));
        for (const QString& name : {u"frmFuoriLimite"_s, u"frmAndamento"_s, u"frmImportaRisultati"_s})
            QVERIFY2(walk.visited.contains(name), qPrintable(name));
    }

    // Every picture button of every main window, and of every window their commands open, has a
    // key shown in its tooltip (pictures stay out of the Tab chain: the key is the keyboard's only way
    // to them), and no window gives one key to two commands.
    void everyPictureHasAKey() {
        AccessibilityWalk walk(*env);
        for (QWidget* w : windows().all())
            walk.visit(w, true, [w] { showAlone(w); });
        QVERIFY2(walk.keyless.isEmpty(), qPrintable(walk.keyless.join(u'\n')));
        // The walk met the windows with pictures of their own.
        for (const QString& name : {u"frmAllegaCartella"_s, u"frmLogo"_s, u"frmInfo"_s, u"frmSplash"_s,
                                    u"frmGuida"_s, u"frmExpRapporti"_s})
            QVERIFY2(walk.visited.contains(name), qPrintable(name));
        // The walker sees a picture without a key and a key claimed twice.
        QWidget w;
        auto* bare = new PictureButton(u"cmd_salva"_s, &w);
        bare->setObjectName(u"cmdSenzaTasto"_s);
        auto* one = new PictureButton(u"cmd_salva"_s, &w);
        one->setObjectName(u"cmdSalva"_s);
        CommandKeys::setUp(one, {}, u"Salva."_s);
        auto* two = new QPushButton(u"Salva"_s, &w);
        two->setObjectName(u"cmdSalva"_s);
        CommandKeys::setUp(two, {}, u"Salva ancora."_s);
        QCOMPARE(keylessPictures(&w), QStringList{u"cmdSenzaTasto"_s});
        QCOMPARE(sharedKeys(&w), QStringList{u"Ctrl+S: cmdSalva, cmdSalva"_s});
    }

    // The walker itself: a box without a caption, an icon button without a name, and what it lets pass.
    void walkerNamesTheOffenders() {
        QWidget w;
        auto* named = new QLineEdit(&w);
        named->setObjectName(u"txtNamed"_s);
        named->setAccessibleName(u"Nome"_s);
        auto* bare = new QLineEdit(&w);
        bare->setObjectName(u"txtBare"_s);
        auto* icon = new PictureButton(u"cmd_salva"_s, &w);
        icon->setObjectName(u"cmdBare"_s);
        auto* labelled = new QPushButton(u"OK"_s, &w); // its text is its name
        labelled->setObjectName(u"cmdOK"_s);
        auto* off = new QLineEdit(&w);
        off->setEnabled(false);
        auto* combo = new QComboBox(&w);
        combo->setObjectName(u"txtCombo"_s);
        combo->setEditable(true); // judged as one control, its box included
        auto* hidden = new QLineEdit(&w);
        hidden->hide();
        QCOMPARE(unnamedControls(&w),
                 QStringList({u"txtBare (QLineEdit)"_s, u"cmdBare (campionix::PictureButton)"_s,
                              u"txtCombo (QComboBox)"_s, u"txtCombo (its text box)"_s}));
        // A named list box whose text box has no name of its own is still found.
        combo->setAccessibleName(u"Provincia"_s);
        QCOMPARE(unnamedControls(&w).last(), u"txtCombo (its text box)"_s);
    }

    // The title and the icon the task switcher shows.
    void mainWindowsHaveTitleAndIcon() {
        for (QWidget* w : windows().all()) {
            QVERIFY2(w->isWindow(), qPrintable(w->objectName()));
            QVERIFY2(!w->windowTitle().trimmed().isEmpty(), qPrintable(w->objectName()));
            QVERIFY2(!w->windowIcon().isNull(), qPrintable(w->objectName()));
        }
        QCOMPARE(windows().frmClienti->windowTitle(), u" Campionix - Anagrafica clienti"_s);
        QCOMPARE(windows().frmParametri->windowTitle(), u" Campionix - Modelli di analisi"_s);
    }

    void storableText_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("sentence"); // empty: the status line keeps its sentence
        const QString lte = u"Il carattere ≤ non può essere archiviato ed è stato sostituito con ?."_s;
        // A limit keeps "≤" and "≥" as "<=" and ">="; every other box as any character.
        QTest::newRow("model limit ≤ 50")
            << u"txtLimite01"_s << u"≤ 50"_s << false << u"<= 50"_s << QByteArray("<= 50")
            << u"Il carattere ≤ non può essere archiviato ed è stato sostituito con <=."_s;
        QTest::newRow("pasted, first one named")
            << u"txtLimite01"_s << u"≥ 10 Ω"_s << true << u">= 10 ?"_s << QByteArray(">= 10 ?")
            << u"Il carattere ≥ non può essere archiviato ed è stato "
               "sostituito con >=."_s;
        QTest::newRow("limit cut to its capacity")
            << u"txtLimite01"_s << QString(29, u'9') + u"≥"_s << false << QString(29, u'9') + u">"_s
            << QByteArray(29, '9') + ">"
            << u"Il carattere ≥ non può essere archiviato ed è stato sostituito con >=."_s;
        QTest::newRow("parameter ≤ stays ?")
            << u"txtParametro01"_s << u"≤ 50"_s << false << u"? 50"_s << QByteArray("? 50") << lte;
        QTest::newRow("best fit base letter")
            << u"txtParametro01"_s << u"Paŝ"_s << false << u"Pas"_s << QByteArray("Pas")
            << u"Il carattere ŝ non può essere archiviato ed è stato "
               "sostituito con s."_s;
        QTest::newRow("emoji is one character")
            << u"txtUM01"_s << u"mg/l 😀"_s << false << u"mg/l ?"_s << QByteArray("mg/l ?")
            << u"Il carattere 😀 non può essere archiviato ed è stato "
               "sostituito con ?."_s;
        QTest::newRow("code page letters stay")
            << u"txtMetodo01"_s << u"Metodo à € “x”"_s << true << u"Metodo à € “x”"_s
            << QByteArray("Metodo \xE0 \x80 \x93x\x94") << QString();
        QTest::newRow("Polish client name")
            << u"txtCliente"_s << u"Łukasz"_s << false << u"Lukasz"_s << QByteArray("Lukasz")
            << u"Il carattere Ł non può essere archiviato ed è stato sostituito con L."_s;
        QTest::newRow("Turkish and Croatian names, pasted")
            << u"txtCliente"_s << u"Işık Đurić"_s << true << u"Isik Duric"_s << QByteArray("Isik Duric")
            << u"Il carattere ş non può essere archiviato ed è stato sostituito con s."_s;
        QTest::newRow("client province box")
            << u"txtProvRes"_s << u"ŝa"_s << false << u"SA"_s << QByteArray("SA")
            << u"Il carattere ŝ non può essere archiviato ed è stato "
               "sostituito con s."_s;
    }

    // Typed or pasted, the box shows at once what the archive keeps, and the status line says why.
    void storableText() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, shown);
        QFETCH(QByteArray, stored);
        QFETCH(QString, sentence);
        const bool client = !field.contains(u"01");
        QWidget* card = client ? static_cast<QWidget*>(windows().frmClienti) : windows().frmParametri;
        QVERIFY(showAlone(card));
        auto* panInfo = child<QLabel>(card, u"panInfo"_s);
        const QString before = panInfo->text();
        QWidget* box = child<QWidget>(card, field);
        QVERIFY(box);
        auto* edit = qobject_cast<QComboBox*>(box) ? qobject_cast<QComboBox*>(box)->lineEdit()
                                                   : qobject_cast<QLineEdit*>(box);
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            edit->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            typeCharacters(box, typed);
        }
        QCOMPARE(edit->text(), shown);
        QCOMPARE(edit->cursorPosition(), static_cast<int>(shown.size()));
        QCOMPARE(panInfo->text(), sentence.isEmpty() ? before : sentence);

        // Stored exactly as the box shows it.
        if (client) {
            typeCharacters(windows().frmClienti->txtCliente, u"x"_s);
            QTest::mouseClick(windows().frmClienti->cmdSalva, Qt::LeftButton);
        } else {
            typeInto(windows().frmParametri->txtAnalisi, u"A"_s);
            typeInto(windows().frmParametri->txtCampione, u"B"_s);
            QTest::mouseClick(windows().frmParametri->cmdSalva, Qt::LeftButton);
        }
        const QString path = env->path(client ? kClientiFile : kModelliFile);
        const RecordLayout& layout = client ? TSchedaCliente::layoutDef() : TSchedaModello::layoutDef();
        QByteArray bytes = storedField(path, layout, field.mid(3));
        if (field == u"txtCliente") bytes.chop(1); // the "x" typed to save
        QCOMPARE(bytes, stored);
        QCOMPARE(toCp1252(shown), stored);
    }

    // The cursor stays where the user types; the text after it is kept.
    void replacementKeepsTheCursor() {
        QVERIFY(showAlone(windows().frmParametri));
        QLineEdit* box = windows().frmParametri->txtLimite(3);
        typeCharacters(box, u"<50 mg"_s);
        box->setCursorPosition(1);
        typeCharacters(box, u"≤😀"_s);
        // setFocus in typeCharacters keeps the cursor where it was put.
        QCOMPARE(box->text(), u"<<=?50 mg"_s);
        QCOMPARE(box->cursorPosition(), 4);
    }

    // The same aid over a many-line box: replaced in place, line breaks kept, undo still works.
    void storablePlainText() {
        QWidget w;
        auto* memo = new QPlainTextEdit(&w);
        auto* status = new QLabel(&w);
        Aids::storableOnly(memo, status);
        memo->setFocus();
        memo->insertPlainText(u"Limite ≤ 5\nΩ ok"_s);
        QCOMPARE(memo->toPlainText(), u"Limite ? 5\n? ok"_s);
        QCOMPARE(status->text(), u"Il carattere ≤ non può essere archiviato ed è stato sostituito con ?."_s);
        QCOMPARE(memo->textCursor().position(), static_cast<int>(memo->toPlainText().size()));
    }

    // Keys on the cards: the command runs from inside a text box; a disabled command does nothing.
    void cardKeys() {
        // Three stored models to walk through.
        {
            QFile f(env->path(kModelliFile));
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int k = 1; k <= 3; ++k) {
                TSchedaModello r;
                r.setText(u"Analisi", QStringLiteral("Analisi %1").arg(k));
                r.setText(u"Campione", u"Acqua"_s);
                f.write(r.bytes());
            }
        }
        TfrmParametri* frm = windows().frmParametri;
        QVERIFY(showAlone(frm));
        QLineEdit* box = frm->txtAnalisi;
        box->setFocus(Qt::OtherFocusReason);
        const std::pair<QKeyCombination, QString> walk[] = {
            {Qt::ALT | Qt::Key_End, u"3"_s},
            {Qt::ALT | Qt::Key_Home, u"1"_s},
            {Qt::ALT | Qt::Key_PageDown, u"2"_s},
            {Qt::ALT | Qt::Key_PageUp, u"1"_s},
        };
        for (const auto& [key, position] : walk) {
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
            QCOMPARE(frm->lblPosizione->text(), position);
        }
        QCOMPARE(box->text(), u"Analisi 1"_s);
        // Home and End stay with the text box.
        QTest::keyClick(box, Qt::Key_Home);
        QCOMPARE(box->cursorPosition(), 0);
        QCOMPARE(frm->lblPosizione->text(), u"1"_s);

        // Ctrl+Shift+D duplicates, Ctrl+N empties, Ctrl+S asks for the name, from a line box too.
        frm->txtParametro(4)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(frm->txtParametro(4), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(frm->lblPosizione->text(), QString());
        QCOMPARE(frm->txtAnalisi->text(), u"Analisi 1"_s);
        QCOMPARE(env->takeMessages().size(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(frm->txtAnalisi->text(), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(env->takeMessages(),
                 QList<ShownMessage>{warning(
                     u"Attenzione: per salvare la scheda è necessario indicare il nome dell'analisi."_s)});

        // A disabled command: the key does nothing, and the box is left as it was.
        frm->cmdTrova->setEnabled(false);
        int clicks = 0;
        connect(frm->cmdTrova, &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
        typeInto(frm->txtAnalisi, u"abc"_s);
        QTest::keyClick(frm->txtAnalisi, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(clicks, 0);
        QCOMPARE(frm->txtAnalisi->text(), u"abc"_s);
        frm->cmdTrova->setEnabled(true);
        QTest::keyClick(frm->txtAnalisi, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(clicks, 1);

        // Ctrl+W leaves the card for the menu; Alt+C there opens the client card, whose Ctrl+S asks for the
        // name.
        QTest::keyClick(frm->txtAnalisi, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!frm->isVisible());
        TfrmAvvio* menu = windows().frmAvvio;
        QVERIFY(menu->isVisible());
        menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(menu));
        QTest::keyClick(menu, Qt::Key_C, Qt::AltModifier);
        TfrmClienti* card = windows().frmClienti;
        QVERIFY(card->isVisible());
        card->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(card));
        QTest::keyClick(card->txtProvNasc, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(env->takeMessages(),
                 QList<ShownMessage>{warning(
                     u"Attenzione: per salvare la scheda è necessario indicare il nome del cliente."_s)});
        // Alt+R opens the annual archive chooser.
        QVERIFY(showAlone(menu));
        QTest::keyClick(menu, Qt::Key_R, Qt::AltModifier);
        QVERIFY(windows().frmMenuRapporti->isVisible());
        QVERIFY(!menu->isVisible());
    }

    // No key of a command is one a text box (one line or many), a list box or a check box takes for itself.
    void keysAreFreeInEveryBox() {
        QWidget w;
        auto* edit = new QLineEdit(u"testo"_s, &w);
        auto* combo = new QComboBox(&w);
        combo->setEditable(true);
        auto* memo = new QPlainTextEdit(&w);
        auto* check = new QCheckBox(u"x"_s, &w);
        for (const auto& [name, key] : CommandKeys::all())
            for (QWidget* box : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo),
                                 static_cast<QWidget*>(memo), static_cast<QWidget*>(check)}) {
                QKeyEvent e(QEvent::ShortcutOverride, key[0].key(), key[0].keyboardModifiers());
                e.ignore();
                QApplication::sendEvent(box, &e);
                QVERIFY2(!e.isAccepted(),
                         qPrintable(name + u' ' + QLatin1StringView(box->metaObject()->className())));
            }
        // The test itself sees a key a box takes.
        QKeyEvent taken(QEvent::ShortcutOverride, Qt::Key_Home, Qt::NoModifier);
        taken.ignore();
        QApplication::sendEvent(edit, &taken);
        QVERIFY(taken.isAccepted());
    }

    // Each command button says its key beside its sentence; picture buttons never take the focus.
    void tooltipsAndTabChain() {
        QCOMPARE(windows().frmClienti->cmdSalva->toolTip(),
                 u"Salva la scheda corrente in archivio. (Ctrl+S)"_s);
        QCOMPARE(windows().frmParametri->cmdUltimo->toolTip(),
                 u"Visualizza l'ultima scheda in archivio. (Alt+End)"_s);
        QCOMPARE(windows().frmClienti->cmdGuida->toolTip(), u"Visualizza la guida in linea. (F1)"_s);
        QCOMPARE(windows().frmClienti->btnIban->toolTip(), u"Controlla l'IBAN. (Alt+I)"_s);
        QCOMPARE(windows().frmAvvio->imgClienti->toolTip(), u"Anagrafica clienti (Alt+C)"_s);
        QCOMPARE(windows().frmRapporti->impCliente->toolTip(),
                 u"Importa i dati dall'archivio anagrafico dei clienti. (Alt+C)"_s);
        QCOMPARE(windows().frmClienti->cmdSalva->accessibleName(), u"Salva"_s);
        QCOMPARE(windows().frmParametri->cmdSalva->accessibleName(),
                 u"Salva la scheda corrente in archivio."_s);
        QCOMPARE(windows().frmClienti->txtCliente->accessibleName(), u"Cognome e nome o ragione sociale"_s);
        QCOMPARE(windows().frmParametri->txtUM(17)->accessibleName(), u"Unità di misura, riga 17"_s);
        for (QWidget* w : windows().all())
            for (PictureButton* p : w->findChildren<PictureButton*>())
                QVERIFY2(p->focusPolicy() == Qt::NoFocus, qPrintable(p->objectName()));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
