/*
 * Exercises the four check windows through hooks rather than a user. run() installs two hooks. The
 * message hook records every message instead of showing it. The modal hook replaces the window's
 * modal loop: it shows the dialog, lets a test callback type and click, then stores the box text,
 * visibility and focus in an Outcome. The data-driven slots compare that Outcome with the expected
 * window, box contents, message kind and text. Both hooks capture locals of run() by reference, so
 * cleanup() must clear them after every test function.
 */
#include "checks/checkwindows.h"

#include "ui/messages.h"
#include "ui/services.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <functional>

using namespace campionix;

// QTest::addColumn<MsgKind> and QFETCH need a registered meta-type; without this line check_data()
// and check() do not compile.
Q_DECLARE_METATYPE(campionix::MsgKind)

namespace {

using Opener = std::function<void(QWidget*, const QString&)>;

// How a test opens a window: through the caller's entry point, or straight
// with an untrimmed value (to reach texts the entry points never pass).
Opener opener(const QString& which) {
    // These four names map to the callers' entry points. As entryPointChoosesWindow shows, those
    // entry points trim the value and may open a different window than the name suggests:
    // "codfisc" with only digits opens the VAT window.
    if (which == u"codfisc") return openFiscalCodeCheck;
    if (which == u"piva") return openVatCheck;
    if (which == u"carta") return openCardCheck;
    if (which == u"iban") return openIbanCheck;
    // Builds the card window directly and sets the value untrimmed. This lets "card blanks only"
    // put three blanks in the box, a text the entry points would trim to nothing.
    if (which == u"carta-raw")
        return [](QWidget* owner, const QString& text) {
            TfrmCarta w(owner);
            w.setValue(text);
            runModal(&w);
        };
    // An unknown name yields an empty std::function, and calling it in run() throws
    // std::bad_function_call.
    return {};
}

// Maps each window's object name to the object name of its input box, so the helpers below find
// the box without the test knowing which window the entry point chose.
QString boxNameOf(const QDialog* d) {
    if (d->objectName() == u"frmCodFisc") return QStringLiteral("txtCodFisc");
    if (d->objectName() == u"frmPartitaIva") return QStringLiteral("txtPartitaIva");
    if (d->objectName() == u"frmCarta") return QStringLiteral("txtNumero");
    if (d->objectName() == u"frmIban") return QStringLiteral("txtIban");
    return {};
}

QLineEdit* boxOf(const QDialog* d) {
    return d->findChild<QLineEdit*>(boxNameOf(d));
}
// Looks a push button up by object name, such as btnControlla or btnChiudi.
QPushButton* button(const QDialog* d, const char* name) {
    return d->findChild<QPushButton*>(QLatin1String(name));
}

// Key clicks and the focus checks need an active window, so the dialog is shown and activated
// first. The wait result is ignored, so a window that never activates shows up as failing focus
// checks.
void showActive(QDialog* d) {
    d->show();
    d->activateWindow();
    (void)QTest::qWaitForWindowActive(d);
}

// Types a script into the box: plain characters, and {Home} {End} {Left}
// {Right} {Back} {Del} {Tab} {Enter} for those keys.
void type(QWidget* box, const QString& script) {
    // Each match is either a {Name} token (group 1) or a run of text up to the next brace (group
    // 2). A brace that starts no token matches neither and is skipped. The pattern is static, so
    // it is compiled once for all calls.
    static const QRegularExpression token(QStringLiteral("\\{(\\w+)\\}|([^{]+)"));
    auto it = token.globalMatch(script);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedLength(2) > 0) {
            // ASCII characters go through keyClick, which derives both the key and the text from
            // the char.
            for (QChar c : m.captured(2)) {
                if (c.unicode() < 128) {
                    QTest::keyClick(box, char(c.unicode()));
                } else { // a key of a national keyboard
                    // Non-ASCII characters such as è have no Qt key code, so the event carries
                    // only the text. The line edit still inserts it, which the fiscal-code row of
                    // typingAids relies on.
                    QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
                    QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
                }
            }
            continue;
        }
        const QString k = m.captured(1);
        // Any name other than the seven listed, including Enter, falls through to Return.
        const Qt::Key key = k == u"Home"    ? Qt::Key_Home
                            : k == u"End"   ? Qt::Key_End
                            : k == u"Left"  ? Qt::Key_Left
                            : k == u"Right" ? Qt::Key_Right
                            : k == u"Back"  ? Qt::Key_Backspace
                            : k == u"Del"   ? Qt::Key_Delete
                            : k == u"Tab"   ? Qt::Key_Tab
                                            : Qt::Key_Return;
        QTest::keyClick(box, key);
    }
}

