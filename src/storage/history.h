#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The history of an archive: an append-only file of hash-chained entries, one
// for every card written (its bytes before and after, compressed), appended and
// synced under the archive's exclusive lock before the card itself is written.
// The byte layout is written down in docs/storico.md; this is its one reader
// and writer.
namespace campionix::History {

// ---- Hashes ----

// SHA-256 (32 bytes).
QByteArray sha256(const char* data, qint64 size);
// XXH64 with seed 0: the quick fingerprint of a card an entry keeps.
quint64 fingerprint(const char* data, qint64 size);
inline quint64 fingerprint(const QByteArray& bytes) {
    return fingerprint(bytes.constData(), bytes.size());
}

// ---- Layout ----

constexpr int kFileHeaderSize = 64;
constexpr int kEntryHeaderSize = 112;
constexpr int kTrailerSize = 40;
// Longer entries are not entries: a length above it is damage.
constexpr qint64 kMaxEntry = qint64(1) << 20;

enum class Kind : quint8 {
    New = 1,         // a card appended: its bytes
    Change = 2,      // a card overwritten: its bytes before and after
    BroughtBack = 3, // an earlier version shown again and saved
    Recovery = 4,    // a save that did not complete, undone: the card as it is again
};

// Who wrote an entry, and when (local time, its UTC offset kept).
struct Author {
    QDateTime when;
    QString host;
    QString user;
};

struct FileHeader {
    int recordSize = 0;
    QByteArray fileId; // 16 bytes, made when the file is made
    QByteArray hash;   // SHA-256 of the 64 header bytes: where the chain starts
};

// One entry. The header fields are always there; `newBlock`/`oldBlock` only
// when the entry was read whole.
struct Entry {
    qint64 offset = 0; // in the file
    qint64 length = 0;
    quint64 sequence = 0;      // 1 for the first entry of the file
    qint64 index = 0;          // 0-based index of the card
    qint64 previousOfCard = 0; // offset of the entry before of the same card, 0 for none
    qint64 timeMs = 0;         // since 1970-01-01 UTC
    int utcOffset = 0;         // seconds
    Kind kind = Kind::New;
    bool hasOld = false;
    bool hasNew = false;
    int cardSize = 0;
    quint64 oldPrint = 0;
    quint64 newPrint = 0;
    QByteArray previousHash; // of the entry before (or of the file header)
    QByteArray hash;         // of this entry
    QString host;
    QString user;
    QByteArray newBlock;
    QByteArray oldBlock;
    bool altered = false; // its hash was checked and does not match

    QDateTime when() const;
    // The cards, decompressed; empty when absent or unreadable.
    QByteArray newCard() const;
    QByteArray oldCard() const;
};

// The 64 bytes that start a history of cards of `recordSize` bytes.
QByteArray makeFileHeader(int recordSize, const QByteArray& fileId);
bool readFileHeader(const QByteArray& bytes, FileHeader& out);

struct NewEntry {
    quint64 sequence = 1;
    qint64 index = 0;
    qint64 previousOfCard = 0;
    Kind kind = Kind::New;
    Author author;
    QByteArray oldCard; // empty: none
    QByteArray newCard; // empty: none
    QByteArray previousHash;
};
QByteArray encodeEntry(const NewEntry& e);

enum class Parsed {
    Whole,      // a whole entry (its hash checked when asked)
    Incomplete, // the bytes end inside the entry
    Damaged,    // not an entry: wrong marks or lengths
    Altered,    // an entry whose hash does not match its bytes
};
// Reads the entry at the start of `data` (at most `available` bytes). With
// `withPayload` the names and the card blocks are kept too.
Parsed parseEntry(const char* data, qint64 available, Entry& out, bool checkHash, bool withPayload);

// ---- Reading a history file ----

// A history file open for reading (no lock: a reader meets whole entries or
// leaves an incomplete last one aside).
class Reader {
  public:
    // Takes a descriptor the caller keeps open.
    explicit Reader(int fd);
    // Reads and checks the file header; false when the file is not a history.
    bool open();
    // Takes the size and header the caller has already read (nothing is read).
    void adopt(qint64 size, const FileHeader& header) {
        m_size = size;
        m_header = header;
    }
    const FileHeader& header() const { return m_header; }
    qint64 size() const { return m_size; }
    // The entry at `offset`, read whole and checked.
    Parsed entryAt(qint64 offset, Entry& out);
    // The last entry, found through its trailer (`out.offset` 0 and Whole: the
    // file has none). Otherwise: Altered (the last entry does not match its hash),
    // Incomplete (the file ends inside an entry: `out` is the whole one before it
    // and `*wholeEnd` where it ends) or Damaged.
    Parsed lastEntry(Entry& out, qint64* wholeEnd = nullptr);
    bool read(char* data, qint64 size, qint64 offset);
    void grew(qint64 size) { m_size = size; }
    // Visits the headers of the entries from `from` on, in large reads; stops at
    // the first that is not whole (`*stoppedBy` says why) and returns where the
    // whole ones end. `checkHash` checks each entry's hash as well (`altered`).
    // `visit` returning false stops.
    qint64 scan(qint64 from, bool checkHash, const std::function<bool(const Entry&)>& visit,
                Parsed* stoppedBy = nullptr, bool withPayload = false);

