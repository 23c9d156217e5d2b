// The client card window: its fields, typing aids, Enter chain, status line,
// e-mail and check buttons, and its place among the main windows.

#include "app/frmavvio.h"
#include "app/frmpassword.h"
#include "app/windows.h"
#include "clients/clientfields.h"
#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "storage/records.h"
#include "support/testenv.h"
#include "ui/aids.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;

namespace {

// A client card shown and active in a temporary program folder.
struct Card {
    // Declared before w, so the environment exists while the card is constructed, and it is
    // destroyed only after the card is gone.
    TestEnv env;
    TfrmClienti w;
    Card() {
        // The state is reset first so that the fixed 1366x768 size takes effect. The window is
        // shown and activated because the focus and hover tests need an active window. A failed
        // activation only warns, so such a failure shows up later as a wrong focus name.
        w.setWindowState(Qt::WindowNoState);
        w.resize(1366, 768);
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w)) qWarning("client card not active");
    }
    // Looks a child up by object name through child<T>. The type defaults to QWidget, so callers
    // name a type only when they need its own members.
    template <typename T = QWidget> T* get(const QString& name) { return child<T>(&w, name); }
    // Returns the focus widget's object name, or an empty string when nothing has focus. The
    // unnamed line edit inside a province combo box is mapped to the combo, so the result can be
    // compared with controlName values such as "txtProvNasc".
    QString focused() const {
        QWidget* f = QApplication::focusWidget();
        // An editable combo box keeps the focus in its line edit.
        if (f && !f->objectName().startsWith(u"txt") && qobject_cast<QComboBox*>(f->parentWidget()))
            f = f->parentWidget();
        return f ? f->objectName() : QString();
    }
};

// Reads a line edit's text or a combo box's current text. Any other widget gives an empty string.
QString text(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
}

} // namespace

// Each private slot runs as one test. A slot ending in _data supplies the rows for the test of the
// same name, which reads them with QFETCH.
class TestClientCard : public QObject {
    Q_OBJECT
  private slots:
    void windowFromTable();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void typingAids_data();
    void typingAids();
    void provinceSelectionClearedOnEntry();
    void enterChainAndTabOrder();
    void focusRectangles();
    void statusLine();
    void emailButton_data();
    void emailButton();
    void checkButtons_data();
    void checkButtons();
    void showAndCloseFromMenu();
};