// What a window showed and how it was left.
struct Outcome {
    // Object name of the dialog the entry point actually opened, which may differ from the one the
    // name suggests.
    QString window;
    // Read after drive ran, so it holds what the test typed as the window transformed it.
    QString boxText;
    // Every message shown while the window was open, in order.
    QList<ShownMessage> messages;
    // True when the dialog was no longer visible after drive, meaning the window closed itself.
    bool closed = false;
    // Whether the dialog's focus widget was the box once drive finished.
    bool focusInBox = false;
    QWidget* parent = nullptr;
    // A guarded pointer that turns null when the dialog is destroyed. This lets tests see that the
    // window is deleted by the time the opener returns.
    QPointer<QDialog> dialog;
};

} // namespace

// Qt Test runs the private slots in declaration order and calls cleanup() after each one. Each
// _data slot supplies the rows for the slot of the same name.
class TestCheckWindows : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void look_data();
    void look();
    void entryPointChoosesWindow_data();
    void entryPointChoosesWindow();
    void check_data();
    void check();
    void typingAids_data();
    void typingAids();
    void enterMovesToCheckButton();
    void closeButton();

  private:
    // Opens a window as its caller does; `drive` acts on it once it is shown.
    Outcome run(const QString& which, const QString& value, const std::function<void(QDialog*)>& drive);
    // The parent passed to every window; entryPointChoosesWindow checks that the dialog's parent
    // is this widget. As a member it lives as long as the test object and relies on the
    // QApplication that QTEST_MAIN creates first.
    QWidget m_owner;
};

Outcome TestCheckWindows::run(const QString& which, const QString& value,
                              const std::function<void(QDialog*)>& drive) {
    // Filled by both hooks while the window is open, then returned by value once the opener
    // returns.
    Outcome out;
    // Records each message instead of displaying it, so no message box blocks the test.
    Messages::setHook([&out](const ShownMessage& m) {
        out.messages.append(m);
        return true;
    });
    // Called in place of the window's modal loop. Everything a test does to the window happens
    // inside this call, before the dialog goes away.
    setModalHook([&out, &drive](QDialog* d) {
        showActive(d);
        out.window = d->objectName();
        out.parent = d->parentWidget();
        out.dialog = d;
        // drive types and clicks. A click on Controlla may show a message (recorded above) and
        // close the dialog, which is why closed is read only afterwards.
        drive(d);
        // boxOf is null only when the window has no box of the expected name; in that case the
        // text is left empty.
        out.boxText = boxOf(d) ? boxOf(d)->text() : QString();
        out.closed = !d->isVisible();
        out.focusInBox = d->focusWidget() == boxOf(d);
        // Hands back the dialog's result code as the modal loop would have.
        return d->result();
    });
    // Runs synchronously: the modal hook has fired and finished by the time this call returns.
    opener(which)(&m_owner, value);
    return out;
}

// Both hooks hold references to locals of a finished run(). They must be removed after each test
// function, before the next test opens a window.
void TestCheckWindows::cleanup() {
    Messages::setHook({});
    setModalHook({});
}

// One row per window: entry-point name, expected object name, title, instruction label text and
// the box's character limit.
void TestCheckWindows::look_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<int>("maxLength");
    QTest::newRow("fiscal code") << QStringLiteral("codfisc") << QStringLiteral("frmCodFisc")
                                 << QStringLiteral(" Controllo codice fiscale")
                                 << QStringLiteral(
                                        "Immettere il codice fiscale e premere il pulsante di controllo.")
                                 << 16;
    QTest::newRow("VAT number")
        << QStringLiteral("piva") << QStringLiteral("frmPartitaIva")
        << QStringLiteral(" Controllo partita IVA")
        << QStringLiteral("Immettere il numero di partita IVA e premere il pulsante di controllo.") << 11;
    QTest::newRow("card")
        << QStringLiteral("carta") << QStringLiteral("frmCarta")
        << QStringLiteral(" Controllo carta di credito")
        << QStringLiteral("Immettere il numero di carta di credito e premere il pulsante di controllo.")
        << 30;
    QTest::newRow("IBAN") << QStringLiteral("iban") << QStringLiteral("frmIban")
                          << QStringLiteral(" Controllo IBAN")
                          << QStringLiteral("Immettere l'IBAN e premere il pulsante di controllo.") << 27;
}

