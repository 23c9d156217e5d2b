/*
 * Runs the dialog where the user picks the certificate for signing report PDFs (or no signature),
 * a visible signature and the NSS certificate folder. FormShow fills the list from the saved
 * PdfSignature choice and the certificates found, keeping an absent saved certificate as a
 * placeholder row; each row carries its nickname in Qt::UserRole. btnCartellaClick only updates
 * m_nssFolder; nothing is stored until btnOKClick builds a PdfSignature::Choice, refuses an
 * expired certificate and saves it. The static problemMessage and verdictText turn signing
 * outcomes and verification verdicts into Italian sentences.
 */
#include "reports/frmfirma.h"

#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/framedwindow.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace campionix {

using namespace Qt::StringLiterals;

namespace {

// One row per bottom button: the member pointer lets the constructor create and assign each button
// in one loop, and the sentence is its status text handed to addStatusLine.
struct Command {
    QPushButton* TfrmFirma::*member;
    const char16_t* name;
    const char16_t* text;
    const char16_t* sentence;
};

const Command kCommands[] = {
    {&TfrmFirma::btnCartella, u"btnCartella", u"Cartella certificati...",
     u"Sceglie la cartella dei certificati (database NSS) di questa postazione."},
    {&TfrmFirma::btnAnnulla, u"btnAnnulla", u"Annulla", u"Chiude la finestra senza cambiare la scelta."},
    {&TfrmFirma::btnOK, u"btnOK", u"OK", u"Conserva la scelta della firma per i prossimi PDF."},
};

QString day(const QDateTime& when) {
    // An invalid time prints "?"; otherwise the local day as dd/MM/yyyy.
    return when.isValid() ? when.toLocalTime().toString(u"dd/MM/yyyy"_s) : u"?"_s;
}

// The folder as the user knows it: NSS's "sql:" prefix left out.
QString shownFolder(const QString& folder) {
    QString f = folder;
    // btnCartellaClick puts the four-character prefix back, so the stored form is "sql:" plus
    // forward slashes and the shown form is the native path.
    if (f.startsWith(u"sql:"_s)) f.remove(0, 4);
    return QDir::toNativeSeparators(f);
}

} // namespace

TfrmFirma::TfrmFirma(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    Formats::apply();
    setObjectName(u"frmFirma"_s);
    setWindowTitle(u" Firma digitale dei PDF"_s);
    setWindowIcon(Art::icon(u"cmd_firma"_s));

    const FramedWindow frame = frameWindow(this, u"panFirma"_s, u"cmd_firma"_s, u"imgFirma"_s,
                                           u"Firma digitale dei rapporti in PDF"_s);
    auto* background = frame.background;
    auto* column = frame.column;
    auto* panel = frame.panel;
    auto* inside = frame.inside;
    imgFirma = frame.picture;
    lblTitolo = frame.title;

    lblSpiegazione = new QLabel(
        u"Con un certificato scelto, ogni PDF dei rapporti di prova emesso da questa postazione viene "
        u"firmato digitalmente prima di essere registrato: chi lo riceve può verificare chi lo ha emesso "
        u"e che non è stato modificato. La password del certificato (o il PIN della smart card) viene "
        u"chiesta una volta per sessione di lavoro e non viene mai memorizzata. La scelta vale soltanto "
        u"per l'utente di questa postazione."_s,
        panel);
    lblSpiegazione->setObjectName(u"lblSpiegazione"_s);
    lblSpiegazione->setWordWrap(true);
    lblSpiegazione->setFont(makeFont(u"Tahoma"_s, 10, false));
    inside->addWidget(lblSpiegazione);

    lblCertificati = new QLabel(u"Certificati disponibili:"_s, panel);
    lblCertificati->setObjectName(u"lblCertificati"_s);
    lblCertificati->setFont(makeFont(u"Tahoma"_s, 10, true));
    inside->addWidget(lblCertificati);
    lstCertificati = new QListWidget(panel);
    lstCertificati->setObjectName(u"lstCertificati"_s);
    lstCertificati->setAccessibleName(u"Certificati disponibili"_s);
    lstCertificati->setFont(makeFont(u"Tahoma"_s, 10, false));
    lstCertificati->setMinimumHeight(120);
    lblCertificati->setBuddy(lstCertificati);
    inside->addWidget(lstCertificati, 1);

    chkFirmaVisibile = new QCheckBox(
        u"Firma visibile: un riquadro nel margine inferiore della pagina con il titolare e la data"_s, panel);
    chkFirmaVisibile->setObjectName(u"chkFirmaVisibile"_s);
    chkFirmaVisibile->setFont(makeFont(u"Tahoma"_s, 10, false));
    inside->addWidget(chkFirmaVisibile);

    lblCartella = new QLabel(panel);
    lblCartella->setObjectName(u"lblCartella"_s);
    lblCartella->setWordWrap(true);
    lblCartella->setFont(makeFont(u"Tahoma"_s, 9, false));
    inside->addWidget(lblCartella);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    for (const Command& c : kCommands) {
        auto* b = new QPushButton(QString::fromUtf16(c.text), background);
        b->setObjectName(QString::fromUtf16(c.name));
        // btnCartella gets 190 pixels of width for its longer caption, the others 110.
        b->setMinimumSize(c.member == &TfrmFirma::btnCartella ? 190 : 110, 34);
        // The three button members are unset until this loop runs, so nothing earlier in the
        // constructor may use them.
        this->*(c.member) = b;
    }
    btnCartella->setIcon(Art::icon(u"img_cartella"_s));
    buttons->addWidget(btnCartella);
    buttons->addStretch();
    buttons->addWidget(btnAnnulla);
    buttons->addWidget(btnOK);
    column->addLayout(buttons);

    // The sentences follow the order of kCommands, not the layout order set above.
    QList<QPair<QPushButton*, QString>> commands;
    for (const Command& c : kCommands)
        commands.append({this->*(c.member), QString::fromUtf16(c.sentence)});
    m_hover =
        addStatusLine(this, frame, panInfo,
                      u"Scegliere il certificato con cui firmare i PDF, oppure Nessuna firma."_s, commands);
    btnOK->setDefault(true);

    connect(btnOK, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnOKClick(); }); });
    connect(btnCartella, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnCartellaClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a row confirms like OK.
    connect(lstCertificati, &QListWidget::itemDoubleClicked, this,
            [this] { guarded(this, [this] { btnOKClick(); }); });
    setTabOrder(lstCertificati, chkFirmaVisibile);
    setTabOrder(chkFirmaVisibile, btnCartella);
    setTabOrder(btnCartella, btnAnnulla);
    setTabOrder(btnAnnulla, btnOK);

    resize(760, 520);
    centerOnScreen(this);
}

