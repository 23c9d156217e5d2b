// Start-up, login, password change and the main menu, on the real windows.
#include "app/frmavvio.h"
#include "app/frmpassword.h"
#include "app/windows.h"
#include "clients/frmclienti.h"
#include "core/crypt.h"
#include "core/programfolder.h"
#include "models/frmparametri.h"
#include "reports/frmmenurapporti.h"
#include "support/testenv.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace campionix;
using namespace campionix::test;

namespace {

// The exact texts of the message boxes the tests expect; the wrong-password text is also the
// answer to a missing store or a missing key.
const QString kWrong = QStringLiteral("Attenzione: password errata.");
const QString kReadError =
    QStringLiteral("Attenzione: si è verificato un errore durante la procedura di lettura della "
                   "password. Si consiglia di reinstallare il software.");
const QString kOldWrong = QStringLiteral("Attenzione: vecchia password errata.");
const QString kNotConfirmed =
    QStringLiteral("Attenzione: la nuova password non è stata confermata correttamente. "
                   "E' necessario reinserire entrambi i valori.");
const QString kChanged = QStringLiteral("Modifica della password completata con successo.");
const QString kChangeError =
    QStringLiteral("Attenzione: si è verificato un errore durante la procedura di modifica "
                   "della password. Si consiglia di reinstallare il software.");

// The main windows visible now, by object name.
QStringList visibleMainWindows() {
    // Visibility alone counts, so windows kept alive while hidden are left out; the order is that
    // of topLevelWidgets.
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out << w->objectName();
    return out;
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void loginAcceptsThePasswordInAnyCase_data();
    void loginAcceptsThePasswordInAnyCase();
    void okNeedsSomethingBesidesBlanks();
    void storeProblems_data();
    void storeProblems();
    void passwordChange_data();
    void passwordChange();
    void changedPasswordOpensTheProgram();
    void changeWindowEnterChainAndClose();
    void mainMenu();

  private:
    TfrmPassword* login() { return windows().frmPassword; }
    TfrmCambiaPassword* change() { return windows().frmCambiaPassword; }
    // Types by setting the text directly, then presses Return in the box, which these tests expect
    // to act as OK.
    void tryLogin(const QString& typed) {
        login()->txtPassword->setText(typed);
        QTest::keyClick(login()->txtPassword, Qt::Key_Return);
    }
    // Fills the three boxes with setText rather than key presses; the OK button still becomes
    // enabled afterwards, as passwordChange checks.
    void fillChange(const QString& old, const QString& fresh, const QString& confirm) {
        change()->txtPasswordOld->setText(old);
        change()->txtPasswordNew->setText(fresh);
        change()->txtConferma->setText(confirm);
    }
    TestEnv* env = nullptr;
};

// Every test function starts from a fresh environment with the password store written, then starts
// the program; cleanup shuts down before deleting the environment.
void TestAccess::init() {
    env = new TestEnv;
    env->writePasswordStore();
    startUp();
}

void TestAccess::cleanup() {
    shutDown();
    delete env;
    env = nullptr;
}

void TestAccess::loginAcceptsThePasswordInAnyCase_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    // The password written by the environment is accepted as girasolefresco in any case and with
    // blanks around it; a shorter word, or one with a blank inside, is refused.
    QTest::newRow("lower case") << QStringLiteral("girasolefresco") << true;
    QTest::newRow("upper case") << QStringLiteral("GIRASOLEFRESCO") << true;
    QTest::newRow("mixed, blanks around") << QStringLiteral("  GiraSoleFresco\t") << true;
    QTest::newRow("wrong") << QStringLiteral("girasole") << false;
    QTest::newRow("blank inside") << QStringLiteral("girasole fresco") << false;
}