void TestCheckWindows::look() {
    QFETCH(QString, which);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QString, instruction);
    QFETCH(int, maxLength);
    // Resets the default locale to C. The comma check below can then pass only if creating the
    // window changed the locale.
    QLocale::setDefault(QLocale::c());
    // Set only at the end of drive. A QCOMPARE that fails inside the lambda returns just from the
    // lambda, and a window that never opens never calls it, so the final QVERIFY catches both
    // cases.
    bool checked = false;
    run(which, QString(), [&](QDialog* d) {
        QCOMPARE(d->objectName(), window);
        QCOMPARE(d->windowTitle(), caption);
        // Title bar only, fixed size, centred on the screen.
        const Qt::WindowFlags flags = d->windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        // Rules out the close, minimise, maximise and system-menu buttons.
        QVERIFY(
            !(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint)));
        // Fixed size: the minimum size equals the maximum size.
        QCOMPARE(d->minimumSize(), d->maximumSize());
        const QPoint centre = d->screen()->availableGeometry().center();
        // Accepts up to 4 pixels of Manhattan distance between the window's centre and the centre
        // of the screen's available area.
        QVERIFY2((d->geometry().center() - centre).manhattanLength() <= 4, "not centred");
        // Creating the window sets the process-wide formats.
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));

        QVERIFY(d->findChild<QWidget*>(QStringLiteral("imgLogo")));
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("lblTitolo"))->text(), instruction);
        QCOMPARE(button(d, "btnControlla")->text(), QStringLiteral("Controlla"));
        QCOMPARE(button(d, "btnChiudi")->text(), QStringLiteral("Chiudi"));
        QLineEdit* box = boxOf(d);
        QVERIFY(box);
        // The limit also sizes the width check below. For the VAT box the limit is 11, so the box
        // must be at least as wide as eleven W characters in its own 20-point bold font.
        QCOMPARE(box->maxLength(), maxLength);
        QCOMPARE(box->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(box->font().pointSize(), 20);
        QVERIFY(box->font().bold());
        // The whole box is visible at its limit.
        QVERIFY(box->width() >= QFontMetrics(box->font()).horizontalAdvance(QString(maxLength, u'W')));
        // Showing the window puts the focus in the box.
        QCOMPARE(d->focusWidget(), box);
        // Checks both the dialog's focus widget and the application-wide one, since the window
        // must also be the active window.
        QCOMPARE(QApplication::focusWidget(), box);
        checked = true;
    });
    QVERIFY(checked);
}

