#pragma once

#include "core/resultimport.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace campionix {

class TfrmRapporti;

// The first rows of an instrument's file, as it was read.
class FileRowsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    FileRowsModel(const Delimited::Table& table, QObject* parent);
    // The row of column names (-1: none) and the columns chosen, which the grid marks.
    void setLayout(int headerRow, const ResultImport::Columns& columns);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const Delimited::Table& m_table;
    int m_headerRow = -1;
    ResultImport::Columns m_columns;
};

// What each row taken from the file becomes: Riga, Parametro, Valore, U.M., Riga scheda, Esito.
class PreviewModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void setPlacements(std::vector<ResultImport::Placement> placements);
    const std::vector<ResultImport::Placement>& placements() const { return m_placements; }
    QStringList rowTexts(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<ResultImport::Placement> m_placements;
};

// Results from an instrument's file into the report card: the file's first
// rows, the columns of parameter, result, unit and sample (remembered per
// instrument in the settings file), a preview of where each value goes or why
// it is left out; Importa fills the result boxes (the card is not saved),
// Annulla changes nothing.
class TfrmImportaRisultati : public QDialog {
    Q_OBJECT
  public:
    TfrmImportaRisultati(TfrmRapporti* owner, const QString& fileName, Delimited::Table table);

    QComboBox* cboStrumento;
    QLabel* lblFile;
    QTableView* grdFile;
    QCheckBox* chkIntestazione;
    QComboBox* cboColonnaParametro;
    QComboBox* cboColonnaRisultato;
    QComboBox* cboColonnaUM;
    QComboBox* cboColonnaCampione;
    QTableView* grdAnteprima;
    QLabel* lblRiepilogo;
    QLabel* lblAvviso;
    QPushButton* btnImporta;
    QPushButton* btnAnnulla;

    const PreviewModel& preview() const { return *m_preview; }
    ResultImport::Columns columns() const;

    void btnImportaClick();
    // The columns remembered for the instrument named in cboStrumento, when there are any.
    void cboStrumentoChosen();

    // The file dialog's title and the messages when a file cannot be taken.
    static QString chooserTitle();

  private:
    void build();
    void fillColumnLists();
    void setColumns(const ResultImport::Columns& columns);
    void refresh();
    int headerRow() const;

    TfrmRapporti* m_owner;
    Delimited::Table m_table;
    int m_first = 0;
    std::vector<ResultImport::Mapping> m_mappings;
    FileRowsModel* m_rows;
    PreviewModel* m_preview;
    bool m_filling = false;
};

// cmdImportaRisultati: the file dialog, then the import window on the chosen file.
void openResultImport(TfrmRapporti* reportCard);

} // namespace campionix
