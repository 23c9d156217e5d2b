/*
 * Two pick lists over the client archive: a search window with ten text filters, and a list of the
 * cards flagged for recontact. Each builds on a shared base window that reads the archive at
 * m_path and passes the chosen record to take(). take() decodes the record into a TSchedaCliente
 * and sends it to the window that opened the list. openClientSearch writes the mode text into
 * lblMemory before the modal run, and the search window's take() picks its route by mode(). Both
 * open functions create the window, run it modally, then delete it.
 */
#include "clients/clientlists.h"

#include "clients/frmclienti.h"
#include "core/archiveindex.h"
#include "core/listlines.h"
#include "core/programfolder.h"
#include "storage/archivio.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "ui/appcontext.h"
#include "ui/messages.h"
#include "ui/services.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

namespace campionix {

namespace {

// Ten filters, each giving a text box name, a caption and the archive field it matches. The
// constructor takes its ten member pointers from filterBoxes() by position, listed in this same
// order, so the two lists must stay aligned.
constexpr SearchField kClientSearch[] = {
    {"txtCliente", u"Cognome e nome cliente:", u"Cliente"},
    {"txtComuneRes", u"Comune di residenza:", u"ComuneRes"},
    {"txtPartitaIva", u"Partita IVA:", u"PartitaIva"},
    {"txtCodFisc", u"Codice fiscale:", u"CodFisc"},
    {"txtDocumento", u"Estremi documento:", u"Documento"},
    {"txtOccupazione", u"Occupazione:", u"Occupazione"},
    {"txtProdotti", u"Prodotti e servizi di interesse:", u"Prodotti"},
    {"txtZona", u"Zona di appartenenza:", u"Zona"},
    {"txtQuestioni", u"Questioni in sospeso:", u"Questioni"},
    {"txtNote", u"Note:", u"Note"},
};

// Writes into a line edit, or into the edit part of a combo box; any other widget, or null, is
// left unchanged.
void setControlText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(text);
}

} // namespace

// ---- Client search ----

TfrmTrovaClienti::TfrmTrovaClienti(QWidget* owner)
    : SearchWindow(owner, QStringLiteral("frmTrovaClienti"), QStringLiteral(" Trova clienti in archivio"),
                   QStringLiteral("Riepilogo clienti"), TSchedaCliente::layoutDef(), clientLineBytes,
                   kClientSearch, 2) {
    // The members are listed in kClientSearch order, so the loop can fill each one from the box at
    // the same index.
    QLineEdit** members[] = {&txtCliente,     &txtComuneRes, &txtPartitaIva, &txtCodFisc,   &txtDocumento,
                             &txtOccupazione, &txtProdotti,  &txtZona,       &txtQuestioni, &txtNote};
    for (size_t i = 0; i < std::size(members); ++i)
        *members[i] = filterBoxes()[i];
    m_path = app().path(kClientiFile);
}

// Pairs of report card control name and client field name. The static array is built on the first
// call and shared by every later call.
const std::array<std::pair<const char16_t*, const char16_t*>, 7>& TfrmTrovaClienti::reportFields() {
    static const std::array<std::pair<const char16_t*, const char16_t*>, 7> fields{{
        {u"txtCliente", u"Cliente"},
        {u"txtIndirizzoRes", u"IndirizzoRes"},
        {u"txtComuneRes", u"ComuneRes"},
        {u"txtProvRes", u"ProvRes"},
        {u"txtCapRes", u"CapRes"},
        {u"txtCodFisc", u"CodFisc"},
        {u"txtPartitaIva", u"PartitaIva"},
    }};
    return fields;
}

void TfrmTrovaClienti::take(const Found& found) {
    TSchedaCliente card;
    card.setBytes(found.record);
    // In mode "clienti" the card and its archive position go to the owning client window. In mode
    // "rapporti" the seven reportFields() values are copied into the owner's controls of those
    // names. Any other mode, or an owner of another type, does nothing.
    if (mode() == QStringLiteral("clienti")) {
        if (auto* cards = qobject_cast<TfrmClienti*>(owner())) cards->showCard(card, found.position);
    } else if (mode() == QStringLiteral("rapporti")) {
        // Each control is looked up by name on the owner, and setControlText skips any control
        // that is neither a line edit nor a combo box.
        for (const auto& [control, field] : reportFields())
            setControlText(controlOf(owner(), QString::fromUtf16(control)),
                           card.text(QString::fromUtf16(field)));
    }
}

// ---- Clients to recontact ----

TfrmRicontatta::TfrmRicontatta(QWidget* owner)
    : ListWindow(owner, QStringLiteral("frmRicontatta"), QStringLiteral(" Riepilogo clienti da ricontattare"),
                 QStringLiteral("Riepilogo clienti da ricontattare"), TSchedaCliente::Size,
                 recontactLineBytes) {
    setContent(buildListPanel(this, false));
    setListTabOrder({txtTrova, lstRecords, btnStampa, btnTrova, btnChiudi});
    m_path = app().path(kClientiFile);
}

void TfrmRicontatta::showEvent(QShowEvent* event) {
    ListWindow::showEvent(event);
    // Only a show requested by the program reloads the list; a spontaneous show from the window
    // system keeps the current one.
    if (!event->spontaneous()) FormShow();
}

// The list is read when the window is shown. An archive that cannot be read
// says so, rather than showing an empty list that looks like nobody to call.
void TfrmRicontatta::FormShow() {
    resetQuickFind();
    ArchiveIndex::IndexScan scan(m_path, TSchedaCliente::Size);
    // The scan keeps only the records whose Ricontatta field equals kSi. The result of find() is
    // dereferenced directly, so the layout must define that field.
    scan.add(FieldFilter::equals(*TSchedaCliente::layoutDef().find(u"Ricontatta"), kSi));
    try {
        fill(scan);
    } catch (const ArchiveError&) {
        Messages::plain(this, archiveAccessMessage());
    }
    // Focus goes to the quick-find box whether or not the list loaded.
    txtTrova->setFocus(Qt::OtherFocusReason);
}

void TfrmRicontatta::take(const Found& found) {
    TSchedaCliente card;
    card.setBytes(found.record);
    // There is no mode here: a pick always goes to the client card when the owner is one.
    if (auto* cards = qobject_cast<TfrmClienti*>(owner())) cards->showCard(card, found.position);
}

void openClientSearch(QWidget* owner, const QString& mode) {
    // Returns only after the modal run ends. The QPointer turns null if the window is destroyed
    // meanwhile, and deleting a null pointer does nothing.
    QPointer<TfrmTrovaClienti> window = new TfrmTrovaClienti(owner);
    window->lblMemory->setText(mode);
    runModal(window);
    delete window.data();
}

void openRecontactList(QWidget* owner) {
    QPointer<TfrmRicontatta> window = new TfrmRicontatta(owner);
    runModal(window);
    delete window.data();
}

} // namespace campionix