// Rows: entry point, value passed in, window expected and box text expected.
void TestCheckWindows::entryPointChoosesWindow_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("boxText");
    // Outer blanks, tabs included, are trimmed while inner blanks stay. A single inner blank makes
    // the codfisc entry open the fiscal-code window instead of the VAT one.
    QTest::newRow("11 digits: VAT check") << QStringLiteral("codfisc") << QStringLiteral("  12345670637 ")
                                          << QStringLiteral("frmPartitaIva") << QStringLiteral("12345670637");
    QTest::newRow("digits only, any length") << QStringLiteral("codfisc") << QStringLiteral("123")
                                             << QStringLiteral("frmPartitaIva") << QStringLiteral("123");
    QTest::newRow("letters: fiscal code")
        << QStringLiteral("codfisc") << QStringLiteral(" RSSMRA85T10A562S ") << QStringLiteral("frmCodFisc")
        << QStringLiteral("RSSMRA85T10A562S");
    QTest::newRow("digits with a blank") << QStringLiteral("codfisc") << QStringLiteral("123 456")
                                         << QStringLiteral("frmCodFisc") << QStringLiteral("123 456");
    QTest::newRow("empty") << QStringLiteral("codfisc") << QString() << QStringLiteral("frmCodFisc")
                           << QString();
    // Three blanks trim to nothing, which goes to the fiscal-code window just like an empty value.
    QTest::newRow("blanks only") << QStringLiteral("codfisc") << QStringLiteral("   ")
                                 << QStringLiteral("frmCodFisc") << QString();
    QTest::newRow("VAT button") << QStringLiteral("piva") << QStringLiteral(" 1234567O637\t")
                                << QStringLiteral("frmPartitaIva") << QStringLiteral("1234567O637");
    QTest::newRow("card button") << QStringLiteral("carta") << QStringLiteral(" 4111 1111-1111 1111 ")
                                 << QStringLiteral("frmCarta") << QStringLiteral("4111 1111-1111 1111");
    QTest::newRow("IBAN button") << QStringLiteral("iban") << QStringLiteral(" it60x0542811101000000123456 ")
                                 << QStringLiteral("frmIban")
                                 << QStringLiteral("it60x0542811101000000123456");
    // Longer than the box: kept whole, never cut.
    QTest::newRow("long fiscal code") << QStringLiteral("codfisc") << QStringLiteral("RSSMRA85T10A562SXY")
                                      << QStringLiteral("frmCodFisc") << QStringLiteral("RSSMRA85T10A562SXY");
    // Twelve characters against a limit of 11 still reach the box uncut.
    QTest::newRow("long VAT number") << QStringLiteral("piva") << QStringLiteral("123456706370")
                                     << QStringLiteral("frmPartitaIva") << QStringLiteral("123456706370");
    QTest::newRow("long card number")
        << QStringLiteral("carta") << QStringLiteral("4111 1111 1111 1111 1111 1111 11")
        << QStringLiteral("frmCarta") << QStringLiteral("4111 1111 1111 1111 1111 1111 11");
    QTest::newRow("long IBAN") << QStringLiteral("iban")
                               << QStringLiteral("IT60 X054 2811 1010 0000 0123 456")
                               << QStringLiteral("frmIban")
                               << QStringLiteral("IT60 X054 2811 1010 0000 0123 456");
}

void TestCheckWindows::entryPointChoosesWindow() {
    QFETCH(QString, which);
    QFETCH(QString, field);
    QFETCH(QString, window);
    QFETCH(QString, boxText);
    // drive does nothing, so the outcome shows the window exactly as the entry point filled it.
    const Outcome out = run(which, field, [](QDialog*) {});
    QCOMPARE(out.window, window);
    QCOMPARE(out.boxText, boxText);
    QCOMPARE(out.parent, &m_owner);
    // Opening a window shows no message, whatever the value.
    QVERIFY(out.messages.isEmpty());
    // Destroyed once closed.
    QVERIFY(out.dialog.isNull());
}

