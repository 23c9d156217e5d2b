/*
 * Implements the login window and the password-change window, which share helpers for the masked
 * boxes, the buttons and the window setup. Login reads the password file, decodes it with
 * Crypt::Decodifica and compares the input through PasswordStore::matches; on a match it switches
 * to the main menu from windows(). The change window checks the old password, then requires the
 * trimmed new password and confirmation to be equal, then checks that Crypt::storable accepts the
 * normalized password before writing it encoded. The windows hand over through windows(): the
 * login's Cambia password button switches to the change window, and closing that window hides it
 * and calls the login's comeBack.
 */
#include "app/frmpassword.h"

#include "app/frmavvio.h"
#include "app/windows.h"
#include "core/crypt.h"
#include "core/programfolder.h"
#include "storage/codepage.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace campionix {

namespace {

const QColor kBackground(0xEE, 0xF2, 0xF6);

QString storePath() {
    return app().path(kPasswordStoreFile);
}

QLineEdit* passwordBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    // The typed text is masked.
    box->setEchoMode(QLineEdit::Password);
    QFont f(QStringLiteral("Verdana"), 14, QFont::Bold);
    box->setFont(f);
    box->setMinimumWidth(300);
    return box;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setMinimumSize(110, 30);
    // Enter in the boxes is routed by Aids::onEnter and Aids::enterMovesTo rather than by a
    // default button.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* hiddenLabel(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->hide();
    return l;
}

// Re-checks `update` whenever the text of a box changes.
void watchBoxes(QWidget* owner, std::initializer_list<QLineEdit*> boxes,
                const std::function<void()>& update) {
    for (QLineEdit* b : boxes) {
        // The owner is the connection context, so each link is dropped when the window is
        // destroyed.
        QObject::connect(b, &QLineEdit::textChanged, owner, update);
    }
}

void setupWindow(QWidget* w, const QString& objectName, const QString& caption) {
    w->setObjectName(objectName);
    w->setWindowTitle(caption);
    w->setWindowIcon(Art::icon(QStringLiteral("app_icon")));
    // The title bar carries only a close button, with no minimize or maximize.
    w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Without auto-fill the Window color set in the palette would not be painted.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kBackground);
    w->setPalette(pal);
}

} // namespace

// ---- Login ----

