#pragma once

#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace campionix {

// The date picker of the report card: a month calendar on today; Importa
// writes the chosen day into the report field named by the target word in
// lblMemory ("rapporti_dataric" -> txtDataRic of the window that opened it).
class TfrmCalendario : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmCalendario(QWidget* owner);

    // The report field of a target word, empty for an unknown word.
    static QString fieldOf(const QString& targetWord);

    void btnImportaDataClick();

    QLabel* lblCampo001;
    QCalendarWidget* calAppuntamenti;
    QPushButton* btnImportaData;
    QPushButton* btnAnnulla;
    QLabel* lblMemory;
};

} // namespace campionix
