#include "output/xlswriter.h"

#include "storage/codepage.h"

#include <QIODevice>
#include <QSaveFile>

namespace campionix {

namespace {

constexpr qsizetype kFlushSize = 1 << 20;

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
constexpr QByteArrayView kHeaderCell = "<td style=\"text-align: left; font-weight: bold;\" width=";
constexpr QByteArrayView kDataCell = "<td style=\"text-align: left;\">";
constexpr QByteArrayView kCellEnd = "</td>";
constexpr QByteArrayView kRowStart = "<tr>";
constexpr QByteArrayView kRowEnd = "</tr>";
constexpr QByteArrayView kTail = "</table></body></html>";

} // namespace

XlsWriter::XlsWriter(QIODevice& out, QStringView worksheet, std::span<const XlsColumn> columns) : m_out(out) {
    m_buffer.reserve(kFlushSize + 64 * 1024);
    m_buffer.append(kHead);
    appendCellText(m_buffer, toCp1252(worksheet));
    m_buffer.append(kAfterName);
    m_buffer.append(kRowStart);
    for (const XlsColumn& c : columns) {
        m_buffer.append(kHeaderCell);
        m_buffer.append(QByteArray::number(c.width));
        m_buffer.append('>');
        appendCellText(m_buffer, toCp1252(c.title));
        m_buffer.append(kCellEnd);
    }
    m_buffer.append(kRowEnd);
}

void XlsWriter::beginRow() {
    m_buffer.append(kRowStart);
}

void XlsWriter::cell(QByteArrayView cp1252) {
    m_buffer.append(kDataCell);
    appendCellText(m_buffer, cp1252);
    m_buffer.append(kCellEnd);
}

void XlsWriter::cell(QStringView text) {
    cell(QByteArrayView(toCp1252(text)));
}

void XlsWriter::endRow() {
    m_buffer.append(kRowEnd);
    flush(kFlushSize);
}

bool XlsWriter::finish() {
    m_buffer.append(kTail);
    flush(0);
    return m_ok;
}

void XlsWriter::flush(qsizetype above) {
    if (m_buffer.size() <= above) return;
    if (m_ok && m_out.write(m_buffer) != m_buffer.size()) m_ok = false;
    m_buffer.resize(0);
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
    qsizetype start = 0;
    qsizetype end = bytes.size();
    while (start < end && static_cast<unsigned char>(bytes[start]) <= 32)
        ++start;
    while (end > start && static_cast<unsigned char>(bytes[end - 1]) <= 32)
        --end;
    qsizetype run = start; // first byte not yet copied
    for (qsizetype i = start; i < end; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const char* entity = nullptr;
        switch (b) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        default:
            if (b < 32 || b == 127) entity = " ";
            break;
        }
        if (!entity) continue;
        out.append(bytes.sliced(run, i - run));
        out.append(entity);
        run = i + 1;
    }
    out.append(bytes.sliced(run, end - run));
}

bool saveXls(const QString& path, QStringView worksheet, std::span<const XlsColumn> columns, qint64 rows,
             const std::function<QByteArrayView(qint64 row, int column)>& cell) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    XlsWriter writer(file, worksheet, columns);
    const int n = static_cast<int>(columns.size());
    for (qint64 r = 0; r < rows && writer.ok(); ++r) {
        writer.beginRow();
        for (int c = 0; c < n; ++c)
            writer.cell(cell(r, c));
        writer.endRow();
    }
    if (!writer.finish()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace campionix