void TestClientCard::windowFromTable() {
    Card c;
    QCOMPARE(c.w.objectName(), QStringLiteral("frmClienti"));
    QCOMPARE(c.w.windowTitle(), QStringLiteral(" Campionix - Anagrafica clienti"));
    // The expected controls come from kClientFields, so adding a field to the table makes this
    // loop demand its widgets. The check box is checked only for its caption.
    for (const ClientField& f : kClientFields) {
        const QString name = controlName(f);
        QWidget* control = c.get(name);
        QVERIFY2(control, qPrintable(name));
        if (f.control == ClientControl::Check) {
            QCOMPARE(qobject_cast<QCheckBox*>(control)->text(), QStringLiteral("Da ricontattare"));
            continue;
        }
        // Each box takes as many characters as its record field holds, and has its caption and rectangle.
        QLineEdit* edit = f.control == ClientControl::Province ? qobject_cast<QComboBox*>(control)->lineEdit()
                                                               : qobject_cast<QLineEdit*>(control);
        QVERIFY2(edit, qPrintable(name));
        // The limit is the capacity of the record field with the same name in the client record
        // layout. A box therefore can never accept more characters than the record stores.
        QCOMPARE(edit->maxLength(), TSchedaCliente::layoutDef().find(tableText(f.name))->capacity);
        QCOMPARE(edit->font().family(), QStringLiteral("Verdana"));
        QVERIFY(edit->font().bold());
        QCOMPARE(edit->font().pointSize(), 12);
        // Each field's caption is the label "tit" plus the field name, and its focus rectangle is
        // "eff" plus the field name.
        QCOMPARE(c.get<QLabel>(QStringLiteral("tit") + tableText(f.name))->text(), tableText(f.caption));
        QVERIFY2(c.get(QStringLiteral("eff") + tableText(f.name)), qPrintable(name));
    }
    QCOMPARE(c.w.txtSesso->maxLength(), 1);
    QCOMPARE(c.w.txtEstremi->maxLength(), 250);

    // Both province lists hold 112 entries from AG to VV, and neither starts with a selection
    // (index -1).
    for (QComboBox* box : {c.w.txtProvNasc, c.w.txtProvRes}) {
        QCOMPARE(box->count(), 112);
        QCOMPARE(box->itemText(0), QStringLiteral("AG"));
        QCOMPARE(box->itemText(111), QStringLiteral("VV"));
        QCOMPARE(box->currentIndex(), -1);
    }
    for (const char* hidden : {"lblFile01", "lblFile02", "lblFile03", "lblDesc01", "lblDesc02", "lblDesc03"})
        QVERIFY(!c.get(QLatin1StringView(hidden))->isVisible());

    // Commands whose windows are not part of the program yet: visible, disabled, arrow cursor.
    const QStringList later; // every command is wired
    for (const ClientCommand& cmd : kClientCommands) {
        auto* b = c.get<PictureButton>(tableText(cmd.name));
        QVERIFY(b && b->isVisible());
        QCOMPARE(b->text(), tableText(cmd.label));
        // Because later is empty, wired is true for every command, so each button must be enabled
        // and show the pointing-hand cursor. Putting a name into later makes that button expected
        // to be disabled with the arrow cursor.
        const bool wired = !later.contains(tableText(cmd.name));
        QCOMPARE(b->isEnabled(), wired);
        QCOMPARE(b->cursor().shape(), wired ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    for (const ClientFieldButton& fb : kClientFieldButtons)
        QCOMPARE(c.get(tableText(fb.name))->cursor().shape(), Qt::PointingHandCursor);
}

void TestClientCard::fitsTheScreen_data() {
    // Window sizes to try. The first row is 1366x768 less 70 pixels of height for the taskbar and
    // title bar.
    QTest::addColumn<QSize>("size");
    QTest::newRow("1366x768 with taskbar and title") << QSize(1366, 698);
    QTest::newRow("1920x1080") << QSize(1920, 1050);
}

// Everything on the panel is inside the window, and no caption is cut.
void TestClientCard::fitsTheScreen() {
    QFETCH(QSize, size);
    Card c;
    c.w.resize(size);
    // The short wait lets the layout react to the resize before any geometry is read.
    QTest::qWait(20);
    auto* panel = c.get(QStringLiteral("panClienti"));
    // The panel's rectangle is mapped into window coordinates, so a panel pushed past the right or
    // bottom edge fails the check.
    const QRect inWindow(panel->mapTo(&c.w, QPoint(0, 0)), panel->size());
    QVERIFY2(c.w.rect().contains(inWindow),
             qPrintable(QStringLiteral("panel %1x%2").arg(inWindow.width()).arg(inWindow.height())));
    const auto labels = panel->findChildren<QLabel*>();
    for (QLabel* l : labels) {
        // Only captions (names starting with "tit") are measured. A caption narrower than its size
        // hint would be cut.
        if (!l->objectName().startsWith(u"tit")) continue;
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->objectName()));
    }
    for (const ClientCommand& cmd : kClientCommands) {
        QWidget* b = c.get(tableText(cmd.name));
        // A command button must be at least as wide as its label in the button's own font, and at
        // least 44 pixels tall.
        QVERIFY2(b->width() >= QFontMetrics(b->font()).horizontalAdvance(tableText(cmd.label)),
                 cmd.name.data());
        QVERIFY(b->height() >= 44);
    }
}

