#pragma once

#include "core/delimitedfile.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace campionix::ResultImport {

// Results that come from an instrument's file or from a block pasted out of a
// spreadsheet: which column holds what, which line of the report card each
// value goes to, the value as the card will store it, and why a row is left
// out. Nothing here touches the card: the window places what it is given.

// ---- Names and units ----

// Parameter names compared without regard to case, accents and surrounding
// blanks ("  NITRATI " and "Nitràti" are the same name); inner runs of blanks
// count as one.
QString nameKey(QStringView name);

// Units compared without regard to case and blanks, with "µ", "μ" and "u"
// alike: "mg/L" and "mg / l", "µS/cm" and "uS/cm" are the same unit.
QString unitKey(QStringView unit);
// False when either is empty: nothing to compare.
bool sameUnit(QStringView a, QStringView b);

// A unit of measure as instruments and laboratories write it ("mg/l", "µS/cm",
// "%", "°C", "UFC/100 ml", "unità pH", "NTU"); never a number.
bool looksLikeUnit(QStringView text);
// A value that starts as a number does ("18", "-0,5", "< 0,02", ",5").
bool looksLikeNumber(QStringView text);

// ---- Columns of a file ----

// 0-based columns; -1 when there is none.
struct Columns {
    int parameter = -1;
    int result = -1;
    int unit = -1;
    int sample = -1;
    bool operator==(const Columns&) const = default;
};

// The first row of the table proper: lines before it with fewer fields than
// most rows (an instrument's preamble) are not part of it.
int firstRow(const Delimited::Table& table);

// True when `row` names the columns: a cell is one of the usual column words
// ("Parametro", "Risultato", "U.M.", "Campione", "Analyte", "Conc."…), or in
// some column the row holds a word where the rows below hold numbers.
bool isHeader(const Delimited::Table& table, int row);

// The columns as the header names them, else as their values suggest: the
// parameter is the first column of words, the result the first column of
// numbers (after the parameter's, where there is one), the unit a column whose values are all units; the
// sample column only by its header. `dataRow` is the first row of values.
Columns guessColumns(const Delimited::Table& table, int headerRow, int dataRow);

// ---- Placing values on the card ----

struct CardLine {
    QString parameter;
    QString unit;
    QString result;
};

// What the placement needs to know of the report card.
struct Card {
    std::vector<CardLine> lines; // line 1 first
    QString number;              // txtNumRap
    QString sample;              // txtCampione
    int capacity = 30;           // of a result box
};

enum class Outcome : unsigned char {
    Placed,
    NoValue,          // empty value: the box stays as it is
    NoParameter,      // the row names no parameter
    UnknownParameter, // no line of the card has that name
    SeveralLines,     // more than one line of the card has that name
    Repeated,         // the parameter had its value from an earlier row
    TooLong,          // more characters than the box holds
    UnitDiffers,      // the row's unit is not the line's
    OtherSample,      // the row belongs to another sample
    BeyondLastLine,   // one column pasted past line 30
};

struct Placement {
    int row = 0;       // 1-based line of the file or of the pasted block
    QString parameter; // as written
    QString written;   // the value as written, trimmed
    QString value;     // the value as the card will store it
    QString unit;      // the row's unit, trimmed
    QString sample;    // the row's sample, trimmed
    int line = 0;      // card line (1-based), 0 when none
    Outcome outcome = Outcome::NoValue;
    QString cardUnit; // UnitDiffers: the line's unit
    QList<int> lines; // SeveralLines: the card's lines with the name
    int firstRow = 0; // Repeated: the row whose value was taken
    QString replaced; // Placed: what the box held before, when it held something else
};

// The rows from `dataRow` on, placed by parameter name with the chosen columns.
std::vector<Placement> placeRows(const Delimited::Table& table, int dataRow, const Columns& columns,
                                 const Card& card);

// True when a text pasted into a result box is a block of a spreadsheet: more
// than one line, or more than one cell (a single cell's own line break at
// the end does not count). Anything else pastes as any text does.
bool isBlock(QStringView clipboard);

// A block pasted into the result box of `startLine`. One column: its values go
// down from that line, one a line, blank ones leaving a box as it is. Two or
// more: the first column names the parameter and each value goes to the line
// of that name wherever the paste started; a column whose values are units is
// compared with the line's unit; the value is the first other column that
// holds numbers (else the first other column). A first row of column names is
// left out.
std::vector<Placement> placeBlock(QStringView clipboard, int startLine, const Card& card);

int placedCount(const std::vector<Placement>& placements);
// True when something would be left out that the user must hear about (empty
// values and rows without a parameter are not).
bool somethingLeftOut(const std::vector<Placement>& placements);

// "3 valori inseriti; 1 parametro non trovato: Cloruri; 1 valore troppo lungo
// alla riga 7."
QString summary(const std::vector<Placement>& placements);

// The reason shown beside a row ("Parametro non presente nella scheda"), or
// "Inserito" (with what it replaces) for a placed value.
QString outcomeText(const Placement& placement);

// ---- Column choices remembered per instrument (Campionix.ini) ----

inline const QString kImportSection = QStringLiteral("Importazione Risultati");

// A column as remembered: its 1-based number and, when the file had one, its
// heading, which finds it again if the instrument moves it. Number 0: none.
struct ColumnRef {
    int number = 0;
    QString heading;
    bool operator==(const ColumnRef&) const = default;
};

struct Mapping {
    QString instrument; // "ICP", "Cromatografo 2"
    ColumnRef parameter;
    ColumnRef result;
    ColumnRef unit;
    ColumnRef sample;
    bool operator==(const Mapping&) const = default;
};

// The mapping of `columns` on `table` (with `headerRow` -1 when it has no header).
Mapping mappingOf(const QString& instrument, const Delimited::Table& table, int headerRow,
                  const Columns& columns);

// The columns of `table` a mapping names: by heading when both have one, else
// by number. No value when the parameter or the result column is not there.
std::optional<Columns> resolve(const Mapping& mapping, const Delimited::Table& table, int headerRow);

// The mapping to propose for a file: the one whose headings all name columns
// of its header (the most of them), else the last one used when its columns
// fit; null when none.
const Mapping* fittingMapping(const std::vector<Mapping>& mappings, const QString& lastUsed,
                              const Delimited::Table& table, int headerRow);

// Reading and writing the section of the settings file; both throw IniError.
// Instruments are named case-blind (A-Z) and trimmed; saving one already known
// replaces its columns. Saving also makes it the last one used.
std::vector<Mapping> readMappings(const QString& iniPath);
QString lastInstrument(const QString& iniPath);
void saveMapping(const QString& iniPath, const Mapping& mapping);
// The folder of the last file imported, empty when none.
QString lastFolder(const QString& iniPath);
void saveLastFolder(const QString& iniPath, const QString& folder);

} // namespace campionix::ResultImport
