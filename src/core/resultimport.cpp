/*
 * Turns a table of instrument results, read from a delimited file or pasted as a block, into one
 * Placement per row that says which card line the row's value would go on, or why it cannot go
 * anywhere. The column of parameter names, results, units and sample is guessed from headings and
 * cell contents (guessColumns), or taken from a per-instrument mapping saved in the settings file
 * (fittingMapping and resolve). placeRows then matches each row to the card by a normalised name,
 * and summary and outcomeText put the outcomes into words. The card is only read: the placements
 * carry the values and the results they would replace.
 */
#include "core/resultimport.h"

#include "core/storedtext.h"
#include "storage/codepage.h"
#include "storage/inifile.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>

namespace campionix::ResultImport {

namespace {

// Rows looked at to tell what a column holds.
constexpr size_t kSampleRows = 200;
// Rows below a header looked at to tell words over numbers.
constexpr int kHeaderProbe = 20;
// Names listed in the summary before "e altri N".
constexpr qsizetype kNamesShown = 6;

bool allAscii(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128; });
}

// Compatibility decomposition without the accents' combining marks.
QString withoutMarks(QStringView text) {
    // ASCII text has no accents to strip, so the normalisation pass is skipped.
    if (allAscii(text)) return text.toString();
    // NFKD splits an accented letter into its base and a combining mark, so "Unità" becomes
    // "Unita" once the marks are dropped below.
    const QString d = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing) out.append(c);
    return out;
}

// Every control character and the space (codes up to 32) count as blank, as does any Unicode space
// such as the no-break space.
bool isBlankChar(QChar c) {
    return c.unicode() <= 32 || c.isSpace();
}

enum class Role : unsigned char { None, Parameter, Result, Unit, Sample };

// A heading with only its letters and digits, without a part in brackets: "Conc. (mg/l)" is "conc".
QString headingKey(QStringView heading) {
    QString key = nameKey(heading);
    for (const auto& [open, close] : {std::pair{u'(', u')'}, std::pair{u'[', u']'}}) {
        const qsizetype at = key.indexOf(open);
        if (at > 0) {
            const qsizetype end = key.indexOf(close, at);
            key.remove(at, end < 0 ? key.size() - at : end - at + 1);
        }
    }
    // Dropping everything but letters and digits makes "Unità di misura" the key "unitadimisura"
    // and "N. Rapporto" the key "nrapporto", the forms the word table below holds.
    key.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
    return key;
}

Role roleOfHeading(QStringView heading) {
    // Built once, on the first call; the keys are already in headingKey form.
    static const QHash<QString, Role> words = [] {
        QHash<QString, Role> w;
        for (const char* k : {"parametro", "parametri", "analita", "analiti", "analyte", "analytes",
                              "parameter", "parameters", "elemento", "element", "composto", "compound",
                              "determinazione", "prova", "test", "nome", "name", "descrizione"})
            w.insert(QLatin1StringView(k), Role::Parameter);
        for (const char* k : {"risultato", "risultati", "valore", "valori", "value", "result", "results",
                              "concentrazione", "concentration", "conc", "media", "mean", "misura"})
            w.insert(QLatin1StringView(k), Role::Result);
        for (const char* k :
             {"um", "udm", "unita", "unitadimisura", "unitamisura", "unit", "units", "unitofmeasure"})
            w.insert(QLatin1StringView(k), Role::Unit);
        for (const char* k :
             {"campione", "campioni", "sample", "sampleid", "samplename", "idcampione", "codicecampione",
              "ncampione", "numerocampione", "rapporto", "nrapporto", "numerorapporto", "rapporton", "rdp"})
            w.insert(QLatin1StringView(k), Role::Sample);
        return w;
    }();
    return words.value(headingKey(heading), Role::None);
}

// Counts over the non-empty cells of a column. A cell counts as a number or as a unit, never both,
// and the rest are words.
struct ColumnStats {
    int values = 0;
    int numbers = 0;
    int units = 0;
};

