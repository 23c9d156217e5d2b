#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace campionix::Delimited {

// Text files of rows and fields as instruments and spreadsheets write them
// (CSV with ";", "," or tab between fields): the encoding and the separator are
// found from the bytes, fields are taken as written (a decimal comma stays a
// comma), nothing is converted.

enum class Encoding : unsigned char { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1252 };

// The text of `bytes`: a byte order mark names UTF-8 or UTF-16; without one,
// UTF-8 when every byte sequence is valid UTF-8 (plain ASCII included), else
// Windows-1252. The mark itself is not part of the text.
QString decode(QByteArrayView bytes, Encoding* found = nullptr);

// True for bytes that are no text file of ours: a zero byte in the first 64 KB
// of a file without a UTF-16 mark (a spreadsheet's own format, a picture).
bool looksBinary(QByteArrayView bytes);

// The fields of each record. A field that begins with a double quote runs to
// the closing quote: a doubled quote inside stands for one, separators and
// line breaks inside belong to the field. Records end at CR LF, LF or CR.
// Blank records are left out unless `keepBlank` (then they hold one empty field).
// `lines`, when given, receives the 1-based line where each record starts.
std::vector<QStringList> split(QStringView text, QChar separator, std::vector<int>* lines = nullptr,
                               bool keepBlank = false);

// Of ';', tab and ',', the separator that splits the first records of `text`
// into the same number of fields (more than one) most often; on a tie the one
// giving more fields, then tab, ';', ','. ';' when none splits anything.
QChar findSeparator(QStringView text);

struct Table {
    Encoding encoding = Encoding::Utf8;
    QChar separator = u';';
    std::vector<QStringList> rows; // blank lines left out
    std::vector<int> lines;        // line of the file where each row starts
    int columns = 0;               // fields of the longest row

    // The field, or an empty text past the end of its row.
    QString cell(size_t row, int column) const {
        const QStringList& r = rows[row];
        return column >= 0 && column < r.size() ? r[column] : QString();
    }
};

// The whole file: decoded, its separator found, split into rows.
Table read(QByteArrayView bytes);

// In the words of the import window: "UTF-8 con BOM", "punto e virgola".
QString encodingName(Encoding encoding);
QString separatorName(QChar separator);

} // namespace campionix::Delimited
