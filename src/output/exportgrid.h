#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <vector>

namespace campionix {

// The cells of an export grid, kept as the archive's Windows-1252 bytes in one
// block: 100,000 cards of 25 columns cost a few tens of megabytes, not millions
// of strings. Column 0 (the position) is not stored.
class ExportGridCells {
  public:
    explicit ExportGridCells(int storedColumns = 0) : m_columns(storedColumns) {}

    int storedColumns() const { return m_columns; }
    // Rows whose cells are all present.
    qint64 filledRows() const { return m_columns ? static_cast<qint64>(m_ends.size()) / m_columns : 0; }
    void reserve(qint64 rows, qsizetype bytes) {
        m_ends.reserve(static_cast<size_t>(rows * m_columns));
        m_text.reserve(bytes);
    }

    // Building a cell: append its bytes, then end it.
    void append(QByteArrayView bytes) { m_text.append(bytes); }
    void append(char c) { m_text.append(c); }
    void endCell() { m_ends.push_back(m_text.size()); }

    // Stored column c (0-based, grid column c + 1) of a filled row.
    QByteArrayView cell(qint64 row, int column) const {
        const size_t i = static_cast<size_t>(row * m_columns + column);
        const qsizetype begin = i == 0 ? 0 : m_ends[i - 1];
        return QByteArrayView(m_text).sliced(begin, m_ends[i] - begin);
    }

  private:
    int m_columns;
    QByteArray m_text;
    std::vector<qsizetype> m_ends;
};

// A read-only grid of archive cards for the export windows: column 0 numbers the
// filled rows 1, 2, 3 ...; rows past the filled ones are empty.
class ExportGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    ExportGridModel(const QStringList& headers, qint64 rows, QObject* parent = nullptr);

    // The grid gets `rows` rows and the cells filled so far.
    void load(qint64 rows, ExportGridCells cells);
    const ExportGridCells& cells() const { return m_cells; }
    qint64 rows() const { return m_rows; }
    // Grid column `column` >= 1 of a row, as Windows-1252 bytes; empty for an empty row.
    QByteArrayView cellBytes(qint64 row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    QStringList m_headers;
    qint64 m_rows;
    ExportGridCells m_cells;
};

} // namespace campionix