// Looks at no more than kSampleRows rows from `from`. The number test comes first, so "7 mg/l"
// counts as a number. Units found on the card (cardUnits, in unitKey form) count as units even
// when looksLikeUnit does not know them.
ColumnStats statsOf(const Delimited::Table& table, int column, size_t from,
                    const QSet<QString>& cardUnits = {}) {
    ColumnStats s;
    const size_t end = std::min(table.rows.size(), from + kSampleRows);
    for (size_t r = from; r < end; ++r) {
        const QString v = trimmed(table.cell(r, column));
        if (v.isEmpty()) continue;
        ++s.values;
        if (looksLikeNumber(v))
            ++s.numbers;
        else if (looksLikeUnit(v) || cardUnits.contains(unitKey(v)))
            ++s.units;
    }
    return s;
}

// Strictly more than half: 3 numbers out of 6 values is not enough.
bool mostlyNumbers(const ColumnStats& s) {
    return s.numbers > 0 && s.numbers * 2 > s.values;
}
// Every non-empty cell must be a unit; an empty column never qualifies.
bool allUnits(const ColumnStats& s) {
    return s.values > 0 && s.units == s.values;
}
// Words are the cells that are neither numbers nor units, and they too must be more than half.
bool mostlyWords(const ColumnStats& s) {
    const int words = s.values - s.numbers - s.units;
    return words > 0 && words * 2 > s.values;
}

// The texts carry their own trailing words: plural(3, …) gives "3 valori inseriti".
QString plural(int n, const char16_t* one, const char16_t* many) {
    return QString::number(n) + u' ' + QString::fromUtf16(n == 1 ? one : many);
}

QString listed(const QStringList& items) {
    // With 8 names the result is the first 6 joined by commas, then " e altri 2".
    if (items.size() <= kNamesShown) return items.join(QStringLiteral(", "));
    return items.first(kNamesShown).join(QStringLiteral(", ")) + QStringLiteral(" e altri ") +
           QString::number(items.size() - kNamesShown);
}

QString lineList(const QList<int>& lines) {
    QStringList out;
    for (int l : lines)
        out << QString::number(l);
    return out.join(QStringLiteral(", "));
}

// The column reference as the settings file keeps it: "3 Conc." or "0".
QString refText(const ColumnRef& ref) {
    // A column number of 0 or less is stored as "0", which refOf reads back as no column.
    if (ref.number <= 0) return QStringLiteral("0");
    return ref.heading.isEmpty() ? QString::number(ref.number)
                                 : QString::number(ref.number) + u' ' + ref.heading;
}

// Reads one to four leading digits as the column number and the rest, trimmed, as its heading: "3
// Conc." gives 3 and "Conc.". No leading digit, or five or more, gives the default reference; "0
// x" keeps number 0 and no heading.
ColumnRef refOf(const QString& text) {
    const QString t = trimmed(text);
    qsizetype digits = 0;
    while (digits < t.size() && t[digits] >= u'0' && t[digits] <= u'9')
        ++digits;
    ColumnRef ref;
    if (digits == 0 || digits > 4) return ref;
    ref.number = QStringView(t).first(digits).toInt();
    if (ref.number > 0) ref.heading = trimmed(QStringView(t).sliced(digits));
    return ref;
}

// Instruments are compared by this key, so surrounding blanks and the case lowerAscii folds do not
// tell two names apart.
QString instrumentKey(const QString& name) {
    return lowerAscii(trimmed(name));
}

// Instruments are numbered from 1 in the settings: "Strumento1", "Strumento2" and so on.
QString nameKeyOfIndex(int i) {
    return QStringLiteral("Strumento") + QString::number(i);
}

const QString kLastKey = QStringLiteral("Ultimo Strumento");
const QString kFolderKey = QStringLiteral("Cartella");
// Appended to an instrument's key, as "Strumento3 Parametro". Their order (parameter, result,
// unit, sample) is the one readMappings and saveMapping count on.
const std::array<QString, 4> kRoleKeys = {QStringLiteral(" Parametro"), QStringLiteral(" Risultato"),
                                          QStringLiteral(" UM"), QStringLiteral(" Campione")};
// Instruments asked for in each settings read.
constexpr int kBatch = 20;

} // namespace

// ---- Names and units ----

