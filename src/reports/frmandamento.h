#pragma once

#include "core/trend.h"

#include <QAbstractTableModel>
#include <QDialog>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace campionix {

class PageReport;
class TfrmRapporti;

// The points of a trend as table rows: Data, Rapporto n., Risultato, U.M., Limite, Esito.
class TrendTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void setPoints(std::vector<TrendPoint> points);
    const std::vector<TrendPoint>& points() const { return m_points; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The words of the Esito column.
    static QString verdictText(const Limits::Judgement& j);
    // A row as the cells show it.
    QStringList rowTexts(int row) const;

  private:
    std::vector<TrendPoint> m_points;
};

// A parameter's trend for a client across every yearly archive of the program
// folder: a table of the results and a chart of the numeric ones with their
// limits; a double click opens the report in the report card, on its year.
class TfrmAndamento : public QDialog {
    Q_OBJECT
  public:
    // `owner` is the report card: the client and the parameter of the line
    // with the focus are proposed.
    explicit TfrmAndamento(TfrmRapporti* owner);
    ~TfrmAndamento() override;

    QLineEdit* txtCliente;
    QComboBox* cboParametro;
    QPushButton* btnMostra;
    QLabel* lblAvviso;
    QChartView* chtAndamento;
    QTableView* grdAndamento;
    QLabel* lblRigo03;
    QPushButton* btnSalvaImmagine;
    QPushButton* btnStampa;
    QPushButton* btnChiudi;

    const TrendTableModel& table() const { return *m_model; }
    // What the chart draws now (empty when nothing is drawn).
    int plottedPoints() const { return m_plotted; }

    void btnMostraClick();
    void btnSalvaImmagineClick();
    void btnStampaClick();
    void grdAndamentoDblClick(int row);
    // Fills the parameter list with those found for the client.
    void fillParameters();

    static QString noResultMessage();
    // The chart laid out at `layout` and drawn `scale` times as large.
    QImage chartPicture(const QSize& layout, double scale) const;
    // The printed page: title, chart, table.
    PageReport printout() const;

  private:
    void build();
    void draw();

    TfrmRapporti* m_owner;
    TrendTableModel* m_model;
    QChart* m_chart;
    QString m_shownClient;
    QString m_shownParameter;
    int m_plotted = 0;
};

void openTrend(TfrmRapporti* reportCard);

} // namespace campionix
