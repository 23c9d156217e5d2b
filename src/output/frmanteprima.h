#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;

namespace campionix {

class PageReport;

// The print preview: the prepared pages, not editable, opened maximised at 100 %, with print, zoom,
// full screen and close; with page navigation also the page thumbnails, first/previous/next/last
// and the page label.
class TfrmAnteprima : public QDialog {
    Q_OBJECT
  public:
    TfrmAnteprima(PageReport& report, bool pageNavigation, QWidget* parent = nullptr);
    ~TfrmAnteprima() override;

    QToolBar* barAnteprima;
    QPrintPreviewWidget* prvPagine;
    QComboBox* cboZoom;
    QAction* actStampa;
    QAction* actSchermoIntero;
    QAction* actChiudi;
    // Page navigation (null without it).
    QListWidget* lstMiniature = nullptr;
    QLabel* lblPagina = nullptr;
    QAction* actPrima = nullptr;
    QAction* actPrecedente = nullptr;
    QAction* actSuccessiva = nullptr;
    QAction* actUltima = nullptr;

    void actStampaClick();
    void actSchermoInteroClick();
    void goToPage(int page);
    int currentPage() const;
    int pageCount() const;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void paintPages(QPrinter* printer);
    void zoomChosen(int index);
    void pageShown();

    PageReport& m_report;
    QPrinter* m_printer;
};

} // namespace campionix
