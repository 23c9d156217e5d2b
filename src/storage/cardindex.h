#pragma once

#include "storage/history.h"
#include "storage/posixfile.h"
#include "storage/record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace campionix {
class NewFile;
}

// The index of an archive: for every card, the few fields the list windows, the searches, the
// out-of-limit list and the trend read, kept in a file of its own beside the card history
// ("Storico/<archive>.idx" is the caller's choice of name). What a workstation knows of an
// archive is brought up to date from the history, which every workstation appends to under the
// archive's lock: only what changed since the last look is read. The index is trusted only as
// far as it can show: a change the history does not explain (another program writing the
// archive) is noticed through the archive's size and time of last modification, which every
// save records in the index after its write, and is answered by a full re-read of the archive.
// The archive stays the only truth; the index can be deleted at any time. The byte layout is
// written down in docs/indice.md; this is its one reader and writer.
namespace campionix {

class TArchivioSchede;

namespace CardIndex {

// The fields an archive's index keeps for every card, in the order of its entries.
struct Fields {
    int recordSize = 0;
    std::vector<FieldDef> fields;
    // Positions in `fields` of the ones a workstation keeps in memory for every card (what a
    // save must know about the other cards: the report number).
    std::vector<int> kept;
    quint64 id = 0; // fingerprint of the list: an index made for another list is made again

    static Fields of(int recordSize, std::vector<FieldDef> fields, std::vector<int> kept = {});
    // The field (by offset and capacity) is one of them.
    bool holds(int offset, int capacity) const;
};

struct Paths {
    QString archive;
    QString history; // the card history (storage/history.h)
    QString lookup;  // its lookup
    QString index;   // the index file
};

// How a workstation came to know what it knows of one archive, counted since the start (for
// the tests and the benchmark).
struct Counters {
    int rebuilds = 0;       // full re-reads of the archive
    int loads = 0;          // index files read whole to learn the kept fields
    int rewrites = 0;       // index files written anew with what changed
    qint64 tailEntries = 0; // history entries read since a known position
    int lockedLooks = 0;    // looks taken again under the shared lock (a save was under way)
    int archiveScans = 0;   // actions answered by reading the archive, the index not usable
};

// What the whole index says, read through the file as it is (for the tests): its state and the
// cards' fields in order.
struct Dump {
    bool readable = false;
    qint64 covered = 0;
    quint64 generation = 0;
    std::vector<QByteArray> entries;
};

class Catalog;

namespace detail {
struct Knowledge;
struct Head;
} // namespace detail

// One user action's look at an archive: open while the action lasts, for one archive open in
// `archive`. Built before any lock is taken: it brings what this workstation knows up to date.
class View {
  public:
    enum class Purpose {
        Read,  // a list or a search
        Write, // a save: the history is opened for appending, the index for its record
    };
    View(Catalog& catalog, TArchivioSchede& archive, Purpose purpose);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // What this workstation knows of the archive is up to date and trusted.
    bool known() const { return m_known; }
    qint64 count() const;

    // The 0-based indexes, in file order, of the cards whose kept field `kept` (its position in
    // Fields::kept) holds `bytes` (its significant bytes, as storedBytes gives them). Read from
    // memory when known; otherwise the field of every card is read from the archive.
    std::vector<qint64> cardsWith(int kept, QByteArrayView bytes) const;

    // Every card in file order, as a record in which the index's fields are filled (the others
    // may read as empty texts): `hit(record, index)`. From the index when it can serve, otherwise
    // from the archive itself; when the index turns out damaged half way, `restart()` is called
    // and the pass starts again. Returns the cards handed on. Throws ArchiveError when the archive
    // cannot be read.
    qint64 forEach(const std::function<void()>& restart,
                   const std::function<void(const char* record, qint64 index)>& hit);

    // ---- A save (Purpose::Write) ----

    // Under the archive's exclusive lock (taken after the view was built): the archive and the
    // history are looked at again and what changed is read. False when what changed is not
    // explained by the history (or cannot be read cheaply): release the lock and build a new view.
    bool confirm();
    // Tells `journal` what this workstation knows of the history, for the write of card `index`.
    void prepare(History::Journal& journal, qint64 index);
    // The card `record` is written at `index` with `journal` (still under the lock): what this
    // workstation knows follows, and the index records the archive as the save left it.
    void written(const History::Journal& journal, qint64 index, const char* record);

  private:
    friend class Catalog;
    bool lockShared();
    void unlockShared();
    bool lookAgain();
    qint64 scanArchive(const std::function<void(const char*, qint64)>& hit);

    Catalog& m_catalog;
    TArchivioSchede& m_archive;
    Purpose m_purpose;
    Posix::Descriptor m_history;
    Posix::FileStat m_historyStat; // size -1: no history
    Posix::Descriptor m_index;
    bool m_indexWritable = false;
    QByteArray m_indexHead; // the index file's first bytes as read in this action (null: not read)
    bool m_known = false;
    bool m_recorded = false; // the index's record explains the archive and the history as known
    bool m_tornTail = false; // the history ends with an entry cut short (the journal cuts it away)
    std::unique_ptr<Posix::FileLock> m_shared;
};

// What one workstation knows of one archive, for the whole run (one per archive path; one
// thread uses it).
class Catalog {
  public:
    Catalog(Paths paths, Fields fields);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    const Paths& paths() const { return m_paths; }
    const Fields& fields() const { return m_fields; }
    const Counters& counters() const { return m_counters; }
    // Forgets everything known (the next action reads the index file or the archive again).
    void forget();

    // Reads the index file as it is, without any check against the archive (for the tests).
    static Dump dump(const QString& indexPath, const Fields& fields);

    // The process-wide catalog of the archive `paths.archive` (made on first use).
    static Catalog& of(const Paths& paths, const Fields& fields);
    // Forgets every catalog (for the tests: a workstation started anew).
    static void forgetAll();

    // The fields of `record` as an index entry keeps them (significant bytes only), and back
    // into `record` (a zeroed record of the archive's size).
    static QByteArray encode(const Fields& fields, const char* record, qint64 latest);
    static bool decode(const Fields& fields, const char* entry, qint64 length, char* record);

  private:
    friend class View;

    bool update(View& view);
    int look(View& view, detail::Head& head);
    bool load(View& view, const detail::Head& head);
    bool rebuild(View& view);
    bool readTail(View& view, qint64 from, qint64 to, std::vector<History::Entry>& out, qint64* wholeEnd);
    void apply(const History::Entry& entry);
    bool readIndexHead(View& view);
    bool stream(View& view, const detail::Head& head,
                const std::function<bool(qint64 index, const char* entry, qint64 length)>& visit);
    bool publish(View& view, NewFile& file, const QByteArray& head);

    Paths m_paths;
    Fields m_fields;
    std::unique_ptr<detail::Knowledge> m_k;
    Counters m_counters;
};

} // namespace CardIndex

} // namespace campionix