// Columns: entry point, value passed in, text typed afterwards, expected message kind and text,
// and whether the window closes after the check.
void TestCheckWindows::check_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<MsgKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");
    const auto info = MsgKind::Information;
    const auto warn = MsgKind::Warning;

    const QString cfValid = QStringLiteral("Il codice fiscale digitato è VALIDO.");
    const QString cfWrong = QStringLiteral("Attenzione: il codice fiscale digitato è ERRATO.");
    const QString cfLength =
        QStringLiteral("Attenzione: il codice fiscale deve essere composto da 16 caratteri alfanumerici.");
    // Pattern of the rows: a length error keeps the window open, while a value of the right length
    // closes it, valid or not.
    QTest::newRow("cf typed lower case") << QStringLiteral("codfisc") << QString()
                                         << QStringLiteral("rssmra85t10a562s") << info << cfValid << true;
    QTest::newRow("cf prefilled lower case")
        << QStringLiteral("codfisc") << QStringLiteral("bnclra90a41h501f") << QString() << info << cfValid
        << true;
    QTest::newRow("cf wrong letter") << QStringLiteral("codfisc") << QStringLiteral("RSSMRA85T10A562T")
                                     << QString() << warn << cfWrong << true;
    QTest::newRow("cf digit last") << QStringLiteral("codfisc") << QStringLiteral("RSSMRA85T10A5620")
                                   << QString() << warn << cfWrong << true;
    // A hyphen in place of a letter keeps 16 characters, so it fails as wrong rather than as a
    // length error.
    QTest::newRow("cf hyphen inside") << QStringLiteral("codfisc") << QStringLiteral("RSSMRA85-10A562S")
                                      << QString() << warn << cfWrong << true;
    // 15 characters, 17 characters and an empty box all give the length message.
    QTest::newRow("cf 15 characters") << QStringLiteral("codfisc") << QStringLiteral("RSSMRA85T10A562")
                                      << QString() << warn << cfLength << false;
    QTest::newRow("cf empty") << QStringLiteral("codfisc") << QString() << QString() << warn << cfLength
                              << false;
    QTest::newRow("cf 17 prefilled") << QStringLiteral("codfisc") << QStringLiteral("RSSMRA85T10A562SX")
                                     << QString() << warn << cfLength << false;

    // The valid text ends with the office name, which each row appends.
    const QString ivaValid = QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\nE' "
                                            "stato rilasciato dall'Ufficio IVA del Comune di ");
    const QString ivaWrong = QStringLiteral(
        "Attenzione: il numero di partita IVA digitato risulta ERRATO!\r\n\r\nNon è quindi possibile "
        "fornire informazioni relative all'Ufficio IVA che lo ha rilasciato.");
    const QString ivaLength =
        QStringLiteral("Attenzione: la partita IVA deve essere composta da 11 caratteri numerici.");
    // Goes through the codfisc entry point, which opens the VAT window for 11 digits.
    QTest::newRow("iva 063") << QStringLiteral("codfisc") << QStringLiteral("12345670637") << QString()
                             << info << ivaValid + QStringLiteral("Napoli 1.") << true;
    QTest::newRow("iva 096 typed") << QStringLiteral("piva") << QString() << QStringLiteral("00000010967")
                                   << info << ivaValid + QStringLiteral("Monza (Milano 2).") << true;
    QTest::newRow("iva 120") << QStringLiteral("piva") << QStringLiteral("12345671205") << QString() << info
                             << ivaValid + QStringLiteral("Bologna 2.") << true;
    QTest::newRow("iva 121") << QStringLiteral("piva") << QStringLiteral("01234561213") << QString() << info
                             << ivaValid + QStringLiteral("Napoli 2.") << true;
    QTest::newRow("iva unknown office")
        << QStringLiteral("piva") << QStringLiteral("12345671031") << QString() << info
        << QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\nL'Ufficio IVA che lo ha "
                          "rilasciato non è presente in elenco.")
        << true;
    QTest::newRow("iva wrong digit") << QStringLiteral("piva") << QStringLiteral("12345670636") << QString()
                                     << warn << ivaWrong << true;
    // A letter or a blank among 11 characters passes the length test and is reported wrong. Ten or
    // twelve characters instead give the length message.
    QTest::newRow("iva letter prefilled")
        << QStringLiteral("piva") << QStringLiteral("1234567O637") << QString() << warn << ivaWrong << true;
    QTest::newRow("iva blank prefilled")
        << QStringLiteral("piva") << QStringLiteral("1234567 637") << QString() << warn << ivaWrong << true;
    QTest::newRow("iva ten digits") << QStringLiteral("piva") << QStringLiteral("1234567063") << QString()
                                    << warn << ivaLength << false;
    QTest::newRow("iva twelve prefilled") << QStringLiteral("piva") << QStringLiteral("123456706370")
                                          << QString() << warn << ivaLength << false;

    // The valid-card text repeats the number as it stood in the box, blanks and hyphens included,
    // and names the network.
    auto cardValid = [](const QString& number, const QString& network) {
        return QStringLiteral("Il numero di carta di credito ") + number +
               QStringLiteral(" risulta valido.\r\n\r\nLa carta di credito è del tipo ") + network + u'.';
    };
    const QString cardWrong =
        QStringLiteral("Attenzione: il numero digitato risulta ERRATO!\r\n\r\nNon è quindi "
                       "possibile fornire informazioni relative al tipo di carta di credito.");
    const QString cardEmpty = QStringLiteral(
        "Attenzione: immettere il numero di carta di credito prima di premere il pulsante di controllo.");
    // Even two digits are checked as a card number. As these rows show, the network follows the
    // leading digits: 4 gives Visa, 34 gives American Express.
    QTest::newRow("card 42 typed") << QStringLiteral("carta") << QString() << QStringLiteral("42") << info
                                   << cardValid(QStringLiteral("42"), QStringLiteral("Visa")) << true;
    QTest::newRow("card 34") << QStringLiteral("carta") << QStringLiteral("34") << QString() << info
                             << cardValid(QStringLiteral("34"), QStringLiteral("American Express")) << true;
    QTest::newRow("card blanks") << QStringLiteral("carta") << QStringLiteral("4111 1111 1111 1111")
                                 << QString() << info
                                 << cardValid(QStringLiteral("4111 1111 1111 1111"), QStringLiteral("Visa"))
                                 << true;
    QTest::newRow("card hyphens") << QStringLiteral("carta") << QStringLiteral("5555-5555-5555-4444")
                                  << QString() << info
                                  << cardValid(QStringLiteral("5555-5555-5555-4444"),
                                               QStringLiteral("MasterCard"))
                                  << true;
    QTest::newRow("card Diners") << QStringLiteral("carta") << QStringLiteral("30569309025904") << QString()
                                 << info
                                 << cardValid(QStringLiteral("30569309025904"),
                                              QStringLiteral("Diner's Club / Carte Blanche"))
                                 << true;
    QTest::newRow("card JCB") << QStringLiteral("carta") << QStringLiteral("3530111333300000") << QString()
                              << info << cardValid(QStringLiteral("3530111333300000"), QStringLiteral("JCB"))
                              << true;
    QTest::newRow("card Discover") << QStringLiteral("carta") << QStringLiteral("6011111111111117")
                                   << QString() << info
                                   << cardValid(QStringLiteral("6011111111111117"),
                                                QStringLiteral("Discover"))
                                   << true;
    QTest::newRow("card wrong digit") << QStringLiteral("carta") << QStringLiteral("4111111111111112")
                                      << QString() << warn << cardWrong << true;
    // Numbers starting with 32 or 39, or with 1, 7 or 0, match no network and are reported wrong.
    QTest::newRow("card 32, no network")
        << QStringLiteral("carta") << QStringLiteral("323") << QString() << warn << cardWrong << true;
    QTest::newRow("card 39, no network")
        << QStringLiteral("carta") << QStringLiteral("398") << QString() << warn << cardWrong << true;
    QTest::newRow("card first 1") << QStringLiteral("carta") << QStringLiteral("18") << QString() << warn
                                  << cardWrong << true;
    QTest::newRow("card first 7") << QStringLiteral("carta") << QStringLiteral("75") << QString() << warn
                                  << cardWrong << true;
    QTest::newRow("card first 0") << QStringLiteral("carta") << QStringLiteral("00") << QString() << warn
                                  << cardWrong << true;
    // A single typed 0 is checked and found wrong; only an empty box gives the empty message.
    QTest::newRow("card single digit")
        << QStringLiteral("carta") << QString() << QStringLiteral("0") << warn << cardWrong << true;
    QTest::newRow("card empty") << QStringLiteral("carta") << QString() << QString() << warn << cardEmpty
                                << false;
    // Uses the raw opener, so three blanks reach the check and give the same message as an empty
    // box.
    QTest::newRow("card blanks only")
        << QStringLiteral("carta-raw") << QStringLiteral("   ") << QString() << warn << cardEmpty << false;

    const QString ibanValid = QStringLiteral("L'IBAN digitato è VALIDO.");
    const QString ibanWrong = QStringLiteral("Attenzione: l'IBAN digitato è ERRATO!");
    const QString ibanLength =
        QStringLiteral("Attenzione: l'IBAN deve essere composto da 27 caratteri alfanumerici.");
    QTest::newRow("iban lower case") << QStringLiteral("iban")
                                     << QStringLiteral("it60x0542811101000000123456") << QString() << info
                                     << ibanValid << true;
    QTest::newRow("iban typed") << QStringLiteral("iban") << QString()
                                << QStringLiteral("it60x0542811101000000123456") << info << ibanValid << true;
    // Two digits swapped near the end fail the check.
    QTest::newRow("iban swapped") << QStringLiteral("iban") << QStringLiteral("IT60X0542811101000000123465")
                                  << QString() << warn << ibanWrong << true;
    QTest::newRow("iban hyphen") << QStringLiteral("iban") << QStringLiteral("IT60X0542811101000000-23456")
                                 << QString() << warn << ibanWrong << true;
    // IBANs of other countries also pass, as long as they are 27 characters long.
    QTest::newRow("iban Monaco") << QStringLiteral("iban") << QStringLiteral("MC5811222000010123456789030")
                                 << QString() << info << ibanValid << true;
    QTest::newRow("iban France") << QStringLiteral("iban") << QStringLiteral("FR1420041010050500013M02606")
                                 << QString() << info << ibanValid << true;
    // 26 characters, or 33 with group blanks, give the length message rather than the wrong one.
    QTest::newRow("iban 26") << QStringLiteral("iban") << QStringLiteral("IT60X054281110100000012345")
                             << QString() << warn << ibanLength << false;
    QTest::newRow("iban in groups") << QStringLiteral("iban")
                                    << QStringLiteral("IT60 X054 2811 1010 0000 0123 456") << QString()
                                    << warn << ibanLength << false;
    // Blanks inside count towards the 27; the check ignores them.
    QTest::newRow("iban 27 with blanks")
        << QStringLiteral("iban") << QStringLiteral("IT60 X054 2811 1010 0000 01") << QString() << warn
        << ibanWrong << true;
}

