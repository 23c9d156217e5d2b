/*
 * Serves the export grid to Qt views from one packed ExportGridCells block. load swaps in a new
 * row count and a new cell block inside a model reset. data decodes a stored cell from
 * Windows-1252 each time a view asks for it. Column 0 is worked out from the row number and is
 * never stored. Rows at or past filledRows read as empty, so the grid can show more rows than it
 * has cells.
 */
#include "output/exportgrid.h"

#include "storage/codepage.h"

#include <limits>

namespace campionix {

ExportGridModel::ExportGridModel(const QStringList& headers, qint64 rows, QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers), m_rows(rows),
      m_cells(static_cast<int>(headers.size()) - 1) {}

void ExportGridModel::load(qint64 rows, ExportGridCells cells) {
    // The reset pair makes attached views drop their indexes and cached counts before the row
    // count and the cells change underneath them.
    beginResetModel();
    m_rows = rows;
    m_cells = std::move(cells);
    endResetModel();
}

QByteArrayView ExportGridModel::cellBytes(qint64 row, int column) const {
    // An empty view covers both column 0 and rows past the filled ones. An empty archive gives
    // m_rows 10 and filledRows 0, so every cell is empty.
    if (column < 1 || row >= m_cells.filledRows()) return {};
    return m_cells.cell(row, column - 1);
}

int ExportGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Qt counts rows as int, so a larger qint64 count is clamped to INT_MAX.
    return static_cast<int>(std::min<qint64>(m_rows, std::numeric_limits<int>::max()));
}

int ExportGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant ExportGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const qint64 row = index.row();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // Only filled rows get a number, counted from 1. The rows padding an empty grid stay
        // blank.
        if (index.column() == 0) return row < m_cells.filledRows() ? QString::number(row + 1) : QString();
        return fromCp1252(cellBytes(row, index.column()));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment(index.column() == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant ExportGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers[section];
    // Other roles, and the vertical header, go to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ExportGridModel::flags(const QModelIndex& index) const {
    // The grid shows the archive; what it exports is what the archive holds.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace campionix
