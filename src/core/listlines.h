#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace campionix {

// ---- The lines of the list windows, built from raw records ----

// Each line is built in the code page's bytes (a list keeps its lines that way and
// turns only the lines on screen into text) and as text.

// The client line: name (26), "  Tel. ", contact (15), "  ", occupation (25),
// "  Prod. ", products (30), "  ", notes; the recontact line ends with the
// pending issues instead of the notes.
QByteArray clientLineBytes(const char* record);
QByteArray recontactLineBytes(const char* record);
QString clientLine(const char* record);
QString recontactLine(const char* record);
// The model line: analysis name (40), "  Campione: ", sample type.
QByteArray modelLineBytes(const char* record);
QString modelLine(const char* record);
// The report line: client (30), "  N. ", number (12), "  Data: ", date (10),
// "  ", analysis (35), "  Campione: ", sample.
QByteArray reportLineBytes(const char* record);
QString reportLine(const char* record);

// The result lines of a report whose result is out of its limit (judged on the
// stored bytes of the two fields), and the first of them (1-30; 0 when none).
struct OutOfLimit {
    int count = 0;
    int first = 0;
};
OutOfLimit outOfLimitLines(const char* record);
// The non-conforming report line: "Fuori limite: ", the count (two places) and
// the parameter of the first line out of limit in brackets (its first 30
// characters), all that in 49 places, then two blanks and the report line;
// empty for a report with none.
QString nonConformingLine(const char* record);
QByteArray nonConformingLineBytes(const char* record);

// The order of the lists: the Windows-1252 codes the archive keeps, compared
// after turning a-z into A-Z (so "€", "Š" and the curly quotes, 0x80-0x9F,
// come before the accented letters); equal lines keep the order they came in.
QByteArray listSortKey(QStringView line);
void sortListLines(QStringList& lines);
// The same order on lines kept in the code page's bytes: line `a` before line `b`.
bool listLineBefore(QByteArrayView a, QByteArrayView b);
// The lines kept one after another in `bytes` (line i from starts[i] to the next start or the
// end): their numbers in the lists' order, equal lines in the order they came.
std::vector<qint32> listOrder(const QByteArray& bytes, const std::vector<qsizetype>& starts);

} // namespace campionix