void TestClientCard::typingAids_data() {
    // Each row gives the field, the keys typed one at a time, the expected text while the field
    // still has focus, and the text after focus leaves. Equal values in the last two columns mean
    // the aid acts while typing and nothing changes on leaving. For example, "12a 3-b4" in the VAT
    // number drops the letters, the space and the dash, giving "1234".
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys"); // "\b" is Backspace
    QTest::addColumn<QString>("whileTyping");
    QTest::addColumn<QString>("afterLeaving");
    QTest::newRow("province upper-cased at once") << "txtProvNasc"
                                                  << "ag"
                                                  << "AG"
                                                  << "AG";
    // The trailing space is dropped, and "X" stays although no province has that code.
    QTest::newRow("province not in the list kept") << "txtProvRes"
                                                   << "x "
                                                   << "X"
                                                   << "X";
    QTest::newRow("leading space of the fiscal code") << "txtCodFisc"
                                                      << " rss mra"
                                                      << "RSSMRA"
                                                      << "RSSMRA";
    QTest::newRow("IBAN") << "txtIban"
                          << " it60x "
                          << "IT60X"
                          << "IT60X";
    QTest::newRow("VAT number digits only") << "txtPartitaIva"
                                            << "12a 3-b4"
                                            << "1234"
                                            << "1234";
    QTest::newRow("VAT number Backspace") << "txtPartitaIva"
                                          << "123\b"
                                          << "12"
                                          << "12";
    QTest::newRow("card digits only") << "txtCarta"
                                      << "4111 x-1111"
                                      << "41111111"
                                      << "41111111";
    QTest::newRow("sex on key release") << "txtSesso"
                                        << "m"
                                        << "M"
                                        << "M";
    QTest::newRow("postal code on key release") << "txtCapRes"
                                                << "ab1"
                                                << "AB1"
                                                << "AB1";
    QTest::newRow("e-mail trimmed") << "txtEmail"
                                    << "  mario@rossi.it  "
                                    << "mario@rossi.it"
                                    << "mario@rossi.it";
    // No aid applies here, so the leading and trailing spaces survive both while typing and after
    // leaving.
    QTest::newRow("plain field keeps what is typed") << "txtCliente"
                                                     << "  rossi "
                                                     << "  rossi "
                                                     << "  rossi ";
}

void TestClientCard::typingAids() {
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, whileTyping);
    QFETCH(QString, afterLeaving);
    Card c;
    QWidget* w = c.get(field);
    w->setFocus(Qt::OtherFocusReason);
    // Keys are sent one character at a time so that aids acting on each key press or release run
    // after every character. A "\b" is sent as the Backspace key rather than as text.
    for (QChar k : keys) {
        if (k == u'\b')
            QTest::keyClick(w, Qt::Key_Backspace);
        else
            QTest::keyClicks(w, QString(k));
    }
    QCOMPARE(text(w), whileTyping);
    // Focus moves to txtNote, or to txtCliente when txtNote is itself under test, so that focus
    // always leaves the field being checked.
    c.get(field == u"txtNote" ? QStringLiteral("txtCliente") : QStringLiteral("txtNote"))->setFocus();
    QCOMPARE(text(w), afterLeaving);
}

void TestClientCard::provinceSelectionClearedOnEntry() {
    Card c;
    // Index 5 of the list is AQ. Entering the box clears the selection (index -1) but keeps the
    // text.
    c.w.txtProvNasc->setCurrentIndex(5);
    QCOMPARE(c.w.txtProvNasc->currentText(), QStringLiteral("AQ"));
    c.w.txtProvNasc->setFocus(Qt::OtherFocusReason);
    QCOMPARE(c.w.txtProvNasc->currentIndex(), -1);
    QCOMPARE(c.w.txtProvNasc->currentText(), QStringLiteral("AQ"));
}

void TestClientCard::enterChainAndTabOrder() {
    Card c;
    // Both expected orders follow kClientFields: Tab covers every control, while Enter skips the
    // check box, which leaves 29 boxes.
    QStringList tab, enter;
    for (const ClientField& f : kClientFields) {
        tab << controlName(f);
        if (f.control != ClientControl::Check) enter << controlName(f);
    }
    QCOMPARE(enter.size(), 29);
    // Enter visits every box once, skipping the check box, and comes back to the first.
    c.w.txtCliente->setFocus();
    QCOMPARE(c.focused(), QStringLiteral("txtCliente"));
    // The index runs from 1 up to the list size, and i % size turns the last step into 0. After 29
    // Returns the focus must be back on txtCliente.
    for (qsizetype i = 1; i <= enter.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(c.focused(), enter[i % enter.size()]);
    }
    c.w.txtNote->setFocus();
    // The keypad Enter key acts like Return: from txtNote it leads to txtCliente.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(c.focused(), QStringLiteral("txtCliente"));
    // Tab visits the check box too.
    for (qsizetype i = 1; i <= tab.size(); ++i) {
        // The Tab order wraps the same way, with the check box included in its place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(c.focused(), tab[i % tab.size()]);
    }
    // Enter stores nothing.
    QVERIFY(c.env.messages.isEmpty());
    QVERIFY(!QFile::exists(c.env.path(kClientiFile)));
}