void TestAccess::loginAcceptsThePasswordInAnyCase() {
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    // Before typing: only the login window is shown, the box has focus, and OK is disabled while
    // the box is empty.
    QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmPassword")});
    QCOMPARE(login()->focusWidget(), login()->txtPassword);
    QVERIFY(!login()->cmdOK->isEnabled());
    // The window is made active, and the test waits for the platform to confirm it before checking
    // effPassword and sending keys.
    QApplication::setActiveWindow(login());
    QVERIFY(QTest::qWaitForWindowActive(login()));
    QVERIFY(child<QWidget>(login(), QStringLiteral("effPassword"))->isVisible());
    tryLogin(typed);
    if (opens) {
        QVERIFY(env->messages.isEmpty());
        QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmAvvio")});
        // lblMemory keeps the accepted password trimmed and upper-cased: "  GiraSoleFresco\t"
        // gives GIRASOLEFRESCO.
        QCOMPARE(login()->lblMemory->text(), QStringLiteral("GIRASOLEFRESCO"));
    } else {
        // A refusal shows exactly one message, empties the box, returns focus to it and keeps the
        // login window alone on screen.
        QCOMPARE(env->messages, QList<ShownMessage>{plain(kWrong)});
        QCOMPARE(login()->txtPassword->text(), QString());
        QCOMPARE(login()->focusWidget(), login()->txtPassword);
        QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmPassword")});
    }
}

void TestAccess::okNeedsSomethingBesidesBlanks() {
    // Blanks alone keep OK disabled, and Return then shows no message; one other character enables
    // it, and deleting that character disables it again.
    QTest::keyClicks(login()->txtPassword, QStringLiteral("   "));
    QVERIFY(!login()->cmdOK->isEnabled());
    QTest::keyClick(login()->txtPassword, Qt::Key_Return);
    QVERIFY(env->messages.isEmpty());
    QTest::keyClicks(login()->txtPassword, QStringLiteral("x"));
    QVERIFY(login()->cmdOK->isEnabled());
    QTest::keyClick(login()->txtPassword, Qt::Key_Backspace);
    QVERIFY(!login()->cmdOK->isEnabled());
    QCOMPARE(login()->txtPassword->echoMode(), QLineEdit::Password);
}

void TestAccess::storeProblems_data() {
    QTest::addColumn<QByteArray>("store"); // file content; empty: no file
    QTest::addColumn<QString>("loginMessage");
    QTest::addColumn<QString>("changeMessage");
    QTest::newRow("missing store") << QByteArray() << kWrong << kOldWrong;
    QTest::newRow("no such key") << QByteArray("[Accesso]\r\nAltro=1\r\n") << kWrong << kOldWrong;
    // Only an unreadable value gives the read error; a missing file or key answers like a wrong
    // password.
    QTest::newRow("not hexadecimal") << QByteArray("[Accesso]\r\nValore=0Z12\r\n") << kReadError
                                     << kChangeError;
}

void TestAccess::storeProblems() {
    QFETCH(QByteArray, store);
    QFETCH(QString, loginMessage);
    QFETCH(QString, changeMessage);
    const QString path = env->path(kPasswordStoreFile);
    // Removed first so that the empty-content row really runs with no file.
    QFile::remove(path);
    if (!store.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(store);
    }
    tryLogin(QStringLiteral("girasolefresco"));
    QCOMPARE(env->takeMessages(), QList<ShownMessage>{plain(loginMessage)});
    QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmPassword")});

    // The same store is then met by the change window, with its own message for each row.
    QTest::mouseClick(login()->btnCambiaPassword, Qt::LeftButton);
    fillChange(QStringLiteral("girasolefresco"), QStringLiteral("nuova"), QStringLiteral("nuova"));
    QTest::mouseClick(change()->cmdOK, Qt::LeftButton);
    QCOMPARE(env->takeMessages(), QList<ShownMessage>{plain(changeMessage)});
    QVERIFY(change()->isVisible());
    QCOMPARE(QFile::exists(path), !store.isEmpty()); // a failed change never creates the store
}