QString TfrmFirma::certificateRow(const PdfSignature::Certificate& c) {
    // A list row: holder, issuer and expiry day, with "?" when the expiry is not a valid time.
    return u"%1  -  emesso da %2  -  valido fino al %3"_s.arg(c.holder, c.issuer, day(c.validUntil));
}

void TfrmFirma::FormShow() {
    // Everything is rebuilt from the saved choice on each call, discarding any folder picked but
    // not confirmed.
    const PdfSignature::Choice saved = PdfSignature::choice();
    m_nssFolder = saved.nssFolder;
    showFolder();
    lstCertificati->clear();
    // Carries an empty nickname, which btnOKClick reads as no signature; it stays selected unless
    // a saved certificate is matched below.
    auto* none = new QListWidgetItem(u"Nessuna firma"_s, lstCertificati);
    none->setData(Qt::UserRole, QString());
    lstCertificati->setCurrentItem(none);
    PdfSignature::Outcome outcome;
    m_certificates = PdfSignature::certificates(&outcome);
    // A listing problem is reported, but the list is still filled with whatever certificates came
    // back.
    if (outcome.problem != PdfSignature::Problem::None) Messages::warning(this, problemMessage(outcome));
    bool found = false;
    for (const PdfSignature::Certificate& c : std::as_const(m_certificates)) {
        auto* item = new QListWidgetItem(certificateRow(c), lstCertificati);
        item->setData(Qt::UserRole, c.nickname);
        // If several certificates share the saved nickname, the last one stays selected.
        if (c.nickname == saved.nickname) {
            lstCertificati->setCurrentItem(item);
            found = true;
        }
    }
    // A chosen certificate that is not here now (a smart card not inserted) stays chosen until changed.
    if (!saved.nickname.isEmpty() && !found) {
        auto* item = new QListWidgetItem(u"%1  -  non disponibile su questa postazione"_s.arg(
                                             saved.holder.isEmpty() ? saved.nickname : saved.holder),
                                         lstCertificati);
        // UserRole + 1 holds the saved holder only on this placeholder, since no listed
        // certificate can supply it in btnOKClick.
        item->setData(Qt::UserRole, saved.nickname);
        item->setData(Qt::UserRole + 1, saved.holder);
        lstCertificati->setCurrentItem(item);
    }
    chkFirmaVisibile->setChecked(saved.visible);
    lstCertificati->setFocus(Qt::OtherFocusReason);
}

void TfrmFirma::showFolder() {
    QString text = u"Cartella dei certificati (NSS): "_s +
                   shownFolder(m_nssFolder.isEmpty() ? PdfSignature::nssFolderInUse() : m_nssFolder);
    lblCartella->setText(text);
}

void TfrmFirma::btnCartellaClick() {
    const QString start = shownFolder(m_nssFolder.isEmpty() ? PdfSignature::nssFolderInUse() : m_nssFolder);
    const QString folder = FileChooser::folder(this, u"Cartella dei certificati (NSS)"_s, start);
    // An empty result means the chooser was cancelled; the folder stays as it was.
    if (folder.isEmpty()) return;
    m_nssFolder = u"sql:"_s + QDir::fromNativeSeparators(folder);
    showFolder();
    // The new folder lives only in m_nssFolder; btnOKClick saves it.
    if (PdfSignature::nssStarted() && m_nssFolder != PdfSignature::nssFolderInUse())
        Messages::info(this,
                       u"La cartella dei certificati scelta sarà usata dal prossimo avvio del programma."_s);
}

