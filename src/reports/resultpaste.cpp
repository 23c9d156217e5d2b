#include "reports/resultpaste.h"

#include "reports/frmrapporti.h"
#include "reports/reportfields.h"
#include "ui/aids.h"
#include "ui/messages.h"
#include "ui/services.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace campionix {

namespace {

// The Paste of a line edit's own menu: named "edit-paste" in later toolkits; before, told by its text
// (its key after a tab, or the toolkit's own word for it).
bool isPasteAction(const QAction* a) {
    if (a->objectName() == QStringLiteral("edit-paste")) return true;
    const QString text = a->text();
    return text.endsWith(u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText)) ||
           text.startsWith(QCoreApplication::translate("QLineEdit", "&Paste"));
}

} // namespace

ResultImport::Card cardOf(const TfrmRapporti* card) {
    ResultImport::Card c;
    c.lines.resize(kReportLines);
    for (int line = 1; line <= kReportLines; ++line)
        c.lines[static_cast<size_t>(line - 1)] = {card->txtParametro(line)->text(), card->txtUM(line)->text(),
                                                  card->txtRisultato(line)->text()};
    c.number = card->txtNumRap->text();
    c.sample = card->txtCampione->text();
    c.capacity = reportCapacity("Risultato", 1);
    return c;
}

QString placedSentence(const std::vector<ResultImport::Placement>& placements) {
    QString said = ResultImport::summary(placements);
    // The first character replaced, in the words typing uses.
    for (const ResultImport::Placement& p : placements) {
        if (p.outcome != ResultImport::Outcome::Placed) continue;
        const Aids::StorableText s = Aids::storable(p.written, Aids::Storable::Comparisons);
        if (s.lost.isEmpty()) continue;
        said += u' ' + Aids::storableSentence(s.lost, s.substitute);
        break;
    }
    return said + QStringLiteral(" La scheda è cambiata: i risultati saranno archiviati con Salva.");
}

int placeResults(TfrmRapporti* card, const std::vector<ResultImport::Placement>& placements) {
    int placed = 0;
    for (const ResultImport::Placement& p : placements) {
        if (p.outcome != ResultImport::Outcome::Placed) continue;
        QLineEdit* box = card->txtRisultato(p.line);
        // As written, so the box's own aids make of it what they make of a typed text; a text the box
        // could not take whole goes in as it will be stored.
        box->setText(p.written.size() > box->maxLength() ? p.value : p.written);
        emit box->textEdited(box->text());
        // Changed by the user, as a typed text is (after the aids, which set the text again).
        box->setModified(true);
        ++placed;
    }
    card->panInfo->setText(placedSentence(placements));
    return placed;
}

ResultPaste::ResultPaste(TfrmRapporti* card) : QObject(card), m_card(card) {
    for (int line = 1; line <= kReportLines; ++line)
        card->txtRisultato(line)->installEventFilter(this);
}

int ResultPaste::lineOf(QObject* box) const {
    for (int line = 1; line <= kReportLines; ++line)
        if (m_card->txtRisultato(line) == box) return line;
    return 0;
}

bool ResultPaste::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
        if (!ResultImport::isBlock(QGuiApplication::clipboard()->text())) return false;
        const int line = lineOf(watched);
        guarded(m_card, [this, line] { paste(line); });
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        // The box's own menu, its Paste going through the block's placement.
        auto* box = qobject_cast<QLineEdit*>(watched);
        QMenu* menu = box->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const int line = lineOf(watched);
        for (QAction* a : menu->actions()) {
            if (!isPasteAction(a)) continue;
            disconnect(a, &QAction::triggered, box, nullptr);
            connect(a, &QAction::triggered, this,
                    [this, line] { guarded(m_card, [this, line] { paste(line); }); });
        }
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return false;
}

void ResultPaste::paste(int line) {
    QLineEdit* box = m_card->txtRisultato(line);
    const QString text = QGuiApplication::clipboard()->text();
    if (!ResultImport::isBlock(text)) {
        box->paste();
        return;
    }
    const std::vector<ResultImport::Placement> placements =
        ResultImport::placeBlock(text, line, cardOf(m_card));
    const QString said = ResultImport::summary(placements);
    if (ResultImport::placedCount(placements) == 0) {
        Messages::warning(
            m_card,
            QStringLiteral("Attenzione: i valori incollati non trovano posto nella scheda.\r\n\r\n") + said);
        return;
    }
    if (ResultImport::somethingLeftOut(placements) &&
        !Messages::confirm(m_card,
                           QStringLiteral("Attenzione: alcuni valori incollati non trovano posto nella "
                                          "scheda.\r\n\r\n") +
                               said + QStringLiteral("\r\n\r\nSi vuole procedere con l'inserimento?")))
        return;
    placeResults(m_card, placements);
}

} // namespace campionix