TfrmPassword::TfrmPassword(QWidget* parent) : QWidget(parent) {
    setupWindow(this, QStringLiteral("frmPassword"), QStringLiteral(" Campionix - Autenticazione"));

    imgLogo = new Picture(QStringLiteral("login_logo"), QSize(380, 110), this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    lblRigo05 = new QLabel(QStringLiteral("Immetti la password e premi OK."), this);
    lblRigo05->setObjectName(QStringLiteral("lblRigo05"));
    txtPassword = passwordBox(this, QStringLiteral("txtPassword"));
    txtPassword->setAccessibleName(QStringLiteral("Password"));
    txtPassword->setAccessibleDescription(lblRigo05->text());
    lblRigo05->setBuddy(txtPassword);
    cmdOK = button(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdEsci = button(this, QStringLiteral("cmdEsci"), QStringLiteral("Esci"));
    btnCambiaPassword = button(this, QStringLiteral("btnCambiaPassword"), QStringLiteral("Cambia password"));
    lblMemory = hiddenLabel(this, QStringLiteral("lblMemory"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(10);
    layout->addWidget(imgLogo, 0, Qt::AlignHCenter);
    layout->addWidget(lblRigo05);
    layout->addWidget(txtPassword);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(cmdOK);
    row->addWidget(cmdEsci);
    row->addStretch();
    row->addWidget(btnCambiaPassword);
    layout->addSpacing(4);
    layout->addLayout(row);
    Aids::focusRectangle(txtPassword, QStringLiteral("effPassword"));

    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdEsci);
    setTabOrder(cmdEsci, btnCambiaPassword);

    watchBoxes(this, {txtPassword}, [this] { updateOK(); });
    // Enter submits only when the text is not blank, the same rule updateOK uses for the OK
    // button.
    Aids::onEnter(txtPassword, [this] {
        if (!trimmed(txtPassword->text()).isEmpty()) cmdOKClick();
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdEsci, &QPushButton::clicked, this, &QWidget::close);
    connect(btnCambiaPassword, &QPushButton::clicked, this,
            [this] { switchWindow(this, windows().frmCambiaPassword); });
    // Starts disabled because the box is empty; updateOK enables it as the user types.
    cmdOK->setEnabled(false);
    // The size is fixed from the finished layout.
    setFixedSize(sizeHint());
    centerOnScreen(this);
}

void TfrmPassword::updateOK() {
    cmdOK->setEnabled(!trimmed(txtPassword->text()).isEmpty());
}

void TfrmPassword::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    txtPassword->setFocus(Qt::OtherFocusReason);
}

// Closing the login window, from Esci or the title bar, quits the whole application.
void TfrmPassword::closeEvent(QCloseEvent* e) {
    e->accept();
    app().quit();
}

// Called when the change window closes. The boxes are cleared first, then this window is shown
// with nothing passed to hide, since the caller has already hidden itself.
void TfrmPassword::comeBack() {
    txtPassword->clear();
    lblMemory->clear();
    switchWindow(nullptr, this);
    txtPassword->setFocus(Qt::OtherFocusReason);
}

void TfrmPassword::cmdOKClick() {
    // Checked again because the button is not the only way in.
    if (trimmed(txtPassword->text()).isEmpty()) return;
    bool match = false;
    try {
        const QString plain = trimmed(Crypt::Decodifica(PasswordStore::read(storePath())));
        lblMemory->setText(plain);
        match = PasswordStore::matches(txtPassword->text(), plain);
    } catch (const std::exception&) {
        Messages::plain(
            this, QStringLiteral("Attenzione: si è verificato un errore durante la procedura di lettura "
                                 "della password. Si consiglia di reinstallare il software."));
        return;
    }
    if (!match) {
        Messages::plain(this, QStringLiteral("Attenzione: password errata."));
        // A wrong password empties the box and returns focus to it for another try.
        txtPassword->clear();
        txtPassword->setFocus(Qt::OtherFocusReason);
        return;
    }
    switchWindow(this, windows().frmAvvio);
}

// ---- Password change ----

TfrmCambiaPassword::TfrmCambiaPassword(QWidget* parent) : QWidget(parent) {
    setupWindow(this, QStringLiteral("frmCambiaPassword"), QStringLiteral(" Cambia password"));

    imgLogo = new Picture(QStringLiteral("password_logo"), QSize(380, 110), this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    txtPasswordOld = passwordBox(this, QStringLiteral("txtPasswordOld"));
    txtPasswordNew = passwordBox(this, QStringLiteral("txtPasswordNew"));
    txtConferma = passwordBox(this, QStringLiteral("txtConferma"));
    cmdEsci = button(this, QStringLiteral("cmdEsci"), QStringLiteral("Chiudi"));
    cmdOK = button(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    lblMemory = hiddenLabel(this, QStringLiteral("lblMemory"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(4);
    layout->addWidget(imgLogo, 0, Qt::AlignHCenter);
    const std::pair<QLineEdit*, QString> boxes[] = {
        {txtPasswordOld, QStringLiteral("Vecchia password:")},
        {txtPasswordNew, QStringLiteral("Nuova password:")},
        {txtConferma, QStringLiteral("Conferma nuova password:")}};
    for (const auto& [box, caption] : boxes) {
        layout->addSpacing(6);
        auto* l = new QLabel(caption, this);
        l->setBuddy(box);
        box->setAccessibleName(Aids::spokenCaption(caption));
        layout->addWidget(l);
        layout->addWidget(box);
        Aids::focusRectangle(box, QStringLiteral("eff") + box->objectName().mid(3));
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cmdOK);
    row->addWidget(cmdEsci);
    layout->addSpacing(12);
    layout->addLayout(row);

    setTabOrder(txtPasswordOld, txtPasswordNew);
    setTabOrder(txtPasswordNew, txtConferma);
    setTabOrder(txtConferma, cmdEsci);
    setTabOrder(cmdEsci, cmdOK);

    watchBoxes(this, {txtPasswordOld, txtPasswordNew, txtConferma}, [this] { updateOK(); });
    Aids::enterMovesTo(txtPasswordOld, txtPasswordNew);
    Aids::enterMovesTo(txtPasswordNew, txtConferma);
    Aids::enterMovesTo(txtConferma, txtPasswordOld);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdEsci, &QPushButton::clicked, this, &QWidget::close);
    cmdOK->setEnabled(false);
    setFixedSize(sizeHint());
    centerOnScreen(this);
}

void TfrmCambiaPassword::updateOK() {
    // All three boxes must be non-blank; whether they match is checked only on OK.
    cmdOK->setEnabled(!trimmed(txtPasswordOld->text()).isEmpty() &&
                      !trimmed(txtPasswordNew->text()).isEmpty() && !trimmed(txtConferma->text()).isEmpty());
}

void TfrmCambiaPassword::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous shows, which come from the window system, keep the contents; only shows made by
    // the program reset the boxes.
    if (e->spontaneous()) return;
    txtPasswordOld->clear();
    txtPasswordNew->clear();
    txtConferma->clear();
    lblMemory->clear();
    txtPasswordOld->setFocus(Qt::OtherFocusReason);
}

void TfrmCambiaPassword::closeEvent(QCloseEvent* e) {
    e->accept();
    // The window hides and hands control back to the login window instead of quitting.
    hide();
    windows().frmPassword->comeBack();
}

void TfrmCambiaPassword::cmdOKClick() {
    const QString failure =
        QStringLiteral("Attenzione: si è verificato un errore durante la procedura di modifica "
                       "della password. Si consiglia di reinstallare il software.");
    // The same non-blank rule as updateOK, checked again before any work.
    if (!cmdOK->isEnabled()) return;
    // The checks run in order: old password, then confirmation, then storability. Each failure
    // clears only the boxes concerned and moves focus to the one to retype.
    try {
        const QString plain = trimmed(Crypt::Decodifica(PasswordStore::read(storePath())));
        lblMemory->setText(plain);
        if (!PasswordStore::matches(txtPasswordOld->text(), plain)) {
            Messages::plain(this, QStringLiteral("Attenzione: vecchia password errata."));
            txtPasswordOld->clear();
            txtPasswordOld->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The comparison is of trimmed texts, so spaces at either end of either box do not count.
        if (trimmed(txtPasswordNew->text()) != trimmed(txtConferma->text())) {
            Messages::plain(
                this, QStringLiteral("Attenzione: la nuova password non è stata confermata correttamente. "
                                     "E' necessario reinserire entrambi i valori."));
            txtPasswordNew->clear();
            txtConferma->clear();
            txtPasswordNew->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The normalized form, not the raw text, is what is checked and stored.
        const QString fresh = PasswordStore::normalized(txtPasswordNew->text());
        if (!Crypt::storable(fresh)) {
            // Only single-byte characters can be scrambled; refuse the password rather than store a wrong
            // one.
            Messages::plain(
                this, QStringLiteral("Attenzione: la nuova password può contenere al massimo 255 "
                                     "caratteri e soltanto lettere, cifre e simboli dell'alfabeto latino."));
            txtPasswordNew->clear();
            txtConferma->clear();
            txtPasswordNew->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Written only after every check has passed; an exception here shows the failure message
        // and leaves the window open.
        PasswordStore::write(storePath(), trimmed(Crypt::Codifica(fresh)));
    } catch (const std::exception&) {
        Messages::plain(this, failure);
        return;
    }
    Messages::plain(this, QStringLiteral("Modifica della password completata con successo."));
    // Closing runs closeEvent, which returns to the login window.
    close();
}

} // namespace campionix