QString nameKey(QStringView name) {
    // Drops accents, turns each run of blanks into one space, drops leading and trailing blanks
    // and case-folds: " Ferro  totale " gives "ferro totale". A trailing run adds nothing because
    // a space is only written before a following character.
    const QString plain = withoutMarks(name);
    QString out;
    out.reserve(plain.size());
    bool blank = false;
    for (QChar c : plain) {
        if (isBlankChar(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty()) out.append(u' ');
        blank = false;
        out.append(c);
    }
    return out.toCaseFolded();
}

// Removes every blank, turns the micro sign and the Greek mu into 'u' and case-folds, so "µg / L"
// and "ug/l" share the key "ug/l".
QString unitKey(QStringView unit) {
    const QString plain = withoutMarks(unit);
    QString out;
    out.reserve(plain.size());
    for (QChar c : plain) {
        if (isBlankChar(c)) continue;
        out.append(c == u'\u03BC' || c == u'\u00B5' ? QChar(u'u') : c);
    }
    return out.toCaseFolded();
}

bool sameUnit(QStringView a, QStringView b) {
    const QString ka = unitKey(a);
    // Two units without a key are never the same.
    return !ka.isEmpty() && ka == unitKey(b);
}

// Only the start is checked: blanks, any run of comparison or approximation signs, blanks, one
// sign, one decimal separator, then a digit. "< 0,5", "-.3" and "5 mg/l" pass; "n.d." does not.
bool looksLikeNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlankChar(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n && (text[i] == u'<' || text[i] == u'>' || text[i] == u'=' || text[i] == u'\u2264' ||
                     text[i] == u'\u2265' || text[i] == u'~' || text[i] == u'\u00B1'))
        ++i;
    skipBlanks();
    if (i < n && (text[i] == u'+' || text[i] == u'-' || text[i] == u'\u2212')) ++i;
    if (i < n && (text[i] == u',' || text[i] == u'.')) ++i;
    return i < n && text[i] >= u'0' && text[i] <= u'9';
}

bool looksLikeUnit(QStringView text) {
    const QString t = trimmed(text);
    // A unit is short (24 characters at most) and never starts like a number.
    if (t.isEmpty() || t.size() > 24 || looksLikeNumber(t)) return false;
    // Held in unitKey form, so "pH" and "UFC" match "ph" and "ufc".
    static const QSet<QString> known = [] {
        QSet<QString> k;
        for (const char* u :
             {"ph", "unitaph", "uph", "ntu", "ftu", "fnu",  "ppm",   "ppb",   "ppt",  "%",  "°c",
              "°f", "°fr",     "°",   "mg",  "g",   "kg",   "ug",    "ng",    "l",    "ml", "mv",
              "v",  "ohm",     "ufc", "cfu", "mpn", "ptco", "pt-co", "ufcml", "ufcg", "bq", "nmp"})
            k.insert(QString::fromUtf8(u));
        return k;
    }();
    const QString key = unitKey(t);
    if (known.contains(key)) return true;
    // Any percent-led key, degree sign or per-mille sign is taken as a unit.
    if (key.startsWith(u'%') || key.contains(u'°') || key.contains(u'\u2030')) return true;
    // A ratio of units: letters on either side of a slash ("mg/l", "UFC/100 ml", "n/100ml").
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0) return false;
    // The test is a slash and at least one letter anywhere in the key.
    return std::any_of(key.cbegin(), key.cend(), [](QChar c) { return c.isLetter(); });
}

// ---- Columns of a file ----

int firstRow(const Delimited::Table& table) {
    // Finds the most frequent row width, the wider one winning a tie, and returns the first row at
    // least that wide, skipping title lines above the data. Three one-field title rows over forty
    // five-field rows give width 5 and row 3. An empty table gives 0.
    std::map<qsizetype, int> counts;
    for (const QStringList& r : table.rows)
        ++counts[r.size()];
    qsizetype common = 0;
    int times = 0;
    for (const auto& [fields, n] : counts)
        if (n > times || (n == times && fields > common)) {
            common = fields;
            times = n;
        }
    for (size_t i = 0; i < table.rows.size(); ++i)
        if (table.rows[i].size() >= common) return static_cast<int>(i);
    return 0;
}