void TestCheckWindows::check() {
    QFETCH(QString, which);
    QFETCH(QString, value);
    QFETCH(QString, typed);
    QFETCH(MsgKind, kind);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    // Types after any prefilled value, then presses Controlla with the mouse.
    const Outcome out = run(which, value, [&](QDialog* d) {
        type(boxOf(d), typed);
        QTest::mouseClick(button(d, "btnControlla"), Qt::LeftButton);
    });
    // Exactly one message, of the expected kind and text.
    QCOMPARE(out.messages, QList<ShownMessage>({{kind, text}}));
    QCOMPARE(out.closed, closes);
    // A refused value stays in the box, with the focus back on it.
    if (!closes) {
        QVERIFY(out.focusInBox);
        // Typed text comes back upper-cased. For example, "cf empty" leaves an empty box and "cf
        // 15 characters" leaves its 15 characters unchanged.
        QCOMPARE(out.boxText, value + typed.toUpper());
    }
}

// Rows: entry point, prefilled value, script typed at the end of it, and the box text expected.
void TestCheckWindows::typingAids_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("boxText");
    QTest::newRow("VAT: letters and blanks ignored")
        << QStringLiteral("piva") << QString() << QStringLiteral("12a 3-4b5") << QStringLiteral("12345");
    QTest::newRow("VAT: Home and End ignored")
        << QStringLiteral("piva") << QString() << QStringLiteral("123{Home}4{End}5")
        << QStringLiteral("12345");
    // Trace: typing 1234, then Left twice, puts the cursor before 3. Back deletes 2, giving 134.
    // Typing 9 gives 1934. Right steps past 3, and Del removes 4, leaving 193.
    QTest::newRow("VAT: Left, Right, Backspace, Delete")
        << QStringLiteral("piva") << QString() << QStringLiteral("1234{Left}{Left}{Back}9{Right}{Del}")
        << QStringLiteral("193");
    QTest::newRow("VAT: Tab ignored")
        << QStringLiteral("piva") << QString() << QStringLiteral("12{Tab}3") << QStringLiteral("123");
    QTest::newRow("VAT: at most 11") << QStringLiteral("piva") << QString()
                                     << QStringLiteral("123456789012345") << QStringLiteral("12345678901");
    // Filtering applies to keystrokes only: the prefilled 12 AB stays, the typed x is dropped and
    // 3 is appended.
    QTest::newRow("VAT: prefilled text not filtered") << QStringLiteral("piva") << QStringLiteral("12 AB")
                                                      << QStringLiteral("x3") << QStringLiteral("12 AB3");
    QTest::newRow("card: digits only")
        << QStringLiteral("carta") << QString() << QStringLiteral("4111 1111-x{Home}{Tab}2")
        << QStringLiteral("411111112");
    QTest::newRow("card: at most 30")
        << QStringLiteral("carta") << QString() << QString(35, u'4') << QString(30, u'4');
    QTest::newRow("fiscal code: upper case, trimmed")
        << QStringLiteral("codfisc") << QString() << QStringLiteral(" rss mraè") << QStringLiteral("RSSMRAè");
    QTest::newRow("fiscal code: at most 16")
        << QStringLiteral("codfisc") << QString() << QStringLiteral("rssmra85t10a562sxyz")
        << QStringLiteral("RSSMRA85T10A562S");
    // 18 prefilled characters minus two Backspaces leave 16, and the limit then refuses both Z
    // characters.
    QTest::newRow("fiscal code: long value shortened, then limited")
        << QStringLiteral("codfisc") << QStringLiteral("RSSMRA85T10A562SXY")
        << QStringLiteral("{Back}{Back}ZZ") << QStringLiteral("RSSMRA85T10A562S");
    // A blank typed at the end is dropped, while the hyphen is kept.
    QTest::newRow("IBAN: upper case, trailing blanks dropped")
        << QStringLiteral("iban") << QString() << QStringLiteral("it60 x054-") << QStringLiteral("IT60X054-");
    // it60x shows as IT60X; two Lefts put the cursor between 6 and 0, where a blank is kept,
    // giving IT6 0X.
    QTest::newRow("IBAN: blank inside kept")
        << QStringLiteral("iban") << QString() << QStringLiteral("it60x{Left}{Left} ")
        << QStringLiteral("IT6 0X");
}

