#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <span>

class QIODevice;

namespace campionix {

// One exported column: its title in the header row and its width.
struct XlsColumn {
    QString title;
    int width;
};

// The spreadsheet file the archives are exported to: one line of HTML with the
// Office namespaces and a workbook description, in Windows-1252, that
// spreadsheet programs open as a worksheet.
//
// Cell texts lose their leading and trailing characters of code 32 or less;
// control characters inside become blanks (a damaged record cannot break the
// row); "&", "<" and ">" are written as entities, so a client named
// "Rossi & Figli <Srl>" reaches the sheet whole. Quotes stay as they are.
class XlsWriter {
  public:
    // Writes everything up to the header row included.
    XlsWriter(QIODevice& out, QStringView worksheet, std::span<const XlsColumn> columns);

    // One data row: beginRow(), one cell() per column in the header's order, endRow().
    void beginRow();
    void cell(QByteArrayView cp1252);
    void cell(QStringView text);
    void endRow();

    // Writes the closing pieces and flushes; false when any write failed.
    bool finish();
    bool ok() const { return m_ok; }

    // The bytes of one cell's content as written (trimmed, cleaned, escaped).
    static QByteArray cellText(QByteArrayView cp1252);
    static QByteArray cellText(QStringView text);

  private:
    void flush();
    // Room for `bytes` more bytes at the end of the buffer, flushing it first when full.
    char* room(qsizetype bytes);
    void put(QByteArrayView bytes);
    void putText(QByteArrayView bytes);

    QIODevice& m_out;
    QByteArray m_buffer; // fixed size; m_used bytes of it are waiting to be written
    qsizetype m_used = 0;
    bool m_ok = true;
};

// Appends one cell's content as written: trimmed of bytes <= 32, control bytes inside as blanks,
// "&", "<", ">" as entities.
void appendCellText(QByteArray& out, QByteArrayView cp1252);

// Writes a whole export to `path`, replacing any file of that name only once it
// is complete: a failure leaves the old file as it was and nothing else behind.
// `cell(row, column)` gives the Windows-1252 bytes of an exported cell.
bool saveXls(const QString& path, QStringView worksheet, std::span<const XlsColumn> columns, qint64 rows,
             const std::function<QByteArrayView(qint64 row, int column)>& cell);

} // namespace campionix