void TestAccess::passwordChange_data() {
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("emptied"); // boxes emptied, focus in the first of them
    QTest::newRow("wrong old password")
        << QStringLiteral("girasole") << QStringLiteral("a") << QStringLiteral("a") << kOldWrong
        << QStringLiteral("txtPasswordOld");
    QTest::newRow("confirmation differs")
        << QStringLiteral("girasolefresco") << QStringLiteral("Nuova") << QStringLiteral("nuova2")
        << kNotConfirmed << QStringLiteral("txtPasswordNew,txtConferma");
    // The confirmation must match exactly, case included, although the login ignores case.
    QTest::newRow("confirmation differs only in case")
        << QStringLiteral("GIRASOLEFRESCO") << QStringLiteral("Nuova") << QStringLiteral("nuova")
        << kNotConfirmed << QStringLiteral("txtPasswordNew,txtConferma");
    // A new password with a character the store cannot hold is refused with the
    // length-and-alphabet message, and both new-password boxes are emptied.
    QTest::newRow("a character that cannot be stored")
        << QStringLiteral("girasolefresco") << QStringLiteral("caffè€") << QStringLiteral("caffè€")
        << QStringLiteral(
               "Attenzione: la nuova password può contenere al massimo 255 caratteri e soltanto lettere, "
               "cifre e simboli dell'alfabeto latino.")
        << QStringLiteral("txtPasswordNew,txtConferma");
}

void TestAccess::passwordChange() {
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, emptied);
    const QString storePath = env->path(kPasswordStoreFile);
    // Read before the attempt so the final check proves that a refused change leaves the store as
    // it was.
    const QString before = PasswordStore::read(storePath);

    QTest::mouseClick(login()->btnCambiaPassword, Qt::LeftButton);
    QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmCambiaPassword")});
    QCOMPARE(change()->focusWidget(), change()->txtPasswordOld);
    QVERIFY(!change()->cmdOK->isEnabled());
    fillChange(old, fresh, confirm);
    QVERIFY(change()->cmdOK->isEnabled());
    QTest::mouseClick(change()->cmdOK, Qt::LeftButton);
    QCOMPARE(env->takeMessages(), QList<ShownMessage>{plain(message)});
    QVERIFY(change()->isVisible());
    // Each of the three boxes must be empty exactly when it is listed in the row, and focus must
    // be on the first listed box.
    const QStringList boxes = emptied.split(u',');
    for (const QString& name :
         {QStringLiteral("txtPasswordOld"), QStringLiteral("txtPasswordNew"), QStringLiteral("txtConferma")})
        QCOMPARE(child<QLineEdit>(change(), name)->text().isEmpty(), boxes.contains(name));
    QCOMPARE(change()->focusWidget(), child<QLineEdit>(change(), boxes.first()));
    QCOMPARE(PasswordStore::read(storePath), before);
}

void TestAccess::changedPasswordOpensTheProgram() {
    QTest::mouseClick(login()->btnCambiaPassword, Qt::LeftButton);
    // The old password is matched ignoring case and blanks, and the new " Trifoglio " equals the
    // confirmation "Trifoglio" once trimmed.
    fillChange(QStringLiteral(" girasoleFRESCO "), QStringLiteral(" Trifoglio "),
               QStringLiteral("Trifoglio"));
    QTest::mouseClick(change()->cmdOK, Qt::LeftButton);
    QCOMPARE(env->takeMessages(), QList<ShownMessage>{plain(kChanged)});
    QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmPassword")});
    QCOMPARE(login()->txtPassword->text(), QString());
    QCOMPARE(login()->focusWidget(), login()->txtPassword);
    // The store holds Crypt::Codifica of the trimmed, upper-cased new password.
    QCOMPARE(PasswordStore::read(env->path(kPasswordStoreFile)),
             Crypt::Codifica(QStringLiteral("TRIFOGLIO")));

    // After the change the old password is refused, and the new one opens the menu in any case.
    tryLogin(QStringLiteral("girasolefresco"));
    QCOMPARE(env->takeMessages(), QList<ShownMessage>{plain(kWrong)});
    tryLogin(QStringLiteral("tRiFoGlIo"));
    QVERIFY(env->messages.isEmpty());
    QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmAvvio")});
}