// A known heading word in any cell is enough. Otherwise a non-numeric cell qualifies when its
// column holds mostly numbers in the next kHeaderProbe rows. A row outside the table is never a
// header.
bool isHeader(const Delimited::Table& table, int row) {
    if (row < 0 || static_cast<size_t>(row) >= table.rows.size()) return false;
    const QStringList& cells = table.rows[static_cast<size_t>(row)];
    for (const QString& c : cells)
        if (roleOfHeading(c) != Role::None) return true;
    const size_t below = std::min(table.rows.size(), static_cast<size_t>(row) + 1 + kHeaderProbe);
    for (int c = 0; c < cells.size(); ++c) {
        const QString cell = trimmed(cells[c]);
        if (cell.isEmpty() || looksLikeNumber(cell)) continue;
        int values = 0, numbers = 0;
        for (size_t r = static_cast<size_t>(row) + 1; r < below; ++r) {
            const QString v = trimmed(table.cell(r, c));
            if (v.isEmpty()) continue;
            ++values;
            if (looksLikeNumber(v)) ++numbers;
        }
        if (numbers > 0 && numbers * 2 > values) return true;
    }
    return false;
}

// Headings come first, and the first column of each role wins. Remaining roles are then guessed
// from cell statistics taken from dataRow on, skipping columns already given a role. A negative
// index means no column. The sample column is only ever found by heading.
Columns guessColumns(const Delimited::Table& table, int headerRow, int dataRow) {
    Columns c;
    const int n = table.columns;
    if (headerRow >= 0 && static_cast<size_t>(headerRow) < table.rows.size()) {
        for (int col = 0; col < n; ++col) {
            int* slot = nullptr;
            switch (roleOfHeading(table.cell(static_cast<size_t>(headerRow), col))) {
            case Role::Parameter:
                slot = &c.parameter;
                break;
            case Role::Result:
                slot = &c.result;
                break;
            case Role::Unit:
                slot = &c.unit;
                break;
            case Role::Sample:
                slot = &c.sample;
                break;
            case Role::None:
                break;
            }
            if (slot && *slot < 0) *slot = col;
        }
    }
    // Reads c as it is at each call, so a column chosen in one step is skipped by the steps after
    // it.
    auto taken = [&c](int col) {
        return col == c.parameter || col == c.result || col == c.unit || col == c.sample;
    };
    std::vector<ColumnStats> stats;
    for (int col = 0; col < n; ++col)
        stats.push_back(statsOf(table, col, static_cast<size_t>(std::max(dataRow, 0))));
    auto first = [&](auto test) {
        for (int col = 0; col < n; ++col)
            if (!taken(col) && test(stats[static_cast<size_t>(col)])) return col;
        return -1;
    };
    if (c.parameter < 0) c.parameter = first(mostlyWords);
    // With no column of words, the first free column serves as the parameter.
    if (c.parameter < 0) c.parameter = first([](const ColumnStats&) { return true; });
    // A unit column must hold nothing but units.
    if (c.unit < 0) c.unit = first(allUnits);
    // The value usually follows the name.
    for (int col = c.parameter + 1; col < n && c.result < 0; ++col)
        if (!taken(col) && mostlyNumbers(stats[static_cast<size_t>(col)])) c.result = col;
    // No numeric column to the right of the names: the first numeric column anywhere, then any
    // column with a value.
    if (c.result < 0) c.result = first(mostlyNumbers);
    if (c.result < 0) c.result = first([](const ColumnStats& s) { return s.values > 0; });
    return c;
}

// ---- Placing values ----