  private:
    int m_fd;
    qint64 m_size = 0;
    FileHeader m_header;
};

// ---- The lookup: the latest entry of every card ----

// Kept beside the history ("<history>.stx" is the caller's choice), replaced as a
// whole, never trusted beyond what it can show: it names the history it belongs
// to and the hash of the last entry it covers, and entries after that are read
// from the history itself. It can be deleted at any time.
class Locator {
  public:
    // Prepares the look-up of `reader`'s history with the lookup file at `path`.
    void prepare(Reader& reader, const QString& path);
    // Offset of the latest entry of card `index`, 0 for none.
    qint64 latestOf(qint64 index);
    // An entry added after prepare().
    void added(const Entry& e);
    // Bytes of history the lookup file does not cover.
    qint64 uncovered() const { return m_size - m_covered; }
    // Writes the lookup file anew, covering the whole history; false on failure.
    bool write(Reader& reader);
    // History bytes the lookup file covers (after write(): all of them).
    qint64 covered() const { return m_covered; }
    // The offset of the latest entry of every card 0 … count − 1 (0: none).
    std::vector<qint64> latestOfAll(qint64 count);

  private:
    bool loadAll(); // every slot of the file into memory

    QString m_path;
    int m_fd = -1; // the lookup file, while open
    qint64 m_covered = 0;
    qint64 m_size = 0;
    qint64 m_slots = 0;
    bool m_valid = false;
    bool m_allLoaded = false;
    std::vector<qint64> m_all;
    std::map<qint64, qint64> m_tail; // index -> latest offset among the entries not covered
    QByteArray m_lastHash;
    quint64 m_lastSequence = 0;

  public:
    Locator() = default;
    ~Locator();
    Locator(const Locator&) = delete;
    Locator& operator=(const Locator&) = delete;
};

// ---- Writing: the journal of one card write ----

// What a recovery found and did (for the caller to tell the user).
struct Recovered {
    qint64 index = 0;
    bool cardWrittenBack = false; // a torn card got its old bytes again
};

// The history side of one card write, driven by TArchivioSchede::writeNext
// under the archive's exclusive lock. Every step returns false with errno set
// on a failure.
class Journal {
  public:
    Journal(const QString& historyPath, const QString& lookupPath, const Author& author);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The kind an overwrite records (Change, or BroughtBack).
    Kind changeKind = Kind::Change;

    // What the caller has already read of the history, under the archive's lock: the journal
    // then opens nothing and looks for nothing it is told.
    struct Known {
        int fd = -1;          // the history, open for reading and appending; the caller closes it
        qint64 size = 0;      // its size, ending where its last whole entry ends
        FileHeader header;    // its file header
        Entry last;           // the header fields of its last entry (offset 0: none)
        bool settled = false; // the card write the last entry announced is known to be done
    };
    void use(const Known& known);
    // The offset of the latest entry of the card the next record() writes, when the caller
    // knows it (0: none); -1: the journal finds it through the lookup.
    qint64 previousOfCard = -1;
    // Prepare the lookup even when previousOfCard is told, so that finish() writes it anew
    // when it lags (see lookupCovered()).
    bool keepLookup = false;

