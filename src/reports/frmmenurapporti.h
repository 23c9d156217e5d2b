#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace campionix {

class PictureButton;
class TfrmRapporti;

// The annual archive chooser: names the year whose archive the report card opens.
class TfrmMenuRapporti : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmMenuRapporti(QWidget* parent = nullptr);

    // The report card it opens (created after the chooser at start-up).
    void setReportWindow(TfrmRapporti* window) { m_report = window; }

    void FormShow();
    void FormClose();
    void btnApriPreventiviClick();
    void imgGuidaClick();

    QLabel* intAnnoPreventivi;
    QLabel* titAnnoPreventivi;
    QLineEdit* txtAnnoPreventivi;
    QPushButton* btnApriPreventivi;
    QLabel* lblInfo;
    PictureButton* imgGuida;
    PictureButton* imgEsci;
    QLabel* lblMemory;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    TfrmRapporti* m_report = nullptr;
};

} // namespace campionix
