#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace campionix {

class Picture;

// The numbering window: the start number of the reports and the year suffix,
// read from and written to the settings file when lblMemory is "rapporti".
class TfrmNumerazione : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmNumerazione(QWidget* owner);

    void FormShow();
    void btnApplicaClick();
    // Leaving the start box: a whole number, "1" for anything else.
    void txtInizioExit();

    Picture* imgLogo;
    QGroupBox* grpNumerazione;
    QLineEdit* txtInizio;
    QWidget* effInizio;
    QCheckBox* chkTipo;
    QPushButton* btnAnnulla;
    QPushButton* btnApplica;
    QLabel* lblMemory;

  private:
    bool editsReports() const;
};

} // namespace campionix