    // Opens (or makes) the history and brings back a card the last save left
    // torn; `count` is the archive's number of cards.
    bool begin(int archiveFd, int recordSize, qint64 count);
    // Appends and syncs the entry of card `index` going from `oldCard` (empty for
    // a new card) to `newCard`. An unchanged card adds nothing.
    bool record(qint64 index, const QByteArray& oldCard, const QByteArray& newCard);
    // The card write failed and the card holds its old bytes again: the entry goes.
    void takeBack();
    // The card is written: the lookup is brought up to date when due; closes.
    void finish();

    bool recorded() const { return m_recordedAt >= 0; }
    const QList<Recovered>& recovered() const { return m_recovered; }
    // The last entry of the history (the one record() appended, after a record), its header
    // fields; the history's size and header.
    const Entry& last() const { return m_last; }
    qint64 size() const { return m_reader ? m_reader->size() : 0; }
    const FileHeader* header() const { return m_reader ? &m_reader->header() : nullptr; }
    // History bytes the lookup covers after finish(), or -1 when it was not looked at.
    qint64 lookupCovered() const { return m_lookupCovered; }

  private:
    bool append(const NewEntry& e, Entry* written);
    bool recoverLast(int archiveFd, int recordSize, qint64 count);
    bool openHistory();

    QString m_path;
    QString m_lookupPath;
    Author m_author;
    int m_fd = -1;
    bool m_ownFd = true;
    std::optional<Known> m_known;
    qint64 m_lookupCovered = -1;
    std::unique_ptr<Reader> m_reader;
    Locator m_locator;
    bool m_located = false;
    Entry m_last; // the last entry of the file (sequence 0: none)
    qint64 m_recordedAt = -1;
    QList<Recovered> m_recovered;
};

// ---- Verification ----

struct Problem {
    enum Kind {
        NotAHistory,    // the file does not start as a history
        Unreadable,     // the file cannot be read (`cause`)
        Damaged,        // entry `a` and after cannot be read
        Incomplete,     // the last entry, number `a`, is cut short
        Altered,        // entry `a` does not match its hash
        Removed,        // entries `a` to `b` are missing
        Swapped,        // entries `a` and `b` are in each other's place
        Moved,          // entry `a` is out of its place
        ChainBroken,    // entry `a` does not follow the one before it
        CardChanged,    // card `a` (1-based) is not the last version the history holds
        CardMissing,    // card `a` (1-based) is not in the archive any more
        ArchiveMissing, // the history's archive is not there
        Recovered,      // card `a` (1-based), torn by an interrupted save, was brought back
    };
    Kind kind;
    qint64 a = 0;
    qint64 b = 0;
    QString cause;
};

struct Verification {
    qint64 entries = 0; // entries read
    qint64 cards = 0;   // cards compared with their last version
    QList<Problem> problems;
    // Only Recovered notes: nothing wrong.
    bool ok() const;
};

// Verifies the history at `historyPath` of the archive at `archivePath`:
// every entry whole and in its chain, and every card with a history equal to its
// last version. A torn card left by an interrupted save is first brought back
// (under the archive's exclusive lock, recorded by `author`), then everything is
// read under the shared lock.
Verification verify(const QString& archivePath, const QString& historyPath, const QString& lookupPath,
                    int recordSize, const Author& author);

// The entries of card `index`, newest first, each read whole and checked; an
// empty list when the history does not exist. `ok` false when the history
// cannot be read.
QList<Entry> entriesOfCard(const QString& historyPath, const QString& lookupPath, qint64 index,
                           bool* ok = nullptr);

// The end of the last whole entry of the history open at `fd` (for a copy that
// must not hold an entry cut short), or -1 with errno set.
qint64 wholeSize(int fd);

} // namespace campionix::History
