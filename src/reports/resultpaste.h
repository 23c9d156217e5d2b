#pragma once

#include "core/resultimport.h"

#include <QObject>

#include <vector>

class QLineEdit;

namespace campionix {

class TfrmRapporti;

// The report card's lines as the placement of results sees them.
ResultImport::Card cardOf(const TfrmRapporti* card);

// Puts the placed values into the card's result boxes as typing does: each box
// gets the value as written, marked as changed by the user, and its typing aids
// (the characters the archive cannot hold) and the limits' judgement run as on
// any edit. The status line then says what came in and that the card is not
// saved yet. Nothing is stored. Returns how many values were placed.
int placeResults(TfrmRapporti* card, const std::vector<ResultImport::Placement>& placements);

// The sentence of the status line after values came in: the summary, the first character replaced
// as typing would say it, and that the card is not saved yet.
QString placedSentence(const std::vector<ResultImport::Placement>& placements);

// A block copied from a spreadsheet and pasted into a result box of the card
// (Ctrl+V, Shift+Ins, the box's own menu): its values go into the result
// boxes, down the column or by parameter name (ResultImport::placeBlock). When
// something does not fit, the user is told what before anything changes and
// may give up; a single value pastes as it always does.
class ResultPaste : public QObject {
    Q_OBJECT
  public:
    explicit ResultPaste(TfrmRapporti* card);

    // The clipboard pasted into the result box of `line` (1-30).
    void paste(int line);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int lineOf(QObject* box) const;
    TfrmRapporti* m_card;
};

} // namespace campionix