void TestClientCard::focusRectangles() {
    Card c;
    // Lists every "eff" focus rectangle that is currently visible, checking each field in the
    // table.
    auto visible = [&] {
        QStringList out;
        for (const ClientField& f : kClientFields) {
            QWidget* eff = c.w.findChild<QWidget*>(QStringLiteral("eff") + tableText(f.name));
            if (eff && eff->isVisible()) out << eff->objectName();
        }
        return out;
    };
    for (QWidget* field : std::initializer_list<QWidget*>{c.w.txtCodFisc, c.w.txtProvRes, c.w.txtNote}) {
        field->setFocus();
        // mid(3) drops the "txt" prefix, so txtCodFisc pairs with effCodFisc.
        const QString eff = QStringLiteral("eff") + field->objectName().mid(3);
        QCOMPARE(visible(), QStringList{eff});
        QWidget* rect = c.get(eff);
        // Only the focused field's rectangle shows, and it extends 4 pixels past the field on each
        // side.
        QCOMPARE(rect->geometry(), field->geometry().adjusted(-4, -4, 4, 4));
    }
    c.w.chkRicontatta->setFocus();
    // The check box has no rectangle, so focusing it hides all of them.
    QCOMPARE(visible(), QStringList{});
}

void TestClientCard::statusLine() {
    Card c;
    QWidget* background = c.get(QStringLiteral("panClienti"));
    // Moves the mouse to the centre of the widget, which is what drives the status line.
    auto hover = [&](QWidget* w) { QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2)); };
    QStringList controls;
    for (const ClientCommand& cmd : kClientCommands)
        controls << tableText(cmd.name);
    for (const ClientCommand& cmd : kClientNavigation)
        controls << tableText(cmd.name);
    for (const ClientFieldButton& b : kClientFieldButtons)
        controls << tableText(b.name);
    controls << QStringLiteral("chkRicontatta");
    // The controls are 23 in all: commands, navigation buttons, field buttons and the check box.
    // Each must set a non-empty status text on hover and clear it when the mouse returns to the
    // panel background.
    QCOMPARE(controls.size(), 23);
    for (const QString& name : controls) {
        QWidget* w = c.get(name);
        hover(w);
        QVERIFY2(!c.w.panInfo->text().isEmpty(), qPrintable(name));
        hover(background);
        QCOMPARE(c.w.panInfo->text(), QString());
    }
    hover(c.w.cmdDuplica);
    QCOMPARE(
        c.w.panInfo->text(),
        QStringLiteral(
            "Prepara la schermata per la registrazione di una nuova scheda duplicando i dati correnti."));
    hover(c.w.cmdTrova); // disabled, still explained
    QCOMPARE(c.w.panInfo->text(), QStringLiteral("Trova una scheda in archivio."));
    hover(c.w.cmdUltimo);
    QCOMPARE(c.w.panInfo->text(), QStringLiteral("Visualizza l'ultima scheda in archivio."));
    hover(c.w.btnIban);
    QCOMPARE(c.w.panInfo->text(), QStringLiteral("Controlla l'IBAN."));
    hover(c.w.chkRicontatta);
    QCOMPARE(c.w.panInfo->text(),
             QStringLiteral("Annota che il cliente è da ricontattare per questioni in sospeso."));
    // Text boxes have no explanation, so hovering over one leaves the status line empty.
    hover(c.w.txtCliente);
    QCOMPARE(c.w.panInfo->text(), QString());
    QCOMPARE(c.w.panInfo->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(c.w.panInfo->font().pointSize(), 12);
}

void TestClientCard::emailButton_data() {
    // Each row pairs the typed text with the single link expected. Addresses are trimmed, and a
    // semicolon list becomes a comma list. Any parameter or percent escape drops everything,
    // giving a bare "mailto:". An entry that is not a plain address is dropped, while valid ones
    // are kept.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("spaces around") << "  mario.rossi@esempio.it  "
                                   << "mailto:mario.rossi@esempio.it";
    QTest::newRow("empty") << ""
                           << "mailto:";
    // Only plain addresses reach the link: no headers, no second recipient hidden in a parameter.
    QTest::newRow("two addresses") << "mario@esempio.it; anna@esempio.it"
                                   << "mailto:mario@esempio.it,anna@esempio.it";
    QTest::newRow("parameters") << "mario@esempio.it?bcc=spia@altrove.it&body=ciao"
                                << "mailto:";
    QTest::newRow("one good one not") << "mario@esempio.it, <script>@x"
                                      << "mailto:mario@esempio.it";
    QTest::newRow("percent escape") << "mario%40esempio.it@x.it"
                                    << "mailto:";
}