void TestAccess::changeWindowEnterChainAndClose() {
    login()->txtPassword->setText(QStringLiteral("qualcosa"));
    QTest::mouseClick(login()->btnCambiaPassword, Qt::LeftButton);
    fillChange(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    change()->txtPasswordOld->setFocus();
    // Return moves focus from New to Conferma, then back to Old, wrapping around instead of
    // pressing OK.
    const QList<QLineEdit*> chain = {change()->txtPasswordNew, change()->txtConferma,
                                     change()->txtPasswordOld};
    for (QLineEdit* next : chain) {
        QTest::keyClick(change()->focusWidget(), Qt::Key_Return);
        QCOMPARE(change()->focusWidget(), next);
    }
    QVERIFY(env->messages.isEmpty()); // Enter never presses OK
    // Esci closes the change window, and the login box typed into earlier comes back empty.
    QTest::mouseClick(change()->cmdEsci, Qt::LeftButton);
    QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmPassword")});
    QCOMPARE(login()->txtPassword->text(), QString());

    // Shown again, the change window starts empty.
    QTest::mouseClick(login()->btnCambiaPassword, Qt::LeftButton);
    QCOMPARE(change()->txtPasswordOld->text(), QString());
    QCOMPARE(change()->txtConferma->text(), QString());
    // Closing the change window by its close box returns to the login without asking the program
    // to quit; env->quits counts quit requests.
    change()->close();
    QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmPassword")});
    QCOMPARE(env->quits, 0);

    // Esci and the close box of the login window end the program.
    QTest::mouseClick(login()->cmdEsci, Qt::LeftButton);
    QCOMPARE(env->quits, 1);
}

void TestAccess::mainMenu() {
    tryLogin(QStringLiteral("girasolefresco"));
    TfrmAvvio* menu = windows().frmAvvio;
    // The title carries a leading blank.
    QCOMPARE(menu->windowTitle(), QStringLiteral(" Campionix"));
    QVERIFY(menu->windowState() & Qt::WindowMaximized);

    QTest::mouseClick(menu->imgSito, Qt::LeftButton);
    // The site picture hands TfrmAvvio::webSite() over to be opened, and the test environment
    // records it in env->opened instead of launching anything.
    QCOMPARE(env->opened, QStringList{TfrmAvvio::webSite()});
    QCOMPARE(menu->imgSito->cursor().shape(), Qt::PointingHandCursor);

    // Information, help and credits open their windows over the menu.
    for (PictureButton* p : {menu->imgInfo, menu->imgGuida, menu->imgCopyright}) {
        // Each picture shows the hand cursor, which it has only while it is reactive and enabled.
        QCOMPARE(p->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(p, Qt::LeftButton);
    }
    QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmAvvio")});
    // The environment records the modal windows by object name in click order, and none stays on
    // screen afterwards.
    QCOMPARE(env->modalNames, (QStringList{QStringLiteral("frmInfo"), QStringLiteral("frmGuida"),
                                           QStringLiteral("frmSplash")}));
    env->modalNames.clear();

    // Each working area comes back to the menu when closed, never to the login.
    const std::pair<PictureButton*, QWidget*> areas[] = {
        {menu->imgClienti, windows().frmClienti},       {menu->btnAnalisi, windows().frmParametri},
        {menu->infClienti, windows().frmClienti},       {menu->imgRapporti, windows().frmMenuRapporti},
        {menu->btnRapporti, windows().frmMenuRapporti},
    };
    // Each area replaces the menu on screen, and closing it brings back the menu alone, never the
    // login.
    for (const auto& [p, area] : areas) {
        QCOMPARE(p->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(p, Qt::LeftButton);
        QCOMPARE(visibleMainWindows(), QStringList{area->objectName()});
        area->close();
        QCOMPARE(visibleMainWindows(), QStringList{QStringLiteral("frmAvvio")});
    }
    QCOMPARE(env->quits, 0);

    // imgEsci asks to quit once, and closing the menu window itself asks a second time.
    QTest::mouseClick(menu->imgEsci, Qt::LeftButton);
    QCOMPARE(env->quits, 1);
    menu->close();
    QCOMPARE(env->quits, 2);
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
