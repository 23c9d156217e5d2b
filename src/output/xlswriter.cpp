/*
 * Streams an HTML table that spreadsheet programs open as a worksheet. Bytes gather in one
 * QByteArray and go to a QIODevice in chunks. The constructor writes the head, the worksheet name
 * and the bold header row; callers then write each row with beginRow, one cell per column and
 * endRow, and end with finish. Every text goes through writeCellText, so room() always reserves
 * five bytes per input byte, the length of "&amp;". After a failed write m_ok stays false, and
 * later buffers are dropped unwritten.
 */
#include "output/xlswriter.h"

#include "storage/codepage.h"
#include "storage/durablefile.h"

#include <QIODevice>

#include <cstring>

namespace campionix {

namespace {

// endRow flushes once this many bytes wait; the buffer is twice this size, so a row begun below
// the threshold normally fits without a flush in the middle of the row.
constexpr qsizetype kFlushSize = 1 << 20;

// The head stops inside the name tag so the constructor can put the escaped worksheet name between
// kHead and kAfterName; its declared charset matches the toCp1252 conversion used for all text.
constexpr QByteArrayView kHead =
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns=\"http://www.w3.org/TR/REC-html40\">"
    "<head>"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
    "<!--[if gte mso 9]><xml>"
    "<x:ExcelWorkbook>"
    "<x:ExcelWorksheets>"
    "<x:ExcelWorksheet>"
    "<x:Name>";
constexpr QByteArrayView kAfterName = "</x:Name>"
                                      "<x:WorksheetOptions>"
                                      "<x:Selected/>"
                                      "<x:Panes>"
                                      "<x:Pane>"
                                      "<x:Number>1</x:Number>"
                                      "<x:ActiveRow>3</x:ActiveRow>"
                                      "</x:Pane>"
                                      "</x:Panes>"
                                      "<x:ProtectContents>False</x:ProtectContents>"
                                      "<x:ProtectObjects>False</x:ProtectObjects>"
                                      "<x:ProtectScenarios>False</x:ProtectScenarios>"
                                      "</x:WorksheetOptions>"
                                      "</x:ExcelWorksheet>"
                                      "</x:ExcelWorksheets>"
                                      "</x:ExcelWorkbook>"
                                      "</xml><![endif]-->"
                                      "</head>"
                                      "<body>"
                                      "<table x:str>";
// Ends right after "width=" because the constructor appends each column's width and the closing
// ">" itself.
constexpr QByteArrayView kHeaderCell = "<td style=\"text-align: left; font-weight: bold;\" width=";
constexpr QByteArrayView kDataCell = "<td style=\"text-align: left;\">";
constexpr QByteArrayView kCellEnd = "</td>";
constexpr QByteArrayView kRowStart = "<tr>";
constexpr QByteArrayView kRowEnd = "</tr>";
constexpr QByteArrayView kTail = "</table></body></html>";

// Writes the cell content at `p` (room for 5 bytes per input byte) and returns the end.
char* writeCellText(char* p, QByteArrayView bytes) {
    // Read as unsigned so Windows-1252 letters above 127 compare as high values and take the fast
    // path instead of being blanked as negatives.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = b + bytes.size();
    // Leading and trailing bytes of code 32 or less are dropped here, so a cell of only blanks
    // writes no content at all.
    while (b < end && *b <= 32)
        ++b;
    while (end > b && end[-1] <= 32)
        --end;
    for (; b < end; ++b) {
        const unsigned char c = *b;
        // Only '&' (38), '<' (60), '>' (62), DEL and bytes below 63 such as digits reach the
        // switch; for example "A&B" becomes "A&amp;B".
        if (c > '>' && c != 127) { // the common case: nothing to clean or escape
            *p++ = static_cast<char>(c);
            continue;
        }
        switch (c) {
        case '&':
            std::memcpy(p, "&amp;", 5);
            p += 5;
            break;
        case '<':
            std::memcpy(p, "&lt;", 4);
            p += 4;
            break;
        case '>':
            std::memcpy(p, "&gt;", 4);
            p += 4;
            break;
        default:
            *p++ = c < 32 || c == 127 ? ' ' : static_cast<char>(c);
            break;
        }
    }
    return p;
}

} // namespace

XlsWriter::XlsWriter(QIODevice& out, QStringView worksheet, std::span<const XlsColumn> columns)
    : m_out(out), m_buffer(kFlushSize * 2, Qt::Uninitialized) {
    put(kHead);
    putText(toCp1252(worksheet));
    put(kAfterName);
    put(kRowStart);
    for (const XlsColumn& c : columns) {
        put(kHeaderCell);
        put(QByteArray::number(c.width));
        put(">");
        putText(toCp1252(c.title));
        put(kCellEnd);
    }
    put(kRowEnd);
}

// After a flush m_used is 0, so the pointer is the buffer start; a single request larger than the
// whole buffer, such as a 500,000-byte cell reserving 2,500,000 bytes, grows the buffer.
char* XlsWriter::room(qsizetype bytes) {
    if (m_used + bytes > m_buffer.size()) {
        flush();
        if (bytes > m_buffer.size()) m_buffer.resize(bytes);
    }
    return m_buffer.data() + m_used;
}

void XlsWriter::put(QByteArrayView bytes) {
    char* p = room(bytes.size());
    std::memcpy(p, bytes.data(), static_cast<size_t>(bytes.size()));
    m_used += bytes.size();
}

void XlsWriter::putText(QByteArrayView bytes) {
    // The worst case is reserved, then m_used follows the real end pointer, so unused reserve is
    // simply not counted.
    char* p = room(bytes.size() * 5);
    m_used = writeCellText(p, bytes) - m_buffer.constData();
}

void XlsWriter::beginRow() {
    put(kRowStart);
}

void XlsWriter::cell(QByteArrayView cp1252) {
    // One reservation covers both tags and the worst-case text, so the three pieces are written
    // without checking room again.
    char* p = room(kDataCell.size() + cp1252.size() * 5 + kCellEnd.size());
    std::memcpy(p, kDataCell.data(), kDataCell.size());
    p = writeCellText(p + kDataCell.size(), cp1252);
    std::memcpy(p, kCellEnd.data(), kCellEnd.size());
    m_used = p + kCellEnd.size() - m_buffer.constData();
}

void XlsWriter::cell(QStringView text) {
    cell(QByteArrayView(toCp1252(text)));
}

void XlsWriter::endRow() {
    put(kRowEnd);
    // Flushing only between rows keeps each write to the device about 1 MiB or more.
    if (m_used >= kFlushSize) flush();
}

bool XlsWriter::finish() {
    put(kTail);
    flush();
    return m_ok;
}

void XlsWriter::flush() {
    if (m_used == 0) return;
    // Once a write falls short, later buffers are discarded rather than written, and finish
    // returns false.
    if (m_ok && m_out.write(m_buffer.constData(), m_used) != m_used) m_ok = false;
    m_used = 0;
}

QByteArray XlsWriter::cellText(QByteArrayView cp1252) {
    QByteArray out;
    appendCellText(out, cp1252);
    return out;
}

QByteArray XlsWriter::cellText(QStringView text) {
    return cellText(QByteArrayView(toCp1252(text)));
}

void appendCellText(QByteArray& out, QByteArrayView bytes) {
    const qsizetype before = out.size();
    // Grows by the worst case, then shrinks to the real end: "a<b" reserves 15 bytes, writes
    // "a&lt;b" and keeps 6.
    out.resize(before + bytes.size() * 5);
    out.resize(writeCellText(out.data() + before, bytes) - out.constData());
}

bool saveXls(const QString& path, QStringView worksheet, std::span<const XlsColumn> columns, qint64 rows,
             const std::function<QByteArrayView(qint64 row, int column)>& cell) {
    // Streamed into a temporary file that replaces the old export only once it is whole and synced.
    return replaceFileDurably(path, [&](FileSink& sink) {
        SinkDevice device(sink);
        XlsWriter writer(device, worksheet, columns);
        const int n = static_cast<int>(columns.size());
        // Stops producing rows as soon as a write has failed; finish still runs and reports the
        // failure.
        for (qint64 r = 0; r < rows && writer.ok(); ++r) {
            writer.beginRow();
            for (int c = 0; c < n; ++c)
                writer.cell(cell(r, c));
            writer.endRow();
        }
        return writer.finish();
    });
}

} // namespace campionix
