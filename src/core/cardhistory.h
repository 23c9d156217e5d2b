#pragma once

#include "storage/history.h"
#include "storage/record.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The history of the cards of the program folder's archives: where each
// history lies, who this workstation is, the check of every history of the
// folder, and what changed from one version of a card to the next.
namespace campionix::CardHistory {

// "<folder of the archive>/Storico/<archive name>.sto", and its lookup.
QString historyPath(const QString& archivePath);
QString lookupPath(const QString& archivePath);

// This workstation's host name and user, at `when`.
History::Author author(const QDateTime& when);

// The history of `archivePath` ready for one card write.
struct Target {
    QString history;
    QString lookup;
};
Target targetOf(const QString& archivePath);

// One problem of one archive's history.
struct FolderProblem {
    QString archive; // "Clienti.pro", "2026.rap"
    History::Problem problem;
};

struct FolderCheck {
    int archives = 0;   // histories verified
    qint64 entries = 0; // entries read
    qint64 cards = 0;   // cards compared with their last version
    QList<FolderProblem> problems;
    bool ok() const;
};

// Verifies every history of the program folder `folder` (see History::verify);
// a card left torn is brought back first, recorded as done by `author`.
FolderCheck verifyFolder(const QString& folder, const History::Author& author);

// One field that differs between two versions of a card: `line` is the result or
// parameter line (1–30) of a numbered field of a card with lines, 0 otherwise.
struct FieldChange {
    const FieldDef* field = nullptr;
    int line = 0;
    QString before;
    QString after;
};

// The fields whose text (as the card shows it) differs between `before` and
// `after` (either may be empty: no card), in the layout's order.
QList<FieldChange> changedFields(const RecordLayout& layout, const QByteArray& before,
                                 const QByteArray& after);

} // namespace campionix::CardHistory
