/*
 * Lists the models in the model archive that have a name and, on a pick, shows the chosen model in
 * the owning model card. The constructor builds the list panel and tab order, sets the archive
 * path and runs FormCreate, which scans the archive for records whose Analisi field is not blank.
 * take loads the picked record's bytes into a TSchedaModello for the card. openModelSearch runs
 * the window modally and then deletes it.
 */
#include "models/frmtrovaparametri.h"

#include "core/archiveindex.h"
#include "core/listlines.h"
#include "core/programfolder.h"
#include "models/frmparametri.h"
#include "storage/archivio.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "ui/appcontext.h"
#include "ui/messages.h"
#include "ui/services.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

namespace campionix {

TfrmTrovaParametri::TfrmTrovaParametri(QWidget* owner)
    : ListWindow(owner, QStringLiteral("frmTrovaParametri"),
                 QStringLiteral(" Trova modelli di analisi in archivio"),
                 QStringLiteral("Riepilogo modelli di analisi"), TSchedaModello::Size, modelLineBytes) {
    setContent(buildListPanel(this, false));
    setListTabOrder({txtTrova, lstRecords, btnStampa, btnTrova, btnChiudi});
    // Must be set before FormCreate, which scans this path.
    m_path = app().path(kModelliFile);
    FormCreate();
}

// An archive that cannot be read says so, rather than showing an empty list.
void TfrmTrovaParametri::FormCreate() {
    resetQuickFind();
    ArchiveIndex::IndexScan scan(m_path, TSchedaModello::Size);
    scan.add(FieldFilter::notBlank(*TSchedaModello::layoutDef().find(u"Analisi")));
    try {
        fill(scan);
    } catch (const ArchiveError&) {
        Messages::plain(owner(), archiveAccessMessage());
    }
    txtTrova->setFocus(Qt::OtherFocusReason);
}

void TfrmTrovaParametri::take(const Found& found) {
    // Only a TfrmParametri owner receives the pick; with any other owner the pick does nothing.
    auto* card = qobject_cast<TfrmParametri*>(owner());
    if (!card) return;
    TSchedaModello model;
    model.setBytes(found.record);
    card->MostraModello(model);
    card->lblPosizione->setText(QString::number(found.position));
}

void openModelSearch(QWidget* owner) {
    // The QPointer becomes null if the window is destroyed during the modal run, and deleting a
    // null pointer does nothing.
    QPointer<TfrmTrovaParametri> window = new TfrmTrovaParametri(owner);
    runModal(window);
    delete window.data();
}

} // namespace campionix
