#pragma once

#include "output/listwindow.h"
#include "output/searchwindow.h"

namespace campionix {

class Record;

// Model import: the models of Parametri_Chimici.pro by their model line; a pick
// copies the analysis, the sample and the thirty lines' parameter, method,
// unit and limit into the report card. Results and attachments stay.
class TfrmImportaParametri : public ListWindow {
    Q_OBJECT
  public:
    explicit TfrmImportaParametri(QWidget* owner);
    void FormCreate();

    // The report card controls an import writes, with the model fields they take.
    static QList<std::pair<QString, QString>> importedFields();

  protected:
    void take(const Found& found) override;
};

// The reports of the open year not yet delivered (Consegnato "No"); a pick
// opens the report in the report card with its position.
class TfrmNonConsegnati : public ListWindow {
    Q_OBJECT
  public:
    explicit TfrmNonConsegnati(QWidget* owner);
    void FormCreate();

  protected:
    void take(const Found& found) override;
};

// The reports of the open year with at least one result out of its limit,
// each by its report line and how many lines are out; a pick opens the report
// in the report card with its position.
class TfrmFuoriLimite : public ListWindow {
    Q_OBJECT
  public:
    explicit TfrmFuoriLimite(QWidget* owner);
    void FormCreate();

  protected:
    void take(const Found& found) override;
};

// Report search: ten filters used together over the open year's archive; a
// pick opens the report in the report card (mode "rapporti").
class TfrmTrovaRapporti : public SearchWindow {
    Q_OBJECT
  public:
    explicit TfrmTrovaRapporti(QWidget* owner);

    QLineEdit* txtNumRap;
    QLineEdit* txtData;
    QLineEdit* txtAnalisi;
    QLineEdit* txtCampione;
    QLineEdit* txtCliente;
    QLineEdit* txtCodFisc;
    QLineEdit* txtLuogoPrel;
    QLineEdit* txtCura;
    QLineEdit* txtContenitore;
    QLineEdit* txtOsservazioni;

  protected:
    void take(const Found& found) override;
};

// The open year's archive of the report card: its hidden lblFile, trimmed.
QString reportArchiveOf(QWidget* reportCard);

// Opens each window as the report card's commands do.
void openModelImport(QWidget* reportCard);
void openUndeliveredList(QWidget* reportCard);
void openOutOfLimitList(QWidget* reportCard);
void openReportSearch(QWidget* reportCard);

} // namespace campionix