void TestCheckWindows::typingAids() {
    QFETCH(QString, which);
    QFETCH(QString, value);
    QFETCH(QString, typed);
    QFETCH(QString, boxText);
    const Outcome out = run(which, value, [&](QDialog* d) {
        // Moves the cursor past the prefilled text, so typing appends to it.
        boxOf(d)->setCursorPosition(boxOf(d)->text().size());
        type(boxOf(d), typed);
    });
    QCOMPARE(out.boxText, boxText);
    // Typing alone, {Tab} included, never moves the focus out of the box or shows a message.
    QVERIFY(out.focusInBox);
    QVERIFY(out.messages.isEmpty());
}

// Enter moves on to the check button without pressing it; Enter there runs the check.
void TestCheckWindows::enterMovesToCheckButton() {
    // Runs the same check for each of the four windows, each opened empty.
    for (const char16_t* w : {u"codfisc", u"piva", u"carta", u"iban"}) {
        const QString which = QString::fromUtf16(w);
        bool movedOnly = false;
        const Outcome out = run(which, QString(), [&](QDialog* d) {
            // After Return in the box, the window must stay open with focus on Controlla and the
            // box still empty, before the button is pressed.
            QTest::keyClick(boxOf(d), Qt::Key_Return);
            movedOnly =
                d->isVisible() && d->focusWidget() == button(d, "btnControlla") && boxOf(d)->text().isEmpty();
            // Return on the focused button runs the check on the empty box. That gives one warning
            // and puts the focus back in the box.
            QTest::keyClick(button(d, "btnControlla"), Qt::Key_Return);
        });
        QVERIFY2(movedOnly, qPrintable(which));
        QCOMPARE(out.messages.size(), 1);
        QCOMPARE(out.messages.front().kind, MsgKind::Warning);
        QVERIFY(out.focusInBox);
    }
}

void TestCheckWindows::closeButton() {
    for (const char16_t* w : {u"codfisc", u"piva", u"carta", u"iban"}) {
        const QString which = QString::fromUtf16(w);
        // Checking the value 1 would show a message in each window, so an empty message list
        // proves that Chiudi closes without checking.
        const Outcome out = run(which, QStringLiteral("1"), [](QDialog* d) {
            QTest::mouseClick(button(d, "btnChiudi"), Qt::LeftButton);
        });
        QVERIFY(out.closed);
        QVERIFY(out.messages.isEmpty());
        // Closed windows are destroyed, not just hidden.
        QVERIFY(out.dialog.isNull());
    }
}

// Creates the QApplication the widgets need, then runs the slots.
QTEST_MAIN(TestCheckWindows)
#include "tst_checkwindows.moc"
