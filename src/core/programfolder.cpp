#include "core/programfolder.h"

#include "storage/durablefile.h"
#include "storage/records.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace campionix {

using namespace Qt::StringLiterals;

QString reportArchiveName(const QString& year) {
    return year + u".rap"_s;
}

// History, lookup and index files live in the history folder under the archive name plus a suffix:
// "Clienti.pro" gives the history folder, "/", "Clienti.pro.sto".
QString historyFileName(const QString& archiveName) {
    return kHistoryFolder + u'/' + archiveName + u".sto"_s;
}

QString historyLookupName(const QString& archiveName) {
    return kHistoryFolder + u'/' + archiveName + u".stx"_s;
}

QString cardIndexName(const QString& archiveName) {
    return kHistoryFolder + u'/' + archiveName + u".idx"_s;
}

namespace ProgramFolder {

namespace {

using K = Kind;
using B = InBackup;

// clang-format off
const std::array<Entry, 26> kEntries = {{
    {u"Clienti.pro",                K::CardArchive,   B::Copied,  TSchedaCliente::Size},
    {u"Parametri_Chimici.pro",      K::CardArchive,   B::Copied,  TSchedaModello::Size},
    {u"<aaaa>.rap",                 K::YearlyArchive, B::Copied,  TSchedaRapporto::Size},
    // Each history right after the archives: a copy reads it under its archive's lock.
    {u"Storico/Clienti.pro.sto",           K::History,       B::Copied},
    {u"Storico/Parametri_Chimici.pro.sto", K::History,       B::Copied},
    {u"Storico/<aaaa>.rap.sto",            K::History,       B::Copied},
    {u"Storico/Clienti.pro.stx",           K::HistoryLookup, B::LeftOut},
    {u"Storico/Parametri_Chimici.pro.stx", K::HistoryLookup, B::LeftOut},
    {u"Storico/<aaaa>.rap.stx",            K::HistoryLookup, B::LeftOut},
    {u"Storico/Clienti.pro.idx",           K::CardIndex,     B::LeftOut},
    {u"Storico/Parametri_Chimici.pro.idx", K::CardIndex,     B::LeftOut},
    {u"Storico/<aaaa>.rap.idx",            K::CardIndex,     B::LeftOut},
    {u"Campionix.ini",              K::Settings,      B::Copied},
    {u"unins000.dll",               K::PasswordStore, B::Copied},
    {u"Logo.bmp",                   K::Picture,       B::Copied},
    {u"Documenti_Allegati/<file>",  K::Attachment,    B::Copied},
    {u"Rapporti_PDF/<file>",        K::IssuedReport,  B::Copied},
    {u"Rapporti_PDF/<aaaa>/<file>", K::IssuedReport,  B::Copied},
    {u"Clienti.xls",                K::Export,        B::LeftOut},
    {u"Modelli_Analisi.xls",        K::Export,        B::LeftOut},
    {u"Rapporti_di_Prova.xls",      K::Export,        B::LeftOut},
    {u"Cliente.pdf",                K::Export,        B::LeftOut},
    {u"Campionix",                  K::Program,       B::LeftOut},
    {u"Guida.pdf",                  K::Program,       B::LeftOut},
    {u"campionix.desktop",          K::Program,       B::LeftOut},
    {u"campionix.svg",              K::Program,       B::LeftOut},
}};
// clang-format on

const QStringView kYear = u"<aaaa>";
const QStringView kFile = u"<file>";

// Exactly four ASCII digits.
bool isYear(QStringView s) {
    if (s.size() != 4) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// One part of a name against one part of a pattern.
bool partMatches(QStringView part, QStringView pattern) {
    if (pattern == kFile) return isBareName(part);
    // For "<aaaa>.rap", `before` is empty and `after` is ".rap": "1234.rap" has 0 + 4 + 4
    // characters, ends in ".rap" and has four digits in place of the year.
    const qsizetype at = pattern.indexOf(kYear);
    if (at < 0) return part == pattern;
    const QStringView before = pattern.first(at);
    const QStringView after = pattern.sliced(at + kYear.size());
    return part.size() == before.size() + 4 + after.size() && part.startsWith(before) &&
           part.endsWith(after) && isYear(part.sliced(before.size(), 4));
}

// The part counts must agree, so a name one folder deeper than a pattern never matches it.
bool matches(QStringView name, QStringView pattern) {
    const auto parts = name.split(u'/');
    const auto wanted = pattern.split(u'/');
    if (parts.size() != wanted.size()) return false;
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!partMatches(parts[i], wanted[i])) return false;
    return true;
}

// What collect() gathers.
struct Found {
    QStringList files;   // regular files matching the whole pattern
    QStringList links;   // links where a part of the pattern is
    QStringList folders; // real folders matching the pattern's folder parts
};

// The names under `folder` that match the pattern parts from `index` on, each
// prefixed with `prefix`; folders and files are looked at by name, links never followed.
void collect(const QString& folder, const QString& prefix, const QList<QStringView>& wanted, qsizetype index,
             Found& out) {
    // A literal part is tried by its own name without listing the folder; if it is absent, the
    // file or folder check below drops it.
    const bool last = index == wanted.size() - 1;
    const QStringView part = wanted[index];
    const bool literal = part != kFile && !part.contains(kYear);
    QStringList names;
    if (literal) {
        names << part.toString();
    } else {
        const QDir dir(folder);
        // Links of either kind are listed too, to be reported.
        const QDir::Filters kinds =
            (last ? QDir::Files : QDir::Dirs) | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        names = dir.entryList(kinds, QDir::Name);
        bool more = false;
        // A second listing adds links the first one left out, such as ones pointing at nothing or
        // at the other kind, so every link where a part of the pattern is gets reported; the names
        // are sorted again to keep name order.
        for (const QString& n :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
            if (!names.contains(n) && QFileInfo(dir.filePath(n)).isSymLink()) {
                names << n;
                more = true;
            }
        if (more) names.sort();
    }
    for (const QString& name : std::as_const(names)) {
        if (!partMatches(name, part)) continue;
        const QFileInfo info(QDir(folder).filePath(name));
        // A link is recorded and never followed, whatever it points to.
        if (info.isSymLink()) {
            out.links << prefix + name;
            continue;
        }
        // The wrong kind is skipped, such as a folder where the last part wants a file.
        if (last ? !info.isFile() : !info.isDir()) continue;
        if (last) {
            out.files << prefix + name;
        } else {
            // Folders are kept as full paths, while files and links are kept relative to the top
            // folder through `prefix`.
            out.folders << info.filePath();
            collect(info.filePath(), prefix + name + u'/', wanted, index + 1, out);
        }
    }
}

} // namespace

std::span<const Entry> entries() {
    return kEntries;
}

// The first matching row wins, so the order of the table decides the kind of a name.
const Entry* entryOf(QStringView name) {
    for (const Entry& e : kEntries)
        if (matches(name, e.pattern)) return &e;
    return nullptr;
}

bool isBackedUp(QStringView name) {
    const Entry* e = entryOf(name);
    return e && e->backup == InBackup::Copied;
}

// Trailing slashes are dropped; a folder counts when its parts match the leading parts of a copied
// pattern that has more parts, so "Rapporti_PDF" and "Rapporti_PDF/1234" both count.
bool isBackedUpFolder(QStringView name) {
    QStringView n = name;
    while (n.endsWith(u'/'))
        n.chop(1);
    const auto parts = n.split(u'/');
    for (const Entry& e : kEntries) {
        if (e.backup != InBackup::Copied) continue;
        const auto wanted = e.pattern.split(u'/');
        if (parts.size() >= wanted.size()) continue;
        bool all = true;
        for (qsizetype i = 0; all && i < parts.size(); ++i)
            all = partMatches(parts[i], wanted[i]);
        if (all) return true;
    }
    return false;
}

// 0 for a name no row matches.
int recordSizeOf(QStringView name) {
    const Entry* e = entryOf(name);
    return e ? e->recordSize : 0;
}

bool isReportArchiveName(QStringView name) {
    return partMatches(name, u"<aaaa>.rap");
}

// Only a name of a History row gives a result: the history folder, its slash and the ".sto" suffix
// are cut, so "Storico/Clienti.pro.sto" gives "Clienti.pro".
QString archiveOfHistory(QStringView name) {
    const Entry* e = entryOf(name);
    if (!e || e->kind != Kind::History) return {};
    QStringView archive = name.sliced(kHistoryFolder.size() + 1);
    archive.chop(4); // ".sto"
    return archive.toString();
}

// Names starting with the durable-write temporary prefix are refused, so those files are never
// taken for data; so are separators, control characters and the dot names.
bool isBareName(QStringView name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    if (name.startsWith(durableTempPrefix())) return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 32 || c.unicode() == 127) return false;
    return true;
}

QStringList backedUpFiles(const QString& folder) {
    Found found;
    for (const Entry& e : kEntries)
        if (e.backup == InBackup::Copied) collect(folder, {}, e.pattern.split(u'/'), 0, found);
    return found.files;
}

// A link in place of a shared folder is met by each copied row through it, for instance once for
// each of the three history rows, hence the duplicates removed.
QStringList linksInPlaceOfData(const QString& folder) {
    Found found;
    for (const Entry& e : kEntries)
        if (e.backup == InBackup::Copied) collect(folder, {}, e.pattern.split(u'/'), 0, found);
    found.links.removeDuplicates();
    return found.links;
}

namespace {

// The real folders under `folder` that match the folder parts `wanted` from `index` on, into `out`
// (once each); links never followed, no file looked at.
void collectFolders(const QString& folder, const QList<QStringView>& wanted, qsizetype index,
                    QStringList& out) {
    // Stops once every folder part has been walked.
    if (index >= wanted.size()) return;
    const QStringView part = wanted[index];
    QStringList names;
    if (part != kFile && !part.contains(kYear))
        names << part.toString();
    else
        names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    for (const QString& name : std::as_const(names)) {
        if (!partMatches(name, part)) continue;
        const QFileInfo info(QDir(folder).filePath(name));
        // Links and anything not a folder are skipped; the `contains` check keeps each folder once
        // across rows.
        if (info.isSymLink() || !info.isDir()) continue;
        if (!out.contains(info.filePath())) out << info.filePath();
        collectFolders(info.filePath(), wanted, index + 1, out);
    }
}

} // namespace

QStringList dataFolders(const QString& folder) {
    // Only the folders of the table's names are looked at, each folder pattern once (several
    // rows live in "Storico"): start-up asks the file server for as little as it can.
    QStringList out{folder};
    QStringList done;
    for (const Entry& e : kEntries) {
        const qsizetype slash = e.pattern.lastIndexOf(u'/');
        if (slash < 0) continue;
        const QStringView folders = e.pattern.first(slash);
        if (done.contains(folders)) continue;
        done << folders.toString();
        collectFolders(folder, folders.split(u'/'), 0, out);
    }
    return out;
}

} // namespace ProgramFolder

} // namespace campionix
