#pragma once

#include "output/printwindow.h"

namespace campionix {

class TfrmParametri;

// The page template of the model printout: "MODELLO DI ANALISI", thirty parameter lines.
std::unique_ptr<PageReport> modelTemplate();
// Fills it from the model card on screen, `when` on the print date line.
void fillModelTemplate(PageReport& report, const TfrmParametri& card, const QDateTime& when);

// Prints the model card on screen after the print dialog.
class TfrmStampaPar : public PrintWindow {
    Q_OBJECT
  public:
    explicit TfrmStampaPar(TfrmParametri* owner);

  protected:
    void fill(PageReport& report) override;

  private:
    TfrmParametri* m_card;
};

// Shows the model card on screen in the print preview.
class TfrmAnteprimaPar : public PrintWindow {
    Q_OBJECT
  public:
    explicit TfrmAnteprimaPar(TfrmParametri* owner);

  protected:
    void fill(PageReport& report) override;

  private:
    TfrmParametri* m_card;
};

} // namespace campionix