std::vector<Placement> placeRows(const Delimited::Table& table, int dataRow, const Columns& columns,
                                 const Card& card) {
    // Card line numbers, counted from 1, for each parameter name key. A name on two lines gets two
    // numbers, which is reported as SeveralLines.
    QHash<QString, QList<int>> linesByName;
    for (size_t i = 0; i < card.lines.size(); ++i) {
        const QString key = nameKey(card.lines[i].parameter);
        if (!key.isEmpty()) linesByName[key].append(static_cast<int>(i) + 1);
    }
    // A sample cell matches the card when its key equals the card's number or its sample.
    const QString numberKey = nameKey(card.number);
    const QString sampleKey = nameKey(card.sample);
    QHash<QString, int> placedAt; // name -> row whose value was taken

    std::vector<Placement> out;
    const size_t from = static_cast<size_t>(std::max(dataRow, 0));
    out.reserve(table.rows.size() > from ? table.rows.size() - from : 0);
    for (size_t r = from; r < table.rows.size(); ++r) {
        Placement p;
        // The source line of the row when the split recorded one, else the row index counted from
        // 1.
        p.row = r < table.lines.size() ? table.lines[r] : static_cast<int>(r) + 1;
        p.parameter = trimmed(table.cell(r, columns.parameter));
        p.written = trimmed(table.cell(r, columns.result));
        // The stored form is the one measured against the card's capacity and compared with the
        // card's current result.
        p.value = storedForm(p.written, true);
        p.unit = trimmed(table.cell(r, columns.unit));
        p.sample = trimmed(table.cell(r, columns.sample));
        const QString key = nameKey(p.parameter);
        const QList<int> lines = linesByName.value(key);
        // Set only when the name is on exactly one card line, and cleared again for rows of
        // another sample.
        if (lines.size() == 1) p.line = lines.front();

        // With a sample column, rows whose sample is blank or matches neither the card's number
        // nor its sample are set aside before any other check.
        if (columns.sample >= 0) {
            const QString k = nameKey(p.sample);
            if (k.isEmpty() || (k != numberKey && k != sampleKey)) {
                p.outcome = Outcome::OtherSample;
                p.line = 0;
                out.push_back(std::move(p));
                continue;
            }
        }
        // The order of this chain is the priority of outcomes: a row with an unknown name and no
        // value reports UnknownParameter.
        if (key.isEmpty()) {
            p.outcome = Outcome::NoParameter;
        } else if (lines.isEmpty()) {
            p.outcome = Outcome::UnknownParameter;
        } else if (lines.size() > 1) {
            p.outcome = Outcome::SeveralLines;
            p.lines = lines;
        } else if (p.written.isEmpty()) {
            p.outcome = Outcome::NoValue;
        } else if (placedAt.contains(key)) {
            p.outcome = Outcome::Repeated;
            p.firstRow = placedAt.value(key);
        } else if (p.value.size() > card.capacity) {
            p.outcome = Outcome::TooLong;
        } else if (const CardLine& line = card.lines[static_cast<size_t>(p.line - 1)];
                   columns.unit >= 0 && !p.unit.isEmpty() && !trimmed(line.unit).isEmpty() &&
                   !sameUnit(p.unit, line.unit)) {
            p.outcome = Outcome::UnitDiffers;
            p.cardUnit = trimmed(line.unit);
        } else {
            p.outcome = Outcome::Placed;
            // Only placed rows are recorded, so a row that failed earlier, too long for instance,
            // does not block a later row of the same name.
            placedAt.insert(key, p.row);
            const QString before = trimmed(line.result);
            // Kept so the user can see which existing result a value would overwrite.
            if (!before.isEmpty() && before != p.value) p.replaced = before;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// One trailing line end is dropped first, so a single copied cell ("12,5\r\n") is not a block,
// while "12,5\t3" is.
bool isBlock(QStringView clipboard) {
    QStringView t = clipboard;
    if (t.endsWith(u"\r\n"))
        t.chop(2);
    else if (t.endsWith(u'\n') || t.endsWith(u'\r'))
        t.chop(1);
    return t.contains(u'\t') || t.contains(u'\n') || t.contains(u'\r');
}

// Trims the same trailing line end as isBlock, so a copied column does not end in an empty row.
std::vector<Placement> placeBlock(QStringView clipboard, int startLine, const Card& card) {
    QStringView text = clipboard;
    if (text.endsWith(u"\r\n"))
        text.chop(2);
    else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    Delimited::Table block;
    block.separator = u'\t';
    block.rows = Delimited::split(text, u'\t', &block.lines, true);
    // The width of the block is that of its widest row.
    for (const QStringList& r : block.rows)
        block.columns = std::max(block.columns, static_cast<int>(r.size()));

    std::vector<Placement> out;
    if (block.columns <= 1) {
        const int lastLine = static_cast<int>(card.lines.size());
        for (size_t i = 0; i < block.rows.size(); ++i) {
            Placement p;
            p.row = block.lines[i];
            p.written = trimmed(block.cell(i, 0));
            p.value = storedForm(p.written, true);
            p.line = startLine + static_cast<int>(i);
            if (p.line > lastLine) {
                p.line = 0;
                p.outcome = p.written.isEmpty() ? Outcome::NoValue : Outcome::BeyondLastLine;
            } else if (p.written.isEmpty()) {
                p.outcome = Outcome::NoValue;
            } else if (p.value.size() > card.capacity) {
                p.outcome = Outcome::TooLong;
            } else {
                p.outcome = Outcome::Placed;
                // startLine must be 1 or more, since line - 1 indexes the card.
                const QString before = trimmed(card.lines[static_cast<size_t>(p.line - 1)].result);
                if (!before.isEmpty() && before != p.value) p.replaced = before;
            }
            out.push_back(std::move(p));
        }
        return out;
    }

    // By name: a first row of column names that is no parameter of the card is left out.
    QSet<QString> names;
    // Units written as on the card count as units when looking for the unit column.
    QSet<QString> cardUnits;
    for (const CardLine& l : card.lines) {
        if (const QString k = nameKey(l.parameter); !k.isEmpty()) names.insert(k);
        if (const QString u = unitKey(l.unit); !u.isEmpty()) cardUnits.insert(u);
    }
    int dataRow = 0;
    // The first row is skipped only if its first cell is not a parameter of the card and isHeader
    // takes it for a header.
    if (!block.rows.empty() && !names.contains(nameKey(block.cell(0, 0))) && isHeader(block, 0)) dataRow = 1;
    Columns columns;
    // In a pasted block the names are always in the first column.
    columns.parameter = 0;
    for (int col = 1; col < block.columns && columns.unit < 0; ++col)
        if (allUnits(statsOf(block, col, static_cast<size_t>(dataRow), cardUnits))) columns.unit = col;
    // The result is the first numeric column after the names other than the unit column, else the
    // first non-unit column.
    for (int col = 1; col < block.columns && columns.result < 0; ++col)
        if (col != columns.unit && mostlyNumbers(statsOf(block, col, static_cast<size_t>(dataRow))))
            columns.result = col;
    for (int col = 1; col < block.columns && columns.result < 0; ++col)
        if (col != columns.unit) columns.result = col;
    return placeRows(block, dataRow, columns, card);
}

// Rows whose value would go on the card.
int placedCount(const std::vector<Placement>& placements) {
    return static_cast<int>(std::count_if(placements.begin(), placements.end(),
                                          [](const Placement& p) { return p.outcome == Outcome::Placed; }));
}

bool somethingLeftOut(const std::vector<Placement>& placements) {
    return std::any_of(placements.begin(), placements.end(), [](const Placement& p) {
        // Blank rows (no value or no parameter name) are not counted as left out; every other
        // outcome but Placed is.
        return p.outcome != Outcome::Placed && p.outcome != Outcome::NoValue &&
               p.outcome != Outcome::NoParameter;
    });
}

// Starts with the count of placed values, then adds one part for each kind of problem, in a fixed
// order, joined by "; " and closed by a full stop: "2 valori inseriti; 1 parametro non trovato:
// Ferro.". Unknown, repeated and multi-line parameters are listed by name; long values and unit
// differences by card line; the rest only counted.
QString summary(const std::vector<Placement>& placements) {
    const int placed = placedCount(placements);
    QStringList parts;
    parts << (placed == 0 ? QStringLiteral("Nessun valore inserito")
                          : plural(placed, u"valore inserito", u"valori inseriti"));

    // Names once each, as first written.
    auto names = [&placements](Outcome o) {
        QStringList out;
        QSet<QString> seen;
        for (const Placement& p : placements)
            if (p.outcome == o && !seen.contains(nameKey(p.parameter))) {
                seen.insert(nameKey(p.parameter));
                out << p.parameter;
            }
        return out;
    };
    auto lines = [&placements](Outcome o) {
        QList<int> out;
        for (const Placement& p : placements)
            if (p.outcome == o && p.line > 0) out << p.line;
        return out;
    };
    auto count = [&placements](Outcome o) {
        return static_cast<int>(std::count_if(placements.begin(), placements.end(),
                                              [o](const Placement& p) { return p.outcome == o; }));
    };

    if (const QStringList n = names(Outcome::UnknownParameter); !n.isEmpty())
        parts << plural(static_cast<int>(n.size()), u"parametro non trovato: ", u"parametri non trovati: ") +
                     listed(n);
    if (const QStringList n = names(Outcome::SeveralLines); !n.isEmpty())
        parts << plural(static_cast<int>(n.size()), u"parametro presente su più righe della scheda: ",
                        u"parametri presenti su più righe della scheda: ") +
                     listed(n);
    if (const QStringList n = names(Outcome::Repeated); !n.isEmpty())
        parts << plural(static_cast<int>(n.size()), u"parametro ripetuto: ", u"parametri ripetuti: ") +
                     listed(n);
    if (const QList<int> l = lines(Outcome::TooLong); !l.isEmpty())
        parts << plural(static_cast<int>(l.size()), u"valore troppo lungo alla riga ",
                        u"valori troppo lunghi alle righe ") +
                     lineList(l);
    if (const QList<int> l = lines(Outcome::UnitDiffers); !l.isEmpty())
        parts << plural(static_cast<int>(l.size()), u"unità diversa alla riga ",
                        u"unità diverse alle righe ") +
                     lineList(l);
    if (const int n = count(Outcome::BeyondLastLine); n > 0)
        parts << plural(n, u"valore oltre l'ultima riga", u"valori oltre l'ultima riga");
    if (const int n = count(Outcome::OtherSample); n > 0)
        parts << plural(n, u"riga di un altro campione", u"righe di altri campioni");
    return parts.join(QStringLiteral("; ")) + u'.';
}

// One short text per row, for showing beside it.
QString outcomeText(const Placement& p) {
    switch (p.outcome) {
    case Outcome::Placed:
        return p.replaced.isEmpty() ? QStringLiteral("Inserito")
                                    : QStringLiteral("Inserito (sostituisce ") + p.replaced + u')';
    case Outcome::NoValue:
        return QStringLiteral("Nessun valore");
    case Outcome::NoParameter:
        return QStringLiteral("Parametro mancante");
    case Outcome::UnknownParameter:
        return QStringLiteral("Parametro non presente nella scheda");
    case Outcome::SeveralLines:
        return QStringLiteral("Parametro presente su più righe della scheda: ") + lineList(p.lines);
    case Outcome::Repeated:
        return QStringLiteral("Parametro ripetuto: vale la riga %1").arg(p.firstRow);
    case Outcome::TooLong:
        // The length reported is that of the stored form, not of the text as written.
        return QStringLiteral("Valore troppo lungo (%1 caratteri)").arg(p.value.size());
    case Outcome::UnitDiffers:
        return QStringLiteral("Unità diversa: ") + p.unit + QStringLiteral(" nel file, ") + p.cardUnit +
               QStringLiteral(" nella scheda");
    case Outcome::OtherSample:
        return p.sample.isEmpty() ? QStringLiteral("Campione non indicato")
                                  : QStringLiteral("Altro campione: ") + p.sample;
    case Outcome::BeyondLastLine:
        return QStringLiteral("Oltre l'ultima riga della scheda");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

// ---- Mappings ----

Mapping mappingOf(const QString& instrument, const Delimited::Table& table, int headerRow,
                  const Columns& columns) {
    // Each chosen column becomes a reference counted from 1, together with the stored form of its
    // header cell, so resolve can find it again by heading if the columns move. An unset column
    // becomes number 0.
    auto ref = [&](int col) {
        ColumnRef r;
        if (col < 0) return r;
        r.number = col + 1;
        if (headerRow >= 0 && static_cast<size_t>(headerRow) < table.rows.size())
            r.heading = trimmed(storedForm(table.cell(static_cast<size_t>(headerRow), col)));
        return r;
    };
    return {trimmed(instrument), ref(columns.parameter), ref(columns.result), ref(columns.unit),
            ref(columns.sample)};
}

// A heading, when the file has a header row and the reference has one, takes precedence over the
// number: "3 Conc." finds "conc." wherever it lies, and fails if it is absent even though column 3
// exists. Gives nothing when the parameter or the result is not found, or when a chosen unit or
// sample column is missing; an unchosen one stays -1.
std::optional<Columns> resolve(const Mapping& m, const Delimited::Table& table, int headerRow) {
    const bool header = headerRow >= 0 && static_cast<size_t>(headerRow) < table.rows.size();
    // -1: no column chosen; -2: the column is not in this file.
    auto find = [&](const ColumnRef& ref) {
        if (ref.number <= 0) return -1;
        if (header && !ref.heading.isEmpty()) {
            const QString wanted = nameKey(ref.heading);
            for (int col = 0; col < table.columns; ++col)
                if (nameKey(storedForm(trimmed(table.cell(static_cast<size_t>(headerRow), col)))) == wanted)
                    return col;
            return -2;
        }
        return ref.number <= table.columns ? ref.number - 1 : -2;
    };
    Columns c{find(m.parameter), find(m.result), find(m.unit), find(m.sample)};
    if (c.parameter < 0 || c.result < 0 || c.unit == -2 || c.sample == -2) return std::nullopt;
    return c;
}

// With a header row, only mappings whose every chosen column has a heading and that resolve on
// this file compete. The one with the most headings wins, and on a tie only the last-used
// instrument displaces an earlier one. Without a winner, the last-used instrument is taken if it
// resolves. The pointer points into `mappings`.
const Mapping* fittingMapping(const std::vector<Mapping>& mappings, const QString& lastUsed,
                              const Delimited::Table& table, int headerRow) {
    const Mapping* best = nullptr;
    int bestHeadings = 0;
    const QString lastKey = instrumentKey(lastUsed);
    if (headerRow >= 0) {
        for (const Mapping& m : mappings) {
            int headings = 0;
            bool allNamed = true;
            for (const ColumnRef* r : {&m.parameter, &m.result, &m.unit, &m.sample}) {
                if (r->number <= 0) continue;
                if (r->heading.isEmpty())
                    allNamed = false;
                else
                    ++headings;
            }
            // A mapping with an unnamed chosen column could match by position alone, so it waits
            // for the fallback.
            if (!allNamed || headings == 0 || !resolve(m, table, headerRow)) continue;
            if (headings > bestHeadings ||
                (headings == bestHeadings && instrumentKey(m.instrument) == lastKey)) {
                best = &m;
                bestHeadings = headings;
            }
        }
    }
    if (best) return best;
    for (const Mapping& m : mappings)
        if (!lastKey.isEmpty() && instrumentKey(m.instrument) == lastKey && resolve(m, table, headerRow))
            return &m;
    return nullptr;
}

// Reads kBatch instruments per settings read, five keys each, and takes the values back five per
// instrument in the order the keys were asked. It stops at the first instrument without a name, so
// a gap in the numbering hides every instrument after it.
std::vector<Mapping> readMappings(const QString& iniPath) {
    std::vector<Mapping> out;
    for (int base = 1;; base += kBatch) {
        QStringList keys;
        for (int i = base; i < base + kBatch; ++i) {
            keys << nameKeyOfIndex(i);
            for (const QString& role : kRoleKeys)
                keys << nameKeyOfIndex(i) + role;
        }
        const QStringList values = iniRead(iniPath, kImportSection, keys);
        for (int i = 0; i < kBatch; ++i) {
            const qsizetype at = static_cast<qsizetype>(i) * 5;
            const QString name = trimmed(values[at]);
            if (name.isEmpty()) return out;
            out.push_back({name, refOf(values[at + 1]), refOf(values[at + 2]), refOf(values[at + 3]),
                           refOf(values[at + 4])});
        }
    }
}

QString lastInstrument(const QString& iniPath) {
    return trimmed(iniRead(iniPath, kImportSection, kLastKey));
}

// A blank name is not saved. An instrument already known, by instrumentKey, keeps its number (the
// last match if several); a new one takes the next free number, which keeps the numbering without
// gaps. The instrument also becomes the last one used.
void saveMapping(const QString& iniPath, const Mapping& mapping) {
    const QString name = trimmed(mapping.instrument);
    if (name.isEmpty()) return;
    const std::vector<Mapping> known = readMappings(iniPath);
    int index = static_cast<int>(known.size()) + 1;
    for (size_t i = 0; i < known.size(); ++i)
        if (instrumentKey(known[i].instrument) == instrumentKey(name)) index = static_cast<int>(i) + 1;
    const QString key = nameKeyOfIndex(index);
    iniWrite(iniPath, kImportSection,
             {{key, name},
              {key + kRoleKeys[0], refText(mapping.parameter)},
              {key + kRoleKeys[1], refText(mapping.result)},
              {key + kRoleKeys[2], refText(mapping.unit)},
              {key + kRoleKeys[3], refText(mapping.sample)},
              {kLastKey, name}});
}

// Read back trimmed; saveLastFolder stores the folder as given.
QString lastFolder(const QString& iniPath) {
    return trimmed(iniRead(iniPath, kImportSection, kFolderKey));
}

void saveLastFolder(const QString& iniPath, const QString& folder) {
    iniWrite(iniPath, kImportSection, kFolderKey, folder);
}

} // namespace campionix::ResultImport
