/*
 * Opens four modal windows from a report card: a list of analysis models to import, a list of
 * undelivered reports, a list of reports with out-of-limit results, and a ten-filter report
 * search. Each constructor builds its panel and tab order and sets m_path. For the report windows
 * m_path is the archive named in the card's lblFile label; for the import it is the models file.
 * The three list windows then call FormCreate, which scans m_path with a filter and fills the
 * list. A pick reaches take, which either copies model fields into the owner's line edits or shows
 * the picked report in the card.
 */
#include "reports/reportlists.h"

#include "core/programfolder.h"
#include "reports/frmrapporti.h"

#include "core/archiveindex.h"
#include "core/listlines.h"
#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "ui/appcontext.h"
#include "ui/messages.h"
#include "ui/recordmapping.h"
#include "ui/services.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

namespace campionix {

namespace {

// Each row gives a filter box's object name, its label and the layout field it searches. The
// constructor of TfrmTrovaRapporti lists its ten members in this same row order.
constexpr SearchField kReportSearch[] = {
    {"txtNumRap", u"Rapporto di prova n.", u"NumRap"},
    {"txtData", u"Data emissione (gg/mm/aaaa):", u"Data"},
    {"txtAnalisi", u"Tipologia di analisi effettuata:", u"Analisi"},
    {"txtCampione", u"Campione analizzato:", u"Campione"},
    {"txtCliente", u"Committente:", u"Cliente"},
    {"txtCodFisc", u"Codice fiscale:", u"CodFisc"},
    {"txtLuogoPrel", u"Luogo prelievo:", u"LuogoPrel"},
    {"txtCura", u"Campionamento a cura di:", u"Cura"},
    {"txtContenitore", u"Contenitore utilizzato:", u"Contenitore"},
    {"txtOsservazioni", u"Osservazioni:", u"Osservazioni"},
};

// Builds a summary list at creation; an archive that cannot be read says so.
void fillOrSay(QWidget* parent, const std::function<void()>& fill) {
    // Only ArchiveError is turned into a message here; any other exception thrown by `fill` goes
    // on to the caller.
    try {
        fill();
    } catch (const ArchiveError&) {
        Messages::plain(parent, archiveAccessMessage());
    }
}

template <typename Window> void openWindow(QWidget* reportCard) {
    // The QPointer reads null if the window is destroyed while it runs, so the delete below does
    // nothing in that case.
    QPointer<Window> window = new Window(reportCard);
    runModal(window);
    delete window.data();
}

} // namespace

QString reportArchiveOf(QWidget* reportCard) {
    // The path is empty when there is no card, or when no QLabel named lblFile is found on it.
    const auto* l =
        reportCard ? qobject_cast<QLabel*>(controlOf(reportCard, QStringLiteral("lblFile"))) : nullptr;
    return l ? trimmed(l->text()) : QString();
}

// A whole report into the report card: every field into its control by the
// card's mapping, and the position.
static void showReport(QWidget* reportCard, const ListWindow::Found& found) {
    // An owner that is not a TfrmRapporti shows nothing.
    auto* card = qobject_cast<TfrmRapporti*>(reportCard);
    if (!card) return;
    TSchedaRapporto report;
    report.setBytes(found.record);
    card->showRecord(report, found.position);
}

// ---- Model import ----

TfrmImportaParametri::TfrmImportaParametri(QWidget* owner)
    : ListWindow(owner, QStringLiteral("frmImportaParametri"),
                 QStringLiteral(" Importa dati da modello di analisi"),
                 QStringLiteral("Riepilogo modelli di analisi"), TSchedaModello::Size, modelLineBytes) {
    // m_path must be set before FormCreate, because the scan reads the archive at m_path.
    setContent(buildListPanel(this, false));
    setListTabOrder({txtTrova, lstRecords, btnStampa, btnTrova, btnChiudi});
    m_path = app().path(kModelliFile);
    FormCreate();
}

void TfrmImportaParametri::FormCreate() {
    resetQuickFind();
    ArchiveIndex::IndexScan scan(m_path, TSchedaModello::Size);
    // Models whose Analisi field is blank are left out of the list.
    scan.add(FieldFilter::notBlank(*TSchedaModello::layoutDef().find(u"Analisi")));
    // The lambda holds `scan` by reference, which works because fillOrSay runs it before this
    // method returns.
    fillOrSay(owner(), [&] { fill(scan); });
    txtTrova->setFocus(Qt::OtherFocusReason);
}

QList<std::pair<QString, QString>> TfrmImportaParametri::importedFields() {
    QList<std::pair<QString, QString>> out;
    for (const FieldDef& f : kModelloFields) {
        const QString name = f.name();
        // Fields whose prefix is File or Desc are never imported; every other model field goes to
        // the control named "txt" plus the field name.
        if (f.prefix == "File" || f.prefix == "Desc") continue;
        out.append({QStringLiteral("txt") + name, name});
    }
    return out;
}

// Every imported box takes the model's value, blank ones included.
void TfrmImportaParametri::take(const Found& found) {
    TSchedaModello model;
    model.setBytes(found.record);
    // A control that cannot be found on the owner is skipped, and the other fields are still
    // copied.
    for (const auto& [control, field] : importedFields())
        if (auto* box = ownerControl<QLineEdit>(control)) box->setText(model.text(field));
}

// ---- Undelivered reports ----

TfrmNonConsegnati::TfrmNonConsegnati(QWidget* owner)
    : ListWindow(owner, QStringLiteral("frmNonConsegnati"),
                 QStringLiteral(" Riepilogo rapporti di prova non consegnati ai committenti"),
                 QStringLiteral("Riepilogo rapporti di prova non consegnati ai committenti"),
                 TSchedaRapporto::Size, reportLineBytes) {
    setContent(buildListPanel(this, false));
    setListTabOrder({txtTrova, lstRecords, btnStampa, btnTrova, btnChiudi});
    // The list shows the reports of whatever archive the owner's lblFile names; it is empty if the
    // owner is not a report card.
    m_path = reportArchiveOf(owner);
    FormCreate();
}

void TfrmNonConsegnati::FormCreate() {
    resetQuickFind();
    ArchiveIndex::IndexScan scan(m_path, TSchedaRapporto::Size);
    // Only records whose Consegnato field equals kNo are listed.
    scan.add(FieldFilter::equals(*TSchedaRapporto::layoutDef().find(u"Consegnato"), kNo));
    fillOrSay(owner(), [&] { fill(scan); });
    txtTrova->setFocus(Qt::OtherFocusReason);
}

void TfrmNonConsegnati::take(const Found& found) {
    showReport(owner(), found);
}

// ---- Reports with results out of limit ----

TfrmFuoriLimite::TfrmFuoriLimite(QWidget* owner)
    : ListWindow(owner, QStringLiteral("frmFuoriLimite"),
                 QStringLiteral(" Rapporti con risultati fuori limite"),
                 QStringLiteral("Riepilogo rapporti con risultati fuori limite"), TSchedaRapporto::Size,
                 nonConformingLineBytes) {
    setContent(buildListPanel(this, false));
    setListTabOrder({txtTrova, lstRecords, btnStampa, btnTrova, btnChiudi});
    m_path = reportArchiveOf(owner);
    FormCreate();
}

void TfrmFuoriLimite::FormCreate() {
    resetQuickFind();
    ArchiveIndex::IndexScan scan(m_path, TSchedaRapporto::Size);
    // A record is kept when outOfLimitLines counts at least one line out of its limit.
    scan.require([](const char* record) { return outOfLimitLines(record).count > 0; });
    fillOrSay(owner(), [&] { fill(scan); });
    // The report line ends with the sample, which may be long.
    widenToLongestLine();
    // Focus goes to the quick-find box once the list is filled.
    txtTrova->setFocus(Qt::OtherFocusReason);
}

void TfrmFuoriLimite::take(const Found& found) {
    showReport(owner(), found);
}

// ---- Report search ----

TfrmTrovaRapporti::TfrmTrovaRapporti(QWidget* owner)
    : SearchWindow(owner, QStringLiteral("frmTrovaRapporti"),
                   QStringLiteral(" Trova rapporti di prova in archivio"),
                   QStringLiteral("Riepilogo rapporti di prova"), TSchedaRapporto::layoutDef(),
                   reportLineBytes, kReportSearch, 2) {
    // Members are matched to filterBoxes() by position, so this order must stay the same as the
    // rows of kReportSearch.
    QLineEdit** members[] = {&txtNumRap,  &txtData,      &txtAnalisi, &txtCampione,    &txtCliente,
                             &txtCodFisc, &txtLuogoPrel, &txtCura,    &txtContenitore, &txtOsservazioni};
    for (size_t i = 0; i < std::size(members); ++i)
        *members[i] = filterBoxes()[i];
    // Unlike the list windows, this constructor fills nothing; it only records the archive to
    // search.
    m_path = reportArchiveOf(owner);
}

void TfrmTrovaRapporti::take(const Found& found) {
    // In any other mode a pick does nothing. openReportSearch writes "rapporti" into lblMemory
    // before the window runs.
    if (mode() == QStringLiteral("rapporti")) showReport(owner(), found);
}

void openModelImport(QWidget* reportCard) {
    openWindow<TfrmImportaParametri>(reportCard);
}

void openUndeliveredList(QWidget* reportCard) {
    openWindow<TfrmNonConsegnati>(reportCard);
}

void openOutOfLimitList(QWidget* reportCard) {
    openWindow<TfrmFuoriLimite>(reportCard);
}

void openReportSearch(QWidget* reportCard) {
    QPointer<TfrmTrovaRapporti> window = new TfrmTrovaRapporti(reportCard);
    // The mode text is set before the modal run, so the first pick already sees it.
    window->lblMemory->setText(QStringLiteral("rapporti"));
    runModal(window);
    delete window.data();
}

} // namespace campionix
