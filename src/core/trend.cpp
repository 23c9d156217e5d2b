/*
 * Gathers, from the yearly report archives of a folder, the results one client had for one
 * parameter, and the list of parameters that client ever had. Both walk yearlyArchives oldest year
 * first and run an index scan filtered on the client's name. Each record's thirty parameter fields
 * are compared as folded code-page bytes, not as decoded text. What an archive yields joins the
 * totals only after its scan ends without an ArchiveError, so an unreadable year adds nothing
 * partial.
 */
#include "core/trend.h"

#include "core/archiveindex.h"
#include "core/listlines.h"
#include "core/programfolder.h"
#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "storage/shorttext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>

namespace campionix {

namespace {

// Dereferences the lookup without a check, so the name must be a field of the report layout.
const FieldDef& field(QStringView name) {
    return *TSchedaRapporto::layoutDef().find(name);
}

// The 30 fields of one line column, named with a two-digit suffix: prefix "UM" gives "UM01" to
// "UM30" in slots 0 to 29.
std::array<const FieldDef*, 30> column(const QString& prefix) {
    std::array<const FieldDef*, 30> out{};
    for (int n = 1; n <= 30; ++n)
        out[static_cast<size_t>(n - 1)] = &field(prefix + QString::number(n).rightJustified(2, u'0'));
    return out;
}

QString text(const char* record, const FieldDef& f) {
    return readShortText(record + f.offset, f.capacity);
}

// Only a text of exactly ten characters is parsed as dd/MM/yyyy; "5/3/2024" or a blank field gives
// a null date.
QDate dateOf(const QString& text) {
    return text.size() == 10 ? QDate::fromString(text, QStringLiteral("dd/MM/yyyy")) : QDate();
}

} // namespace

// Trace: "3/2024" has size 6, '/' five places from the end and four digits after it, so it is
// returned as it is; "12" with year "2025" becomes "12/2025".
QString numberWithYear(QStringView number, QStringView year) {
    const QStringView n = number.trimmed();
    if (n.isEmpty()) return {};
    if (n.size() > 5 && n[n.size() - 5] == u'/') {
        bool digits = true;
        for (QChar c : n.right(4))
            digits = digits && c >= u'0' && c <= u'9';
        if (digits) return n.toString();
    }
    return n.toString() + u'/' + year.toString();
}

// Re-sorted in plain string order after the listing, so names that begin with the year come oldest
// first; full paths are built only after sorting.
QStringList yearlyArchives(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name))
        if (ProgramFolder::isReportArchiveName(f.fileName())) names << f.fileName();
    std::sort(names.begin(), names.end());
    QStringList out;
    for (const QString& n : names)
        out << dir.filePath(n);
    return out;
}

