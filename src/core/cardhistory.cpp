/*
 * Works out where each archive's history and lookup files lie, who this workstation and user are,
 * whether every history of a program folder checks out, and which fields differ between two
 * versions of a card. verifyFolder lists the history folder, maps each history back to its archive
 * through ProgramFolder, and hands both paths, the lookup and the record size to History::verify.
 * It then adds up the counts and tags each problem with its archive name. FolderCheck::ok reads
 * those problems afterwards.
 */
#include "core/cardhistory.h"

#include "core/programfolder.h"
#include "storage/codepage.h"
#include "storage/shorttext.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace campionix::CardHistory {

// The name comes from the archive's file name alone, joined to the archive's absolute folder, so a
// relative archivePath resolves against the current directory.
QString historyPath(const QString& archivePath) {
    const QFileInfo info(archivePath);
    return QDir(info.absolutePath()).filePath(historyFileName(info.fileName()));
}

QString lookupPath(const QString& archivePath) {
    const QFileInfo info(archivePath);
    return QDir(info.absolutePath()).filePath(historyLookupName(info.fileName()));
}

Target targetOf(const QString& archivePath) {
    return {historyPath(archivePath), lookupPath(archivePath)};
}

History::Author author(const QDateTime& when) {
    History::Author a;
    a.when = when;
    a.host = QSysInfo::machineHostName();
    // The user's name as the system knows it; the login's variable where it has none.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        a.user = QString::fromLocal8Bit(pw->pw_name);
    if (a.user.isEmpty()) a.user = qEnvironmentVariable("USER");
    return a;
}

// Only Recovered problems (a torn card brought back) are tolerated; any other kind fails the
// check, and no problems at all passes it.
bool FolderCheck::ok() const {
    for (const FolderProblem& p : problems)
        if (p.problem.kind != History::Problem::Recovered) return false;
    return true;
}

FolderCheck verifyFolder(const QString& folder, const History::Author& author) {
    FolderCheck check;
    const QDir histories(QDir(folder).filePath(kHistoryFolder));
    // Only regular files matching "*.sto", sorted by name, so histories are always verified in the
    // same order.
    const QStringList names = histories.entryList({QStringLiteral("*.sto")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString relative = kHistoryFolder + u'/' + name;
        const QString archive = ProgramFolder::archiveOfHistory(relative);
        // A history that maps to no archive is skipped and is not counted in `archives`.
        if (archive.isEmpty()) continue;
        const QString archivePath = QDir(folder).filePath(archive);
        const History::Verification v =
            History::verify(archivePath, histories.filePath(name), lookupPath(archivePath),
                            ProgramFolder::recordSizeOf(archive), author);
        ++check.archives;
        check.entries += v.entries;
        check.cards += v.cards;
        for (const History::Problem& p : v.problems)
            check.problems.append({archive, p});
    }
    return check;
}

// Each FieldChange points into `layout.fields`, so the result is only valid while `layout` lives.
QList<FieldChange> changedFields(const RecordLayout& layout, const QByteArray& before,
                                 const QByteArray& after) {
    QList<FieldChange> out;
    auto text = [](const QByteArray& card, const FieldDef& f) {
        // A card too short to hold the field, such as an empty one, reads as empty text: against
        // no card, every field with text is reported.
        return card.size() >= f.end() ? readShortText(card.constData() + f.offset, f.capacity) : QString();
    };
    // Numbered fields of a card with thirty lines are its lines; files and descriptions are not.
    auto lineOf = [](const FieldDef& f) {
        return f.number > 0 && f.prefix != "File" && f.prefix != "Desc" ? f.number : 0;
    };
    for (const FieldDef& f : layout.fields) {
        const QString a = text(before, f);
        const QString b = text(after, f);
        if (a != b) out.append({&f, lineOf(f), a, b});
    }
    return out;
}

} // namespace campionix::CardHistory
