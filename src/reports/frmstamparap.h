#pragma once

#include "output/pageengine.h"
#include "output/printwindow.h"

#include <functional>
#include <vector>

class QLabel;
class QShowEvent;

namespace campionix {

class Record;
class TfrmRapporti;

// The page template of the test report: header with the logo and the laboratory, client and
// sample, thirty result lines, remarks, disclaimer and signature.
// `extra` objects are laid over it (the report PDF's bottom margin).
std::unique_ptr<PageReport> reportTemplate(std::vector<PageObject> extra = {});
// Fills it from the report card on screen, with `logo` in the logo box.
void fillReportTemplate(PageReport& report, const TfrmRapporti& card, const QImage& logo);
// The same page from a stored card.
void fillReportTemplate(PageReport& report, const Record& card, const QImage& logo);
// The same page from any source of the card's texts, by record field name ("NumRap", "Parametro07").
void fillReportTemplate(PageReport& report, const QImage& logo,
                        const std::function<QString(const QString&)>& value);

// The twins of the report card's print and preview buttons.
class ReportPrintWindow : public PrintWindow {
    Q_OBJECT
  public:
    QLabel* imgLogo; // the laboratory logo, read from Logo.bmp when the window is shown
    QLabel* imgTemp; // the built-in picture used when Logo.bmp cannot be read

    // Reads Logo.bmp anew (or takes the built-in picture).
    void FormShow();
    QImage logo() const { return m_logo; }

  protected:
    ReportPrintWindow(Mode mode, const QString& objectName, const QString& caption, const QColor& top,
                      TfrmRapporti* owner);
    void showEvent(QShowEvent* e) override;
    void fill(PageReport& report) override;

  private:
    TfrmRapporti* m_card;
    QImage m_logo;
};

class TfrmStampaRap : public ReportPrintWindow {
    Q_OBJECT
  public:
    explicit TfrmStampaRap(TfrmRapporti* owner);
};

class TfrmAnteprimaRap : public ReportPrintWindow {
    Q_OBJECT
  public:
    explicit TfrmAnteprimaRap(TfrmRapporti* owner);
};

} // namespace campionix