void TfrmFirma::btnOKClick() {
    PdfSignature::Choice c;
    c.nssFolder = m_nssFolder;
    c.visible = chkFirmaVisibile->isChecked();
    const QListWidgetItem* item = lstCertificati->currentItem();
    // No current item counts as the Nessuna firma row.
    c.nickname = item ? item->data(Qt::UserRole).toString() : QString();
    if (!c.nickname.isEmpty()) {
        // Only the placeholder row sets this role; other rows give an empty string here and the
        // matching certificate below supplies the holder.
        c.holder = item->data(Qt::UserRole + 1).toString();
        for (const PdfSignature::Certificate& cert : std::as_const(m_certificates)) {
            if (cert.nickname != c.nickname) continue;
            c.holder = cert.holder;
            const QDateTime now = app().now();
            // Only listed certificates are checked: a placeholder for an absent one is saved as it
            // is, and one without a valid end time is never refused.
            if (cert.validUntil.isValid() && now > cert.validUntil) {
                Messages::warning(this, problemMessage({PdfSignature::Problem::Expired, cert.holder}) +
                                            u"\r\n\r\nScegliere un altro certificato."_s);
                // Returns without accept so the user can pick another row.
                return;
            }
        }
    }
    QString error;
    // On failure the dialog stays open and the error text follows the warning.
    if (!PdfSignature::saveChoice(c, &error)) {
        Messages::warning(
            this, u"Attenzione: non è stato possibile salvare la scelta della firma.\r\n\r\n"_s + error);
        return;
    }
    accept();
}

QString TfrmFirma::problemMessage(const PdfSignature::Outcome& outcome) {
    using P = PdfSignature::Problem;
    // FormShow calls this only for problems other than None, so the empty string is not shown
    // there.
    switch (outcome.problem) {
    case P::None:
        return {};
    case P::Unavailable:
        return u"Attenzione: il certificato scelto per la firma (%1) non è disponibile: la smart card non è "
               u"inserita oppure il certificato non è più nella cartella dei certificati."_s.arg(
                   outcome.detail);
    case P::Expired:
        return u"Attenzione: il certificato scelto per la firma (%1) è scaduto."_s.arg(outcome.detail);
    case P::NotYetValid:
        return u"Attenzione: il certificato scelto per la firma (%1) non è ancora valido."_s.arg(
            outcome.detail);
    case P::WrongPassword:
        return u"Attenzione: la password del certificato (o il PIN della smart card) non è corretta."_s;
    case P::NoPassword:
        return u"Attenzione: senza la password del certificato (o il PIN della smart card) non è possibile "
               u"firmare."_s;
    case P::Failed:
        return u"Attenzione: la firma digitale non è riuscita (%1)."_s.arg(outcome.detail);
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

QString TfrmFirma::verdictText(const PdfSignature::Verdict& v) {
    using S = PdfSignature::Verdict::Status;
    using C = PdfSignature::Verdict::CertificateStatus;
    // Every status but Valid returns a full sentence at once; only a valid signature gets holder,
    // time and certificate notes.
    switch (v.status) {
    case S::Unsigned:
        return u"Firma digitale: assente."_s;
    case S::Unreadable:
        return u"Firma digitale: il file non si può leggere come PDF."_s;
    case S::Changed:
        return u"Firma digitale: NON valida, il documento è stato modificato dopo la firma."_s;
    case S::Invalid:
        return u"Firma digitale: NON valida."_s;
    case S::Valid:
        break;
    }
    // Day and time both come from signedAt in local time, formatted as dd/MM/yyyy and HH:mm.
    QString text = u"Firma digitale: valida, di %1, apposta il %2 alle %3"_s.arg(
        v.holder, v.signedAt.toLocalTime().toString(u"dd/MM/yyyy"_s),
        v.signedAt.toLocalTime().toString(u"HH:mm"_s));
    // Appended before the certificate clause, so it sits between the signing time and the
    // certificate's standing.
    if (!v.wholeDocument) text += u"; il file è stato ampliato dopo la firma"_s;
    switch (v.certificate) {
    case C::Trusted:
        text += u"; il certificato è riconosciuto attendibile."_s;
        break;
    case C::UnknownIssuer:
        text += u"; l'ente che ha emesso il certificato non è tra quelli di fiducia di questa postazione."_s;
        break;
    case C::Revoked:
        text += u"; il certificato è stato revocato."_s;
        break;
    case C::Expired:
        text += u"; il certificato non era valido alla data della firma."_s;
        break;
    case C::NotVerified:
        text += u"; il certificato non è stato verificato."_s;
        break;
    }
    return text;
}

} // namespace campionix