TrendScan scanTrend(const QString& folder, QStringView client, QStringView parameter) {
    TrendScan out;
    QByteArray wanted;
    // A parameter that cannot be folded into the code page, or is blank after trimming, matches
    // nothing, so the scan comes back empty.
    if (!foldedCp1252(trimmed(parameter), wanted) || wanted.isEmpty()) return out;
    // The field tables are built on the first call and shared by every later call.
    static const auto parameters = column(QStringLiteral("Parametro"));
    static const auto units = column(QStringLiteral("UM"));
    static const auto results = column(QStringLiteral("Risultato"));
    static const auto limits = column(QStringLiteral("Limite"));
    static const FieldDef& cliente = field(u"Cliente");
    static const FieldDef& dataPrel = field(u"DataPrel");
    static const FieldDef& data = field(u"Data");
    static const FieldDef& numRap = field(u"NumRap");

    for (const QString& path : yearlyArchives(folder)) {
        // The year is the first four characters of the archive's file name.
        const QString year = QFileInfo(path).fileName().left(4);
        ArchiveIndex::IndexScan scan(path, TSchedaRapporto::Size);
        scan.add(FieldFilter::sameText(cliente, trimmed(client)));
        // This archive's points are kept apart and merged only after its scan has finished.
        std::vector<TrendPoint> found;
        try {
            scan.run(
                [&](const char* record, qint64 index) {
                    // Each line whose stored parameter equals the wanted one gives its own point,
                    // so a report listing the parameter on two lines yields two points.
                    for (size_t i = 0; i < parameters.size(); ++i) {
                        if (!equalFolded(storedBytes(record, *parameters[i]), wanted)) continue;
                        TrendPoint p;
                        p.date = dateOf(text(record, dataPrel));
                        if (!p.date.isValid()) p.date = dateOf(text(record, data));
                        p.year = year;
                        p.archive = path;
                        // The scanner's index is 0-based; the point keeps a 1-based position.
                        p.position = index + 1;
                        p.number = text(record, numRap);
                        p.result = text(record, *results[i]);
                        p.unit = text(record, *units[i]);
                        p.limit = text(record, *limits[i]);
                        const QByteArrayView resultBytes = storedBytes(record, *results[i]);
                        const QByteArrayView unitBytes = storedBytes(record, *units[i]);
                        // The judgement and the numeric value are computed from the raw stored
                        // bytes rather than the decoded text.
                        p.judgement = Limits::judge(resultBytes, storedBytes(record, *limits[i]), unitBytes);
                        // A reading with any censoring keeps its text and judgement but gets no
                        // value.
                        if (const auto r = Limits::readResult(resultBytes, unitBytes);
                            r && r->censoring == Limits::Censoring::None)
                            p.value = r->value;
                        found.push_back(std::move(p));
                    }
                },
                [&] { found.clear(); });
        } catch (const ArchiveError&) {
            // The failing archive is named by file name and its partial points are left behind;
            // the loop goes on with the next year.
            out.unreadable << QFileInfo(path).fileName();
            continue;
        }
        std::move(found.begin(), found.end(), std::back_inserter(out.points));
    }
    // Oldest first; the same day keeps the order of the archives.
    std::stable_sort(out.points.begin(), out.points.end(), [](const TrendPoint& a, const TrendPoint& b) {
        if (a.date.isValid() != b.date.isValid()) return a.date.isValid();
        return a.date < b.date;
    });
    return out;
}

QStringList trendParameters(const QString& folder, QStringView client) {
    static const auto parameters = column(QStringLiteral("Parametro"));
    static const FieldDef& cliente = field(u"Cliente");
    QStringList out;
    // Folded keys of the parameters already listed; a later spelling that folds to the same key is
    // skipped, so the first spelling met is the one listed.
    QSet<QByteArray> seen;
    for (const QString& path : yearlyArchives(folder)) {
        ArchiveIndex::IndexScan scan(path, TSchedaRapporto::Size);
        scan.add(FieldFilter::sameText(cliente, trimmed(client)));
        // The parameters first met in this year, kept apart until the year is read to its end.
        QStringList year;
        QSet<QByteArray> yearSeen;
        try {
            scan.run(
                [&](const char* record, qint64) {
                    for (const FieldDef* f : parameters) {
                        const QByteArrayView bytes = storedBytes(record, *f);
                        if (bytes.isEmpty()) continue;
                        // The key maps each byte through the ASCII fold table, so spellings that
                        // fold to the same bytes count as one parameter.
                        QByteArray key(bytes.data(), bytes.size());
                        for (char& c : key)
                            c = static_cast<char>(asciiFoldTable()[static_cast<unsigned char>(c)]);
                        if (seen.contains(key) || yearSeen.contains(key)) continue;
                        yearSeen.insert(key);
                        year << fromCp1252(bytes);
                    }
                },
                [&] {
                    year.clear();
                    yearSeen.clear();
                });
        } catch (const ArchiveError&) {
            continue; // an unreadable year adds no parameters
        }
        // Only a year read to its end adds its names and its keys.
        out << year;
        seen.unite(yearSeen);
    }
    // The list is put in list order at the end, not left in the order met.
    sortListLines(out);
    return out;
}

} // namespace campionix
