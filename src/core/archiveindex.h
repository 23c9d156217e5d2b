#pragma once

#include "storage/cardindex.h"
#include "storage/history.h"
#include "storage/record.h"
#include "storage/scanner.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// The index of each archive of the program folder (storage/cardindex.h): which fields it keeps
// for the clients, the models and the reports, where it lies, the scans of the lists and
// searches that read it, and the one way every card is stored.
namespace campionix::ArchiveIndex {

// The fields the index keeps for cards of `recordSize` bytes (clients, models, reports): those
// the list windows, the searches, the out-of-limit list and the trend read.
const CardIndex::Fields& fieldsOf(int recordSize);

// What this workstation knows of the archive at `archivePath` (its index beside its history).
CardIndex::Catalog& catalogOf(const QString& archivePath, int recordSize);

// The 0-based indexes, in file order, of the reports whose number is stored as `number` (its
// significant bytes): from what the view knows.
std::vector<qint64> reportsNumbered(const CardIndex::View& view, QByteArrayView number);

// A pass over an archive like RecordScan (storage/scanner.h), answered from the archive's index:
// only the index's fields are read. A filter or test on a field the index does not keep makes
// the pass read the archive itself.
class IndexScan {
  public:
    IndexScan(QString path, int recordSize);

    void add(FieldFilter filter);
    void addSearch(const FieldDef& field, QStringView text);
    // A test on the record, run after the field filters; it reads only the index's fields.
    void require(std::function<bool(const char* record)> test) { m_tests.push_back(std::move(test)); }

    // Calls `hit(record, index)` for each passing record in file order; the record holds the
    // index's fields (the others may read as empty texts). When the pass has to start again
    // (the index turned out damaged half way) `restart()` is called first: the caller forgets
    // what it was given. Returns the records looked at. Throws ArchiveError (a missing archive
    // is created empty). `starting(cards)`, when given, is told the archive's number of cards
    // before the pass over the index (a list makes room for its lines at once).
    qint64 run(const std::function<void(const char* record, qint64 index)>& hit,
               const std::function<void()>& restart = {},
               const std::function<void(qint64 cards)>& starting = {}) const;

  private:
    QString m_path;
    int m_recordSize;
    std::vector<FieldFilter> m_filters;
    std::vector<std::function<bool(const char*)>> m_tests;
    bool m_indexed = true;
};

// ---- Storing a card ----

// What a store asks its caller.
struct StoreSteps {
    // Looked at before the write with what this workstation knows of the archive (no lock held),
    // and again under the lock: `index` is the card's 0-based index, -1 for a new card. It may
    // change what collect() gives (the report number) and returns the question the user must
    // answer before the write, or an empty text.
    std::function<QString(const CardIndex::View& view, qint64 index)> check;
    // Asks the question (no lock is held meanwhile); false: the card is not stored.
    std::function<bool(const QString& question)> ask;
    // The card to store.
    std::function<void(Record& record)> collect;
    // The kind an overwrite of the card records in the history (a change by default).
    std::function<History::Kind(const Record& record)> changeKind;
};

struct Stored {
    bool stored = false;
    qint64 position = 0; // 1-based, after the write
};

// Stores the card at `index` (0-based; -1 appends a new card) into the archive at `path`, as
// every card window's Save does: the check without the lock, the archive's exclusive lock only
// for the write (a check again from memory, the history entry, the card, the index's record).
// Throws ArchiveError.
Stored store(const QString& path, const RecordLayout& layout, qint64 index, const History::Author& author,
             const StoreSteps& steps);

} // namespace campionix::ArchiveIndex