void TestClientCard::emailButton() {
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    Card c;
    // The environment records each link opened instead of launching a mail program. Exactly one
    // link must be opened, and no message may appear for any input.
    typeInto(c.w.txtEmail, typed);
    c.w.btnEmail->click();
    QCOMPARE(c.env.opened, QStringList{opened});
    QVERIFY(c.env.messages.isEmpty());
}

void TestClientCard::checkButtons_data() {
    // Each row gives the button, the card field it reads, the typed value, the expected dialog's
    // name, and the box in that dialog that receives the value. The fiscal code button chooses by
    // content: 11 digits open the VAT window, while letters or an empty value open the fiscal code
    // window.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::newRow("11 digits as fiscal code: VAT check") << "btnCodFisc"
                                                         << "txtCodFisc"
                                                         << "12345678903"
                                                         << "frmPartitaIva"
                                                         << "txtPartitaIva";
    QTest::newRow("fiscal code with letters") << "btnCodFisc"
                                              << "txtCodFisc"
                                              << "RSSMRA80A01H501U"
                                              << "frmCodFisc"
                                              << "txtCodFisc";
    QTest::newRow("empty fiscal code") << "btnCodFisc"
                                       << "txtCodFisc"
                                       << ""
                                       << "frmCodFisc"
                                       << "txtCodFisc";
    QTest::newRow("VAT number") << "btnPartitaIva"
                                << "txtPartitaIva"
                                << "00743110157"
                                << "frmPartitaIva"
                                << "txtPartitaIva";
    QTest::newRow("card") << "btnCarta"
                          << "txtCarta"
                          << "4111111111111111"
                          << "frmCarta"
                          << "txtNumero";
    QTest::newRow("IBAN") << "btnIban"
                          << "txtIban"
                          << "IT60X0542811101000000123456"
                          << "frmIban"
                          << "txtIban";
}

void TestClientCard::checkButtons() {
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, window);
    QFETCH(QString, box);
    Card c;
    typeInto(c.get(field), value);
    QString received;
    QWidget* owner = nullptr;
    // Replaces running the dialog. It records what landed in the expected box and the dialog's
    // parent, then returns Rejected, so the card receives nothing back.
    c.env.onModal = [&](QDialog* d) {
        if (auto* e = d->findChild<QLineEdit*>(box)) received = e->text();
        owner = d->parentWidget();
        return int(QDialog::Rejected);
    };
    c.get<PictureButton>(button)->click();
    // Exactly one modal window opens, its name matches the row, and it is owned by the card.
    QCOMPARE(c.env.modalNames, QList<QString>{window});
    QCOMPARE(received, value);
    QCOMPARE(owner, &c.w);
    // Nothing comes back into the card, and the window is gone.
    QCOMPARE(text(c.get(field)), value);
    // No dialog remains among the card's children after the click returns.
    QVERIFY(c.w.findChildren<QDialog*>().isEmpty());
}

// The main menu opens the card on a cleared screen; closing it returns to the menu.
void TestClientCard::showAndCloseFromMenu() {
    TestEnv env;
    // startUp builds the program's windows inside the temporary folder. shutDown at the end must
    // follow it.
    startUp();
    TfrmAvvio* menu = windows().frmAvvio;
    TfrmClienti* card = windows().frmClienti;
    // Moves from the password window to the menu before the first round.
    switchWindow(windows().frmPassword, menu);
    // Each round leaves the card with a name, a check mark and a position. The second round's
    // opening checks therefore show that reopening clears what the first round left. The first
    // round leaves through cmdEsci, the second through close().
    for (int round = 0; round < 2; ++round) {
        menu->imgClienti->click();
        QVERIFY(card->isVisible());
        QVERIFY(!menu->isVisible());
        QCOMPARE(card->txtCliente->text(), QString());
        QCOMPARE(card->lblPosizione->text(), QString());
        QCOMPARE(card->panInfo->text(), cardReadySentence());
        card->txtCliente->setText(QStringLiteral("Mario Rossi"));
        card->chkRicontatta->setChecked(true);
        card->lblPosizione->setText(QStringLiteral("3"));
        if (round == 0)
            card->cmdEsci->click();
        else
            card->close();
        QVERIFY(menu->isVisible());
        QVERIFY(!card->isVisible());
    }
    // Opening and closing the card never creates the clients file and never shows a message.
    QVERIFY(!QFile::exists(env.path(kClientiFile)));
    QVERIFY(env.messages.isEmpty());
    shutDown();
}

// Creates the application and runs every test slot. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TestClientCard)
#include "tst_clientcard.moc"
