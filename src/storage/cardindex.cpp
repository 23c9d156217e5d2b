#include "storage/cardindex.h"

#include "storage/archivio.h"
#include "storage/durablefile.h"
#include "storage/scanner.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace campionix::CardIndex {

// ---- Layout (docs/indice.md) ----

namespace {

const char kMagic[8] = {'C', 'X', 'I', 'N', 'D', 'X', '0', '1'};
const char kRecordMagic[8] = {'C', 'X', 'I', 'R', 'E', 'C', '0', '1'};
constexpr int kVersion = 1;
// The header (192 bytes), then the record of the archive as the last save left it (128 bytes),
// then the entries.
constexpr int kRecordAt = 192;
constexpr int kRecordSize = 128;
constexpr int kHeadSize = kRecordAt + kRecordSize;
constexpr int kEntryFixed = 16;
constexpr qint64 kMaxEntry = qint64(1) << 20;
// Bytes read or written at a time (a network share's client cuts larger requests to 1 MiB anyway).
constexpr qint64 kBlock = qint64(1) << 20;
// Entries kept in memory between actions up to this size; larger indexes are read each time.
constexpr qint64 kCacheLimit = qint64(8) << 20;
// History bytes past the index file (or cards changed since) before the index is written anew.
constexpr qint64 kRewriteAfter = qint64(256) << 10;
constexpr size_t kRewriteCards = 2000;
// History bytes past the lookup before a save has the journal write it anew (as the journal does).
constexpr qint64 kLookupRefresh = qint64(256) << 10;

template <typename T> void put(char* b, int at, T v) {
    qToLittleEndian<T>(v, b + at);
}
template <typename T> T get(const char* p, int at) {
    return qFromLittleEndian<T>(p + at);
}

quint32 checkOf(const char* data, qint64 size) {
    return quint32(History::fingerprint(data, size));
}

QByteArray zeros(int n) {
    return QByteArray(n, '\0');
}

} // namespace

namespace detail {

// The history as an action found it.
struct HistoryState {
    bool there = false;
    QByteArray fileId; // 16 zero bytes when there is none
    qint64 end = 0;    // 0 when there is none
    QByteArray lastHash;
};

} // namespace detail

using detail::HistoryState;

Fields Fields::of(int recordSize, std::vector<FieldDef> fields, std::vector<int> kept) {
    Fields f;
    f.recordSize = recordSize;
    f.fields = std::move(fields);
    f.kept = std::move(kept);
    QByteArray list(8 + 8 * qsizetype(f.fields.size()), '\0');
    put<quint32>(list.data(), 0, quint32(recordSize));
    put<quint32>(list.data(), 4, quint32(f.fields.size()));
    for (size_t i = 0; i < f.fields.size(); ++i) {
        put<quint32>(list.data(), int(8 + 8 * i), quint32(f.fields[i].offset));
        put<quint32>(list.data(), int(12 + 8 * i), quint32(f.fields[i].capacity));
    }
    f.id = History::fingerprint(list);
    return f;
}

bool Fields::holds(int offset, int capacity) const {
    for (const FieldDef& f : fields)
        if (f.offset == offset && f.capacity == capacity) return true;
    return false;
}

QByteArray Catalog::encode(const Fields& fields, const char* record, qint64 latest) {
    qint64 length = kEntryFixed;
    std::vector<QByteArrayView> values;
    values.reserve(fields.fields.size());
    for (const FieldDef& f : fields.fields) {
        values.push_back(storedBytes(record, f));
        length += 1 + values.back().size();
    }
    QByteArray e(length, Qt::Uninitialized);
    char* p = e.data();
    put<quint32>(p, 0, quint32(length));
    put<quint64>(p, 8, quint64(latest));
    char* at = p + kEntryFixed;
    for (const QByteArrayView v : values) {
        *at++ = char(v.size());
        std::memcpy(at, v.data(), size_t(v.size()));
        at += v.size();
    }
    put<quint32>(p, 4, checkOf(p + 8, length - 8));
    return e;
}

namespace {

// The entry at `p` (at most `available` bytes): its length, or 0 when it is not a whole entry
// whose check matches.
qint64 entryLength(const char* p, qint64 available, size_t fieldCount) {
    if (available < kEntryFixed) return 0;
    const qint64 length = get<quint32>(p, 0);
    if (length < kEntryFixed + qint64(fieldCount) || length > kMaxEntry || length > available) return 0;
    if (get<quint32>(p, 4) != checkOf(p + 8, length - 8)) return 0;
    return length;
}

// Walks the fields of a checked entry; false when they do not fill it exactly.
template <typename Visit>
bool walkFields(const Fields& fields, const char* entry, qint64 length, Visit visit) {
    const char* at = entry + kEntryFixed;
    const char* end = entry + length;
    for (size_t i = 0; i < fields.fields.size(); ++i) {
        if (at >= end) return false;
        const int n = static_cast<unsigned char>(*at);
        if (n > fields.fields[i].capacity || at + 1 + n > end) return false;
        visit(i, at);
        at += 1 + n;
    }
    return at == end;
}

} // namespace

bool Catalog::decode(const Fields& fields, const char* entry, qint64 length, char* record) {
    return walkFields(fields, entry, length, [&](size_t i, const char* stored) {
        const FieldDef& f = fields.fields[i];
        std::memcpy(record + f.offset, stored, size_t(1 + static_cast<unsigned char>(*stored)));
    });
}

// ---- What a workstation knows ----

namespace detail {

struct Knowledge {
    bool valid = false;
    // The archive and the history as they were when all this was last known to be true.
    Posix::FileStat archive;
    qint64 count = 0;
    bool historyThere = false;
    Posix::FileStat historyFile;
    History::FileHeader header;
    qint64 historyEnd = 0;
    History::Entry last; // header fields of the history's last entry (offset 0: none)
    bool settled = false;
    quint64 generation = 0;
    // Per card: the offset of its latest history entry (0: none; one slot more for the next
    // new card) and the kept fields.
    std::vector<qint64> latest;
    std::vector<std::vector<QByteArray>> kept;
    // The cards changed after the index file this was built on (whose entries end at history
    // offset overlayFrom): their history offset and index entry (empty: the card is not there).
    qint64 overlayFrom = 0;
    std::map<qint64, std::pair<qint64, QByteArray>> overlay;
    qint64 lookupCovered = -1;
    // The index file's entries, when small enough to keep: those of the file of this generation
    // and coverage.
    struct Cache {
        quint64 generation = 0;
        qint64 covered = 0;
        qint64 count = 0;
        QByteArray bytes;
        std::vector<qint64> starts;
    };
    std::optional<Cache> cache;

    QByteArray lastHash() const {
        if (!historyThere) return zeros(32);
        return last.offset ? last.hash : header.hash;
    }
    void setKept(const Fields& fields, qint64 index, const char* record) {
        for (size_t n = 0; n < fields.kept.size(); ++n) {
            auto& column = kept[n];
            if (qint64(column.size()) <= index) column.resize(size_t(index + 1));
            const QByteArrayView v = storedBytes(record, fields.fields[size_t(fields.kept[n])]);
            column[size_t(index)] = QByteArray(v.data(), v.size());
        }
    }
    void setLatest(qint64 index, qint64 offset) {
        if (index < 0 || index > (qint64(1) << 32)) return;
        if (qint64(latest.size()) <= index) latest.resize(size_t(index + 1), 0);
        latest[size_t(index)] = offset;
    }
    qint64 latestOf(qint64 index) const {
        return index >= 0 && index < qint64(latest.size()) ? latest[size_t(index)] : 0;
    }
};

// What the index file's first bytes say.
struct Head {
    bool head = false; // a header for these fields
    quint64 generation = 0;
    qint64 entries = 0;
    qint64 area = 0;
    QByteArray historyId;
    qint64 covered = 0;
    quint64 coveredSequence = 0;
    qint64 coveredLast = 0;
    QByteArray coveredHash;
    qint64 nextLatest = 0;
    bool record = false; // a whole record of the archive as the last save left it
    QByteArray recordHistoryId;
    qint64 recordEnd = 0;
    QByteArray recordHash;
    Posix::FileStat recordArchive;
    bool settled = false;
    // The history as read to compare it with the record (when it was read).
    bool historyRead = false;
    HistoryState history;
    History::FileHeader historyHeader;
};

} // namespace detail

using detail::Head;
using detail::Knowledge;

namespace {

enum State { Known, Loadable, Unsure };

QByteArray makeHead(const Fields& fields, qint64 entries, qint64 area, quint64 generation,
                    const HistoryState& h, quint64 sequence, qint64 lastOffset, qint64 nextLatest) {
    QByteArray b(kRecordAt, '\0');
    char* p = b.data();
    std::memcpy(p, kMagic, 8);
    put<quint32>(p, 8, kHeadSize);
    put<quint32>(p, 12, kVersion);
    put<quint32>(p, 16, quint32(fields.recordSize));
    put<quint32>(p, 20, quint32(fields.fields.size()));
    put<quint64>(p, 24, fields.id);
    put<quint64>(p, 32, quint64(entries));
    put<quint64>(p, 40, quint64(area));
    put<quint64>(p, 48, generation);
    std::memcpy(p + 56, h.fileId.constData(), 16);
    put<quint64>(p, 72, quint64(h.end));
    put<quint64>(p, 80, sequence);
    put<quint64>(p, 88, quint64(lastOffset));
    std::memcpy(p + 96, h.lastHash.constData(), 32);
    put<quint64>(p, 128, quint64(nextLatest));
    put<quint64>(p, 184, History::fingerprint(p, 184));
    return b;
}

QByteArray makeRecord(const HistoryState& h, const Posix::FileStat& archive, quint64 generation,
                      bool settled) {
    QByteArray b(kRecordSize, '\0');
    char* p = b.data();
    std::memcpy(p, kRecordMagic, 8);
    std::memcpy(p + 8, h.fileId.constData(), 16);
    put<quint64>(p, 24, quint64(h.end));
    std::memcpy(p + 32, h.lastHash.constData(), 32);
    put<quint64>(p, 64, quint64(archive.size));
    put<qint64>(p, 72, archive.modifiedSec);
    put<qint64>(p, 80, archive.modifiedNsec);
    put<quint64>(p, 88, generation);
    p[96] = settled ? 1 : 0;
    put<quint64>(p, 120, History::fingerprint(p, 120));
    return b;
}

} // namespace

namespace {

void parseHead(const QByteArray& b, const Fields& fields, Head& out) {
    out = Head();
    if (b.size() < kHeadSize) return;
    const char* p = b.constData();
    if (std::memcmp(p, kMagic, 8) != 0 || get<quint32>(p, 8) != quint32(kHeadSize) ||
        get<quint32>(p, 12) != quint32(kVersion) || get<quint64>(p, 184) != History::fingerprint(p, 184))
        return;
    if (get<quint32>(p, 16) != quint32(fields.recordSize) || get<quint32>(p, 20) != fields.fields.size() ||
        get<quint64>(p, 24) != fields.id)
        return;
    out.entries = qint64(get<quint64>(p, 32));
    out.area = qint64(get<quint64>(p, 40));
    out.generation = get<quint64>(p, 48);
    out.historyId = QByteArray(p + 56, 16);
    out.covered = qint64(get<quint64>(p, 72));
    out.coveredSequence = get<quint64>(p, 80);
    out.coveredLast = qint64(get<quint64>(p, 88));
    out.coveredHash = QByteArray(p + 96, 32);
    out.nextLatest = qint64(get<quint64>(p, 128));
    out.head = out.entries >= 0 && out.area >= out.entries * kEntryFixed && out.covered >= 0;
    if (!out.head) return;
    const char* r = p + kRecordAt;
    if (std::memcmp(r, kRecordMagic, 8) != 0 || get<quint64>(r, 120) != History::fingerprint(r, 120) ||
        get<quint64>(r, 88) != out.generation)
        return;
    out.record = true;
    out.recordHistoryId = QByteArray(r + 8, 16);
    out.recordEnd = qint64(get<quint64>(r, 24));
    out.recordHash = QByteArray(r + 32, 32);
    out.recordArchive.size = qint64(get<quint64>(r, 64));
    out.recordArchive.modifiedSec = get<qint64>(r, 72);
    out.recordArchive.modifiedNsec = get<qint64>(r, 80);
    out.settled = r[96] != 0;
}

// The index's record says the archive and the history are as `h` and `archive` are now.
bool recordMatches(const Head& head, const HistoryState& h, const Posix::FileStat& archive) {
    return head.head && head.record && head.recordHistoryId == h.fileId && head.recordEnd == h.end &&
           head.recordHash == h.lastHash && head.recordArchive.sameContentStamp(archive);
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// The history as a view found it: its size, and the hash of its last entry (read: the file
// header and the last 32 bytes).
bool historyState(int fd, const Posix::FileStat& stat, HistoryState& out, History::FileHeader* header) {
    out = HistoryState();
    out.fileId = zeros(16);
    out.lastHash = zeros(32);
    if (stat.size < 0) return true;
    out.there = true;
    out.end = stat.size;
    QByteArray bytes(History::kFileHeaderSize, '\0');
    if (!Posix::readAt(fd, bytes.data(), bytes.size(), 0) || !History::readFileHeader(bytes, *header))
        return false;
    out.fileId = header->fileId;
    if (stat.size == History::kFileHeaderSize) {
        out.lastHash = header->hash;
    } else if (stat.size < History::kFileHeaderSize + History::kEntryHeaderSize + History::kTrailerSize ||
               !Posix::readAt(fd, out.lastHash.data(), 32, stat.size - 32)) {
        return false;
    }
    return true;
}

HistoryState stateOf(const Knowledge& k) {
    HistoryState h;
    h.there = k.historyThere;
    h.fileId = k.historyThere ? k.header.fileId : zeros(16);
    h.end = k.historyThere ? k.historyEnd : 0;
    h.lastHash = k.lastHash();
    return h;
}

QMutex& registryMutex() {
    static QMutex m;
    return m;
}
std::map<QString, std::unique_ptr<Catalog>>& registry() {
    static std::map<QString, std::unique_ptr<Catalog>> r;
    return r;
}

} // namespace

// ---- The catalog ----

Catalog::Catalog(Paths paths, Fields fields)
    : m_paths(std::move(paths)), m_fields(std::move(fields)), m_k(std::make_unique<Knowledge>()) {}

Catalog::~Catalog() = default;

void Catalog::forget() {
    m_k = std::make_unique<Knowledge>();
}

Catalog& Catalog::of(const Paths& paths, const Fields& fields) {
    const QMutexLocker lock(&registryMutex());
    const QString key = QDir::cleanPath(QFileInfo(paths.archive).absoluteFilePath());
    auto& slot = registry()[key];
    if (!slot || slot->m_fields.id != fields.id || slot->m_paths.index != paths.index)
        slot = std::make_unique<Catalog>(paths, fields);
    return *slot;
}

void Catalog::forgetAll() {
    const QMutexLocker lock(&registryMutex());
    registry().clear();
}

// ---- Reading the history since a known position ----

bool Catalog::readTail(View& v, qint64 from, qint64 to, std::vector<History::Entry>& out, qint64* wholeEnd) {
    const Knowledge& k = *m_k;
    *wholeEnd = from;
    if (to <= from) return true;
    // One read, however many entries: each is cut apart and checked by its own marks and hash.
    QByteArray buffer(to - from, Qt::Uninitialized);
    const qint64 got = Posix::readSomeAt(v.m_history.get(), buffer.data(), buffer.size(), from);
    if (got < 0) return false;
    buffer.truncate(got);
    QByteArray expected = from == History::kFileHeaderSize ? k.header.hash : k.last.hash;
    qint64 at = 0;
    while (at < buffer.size()) {
        History::Entry e;
        const History::Parsed p =
            History::parseEntry(buffer.constData() + at, buffer.size() - at, e, true, true);
        if (p == History::Parsed::Incomplete) break; // a save under way, or one cut short
        e.offset = from + at;
        if (p != History::Parsed::Whole || e.previousHash != expected) return false;
        expected = e.hash;
        at += e.length;
        out.push_back(std::move(e));
        ++m_counters.tailEntries;
    }
    *wholeEnd = from + at;
    return true;
}

void Catalog::apply(const History::Entry& e) {
    Knowledge& k = *m_k;
    QByteArray entry;
    if (e.hasNew) {
        const QByteArray card = e.newCard();
        if (card.size() != m_fields.recordSize) {
            k.valid = false; // an entry that cannot be read: nothing after it can be followed
            return;
        }
        entry = encode(m_fields, card.constData(), e.offset);
        k.setKept(m_fields, e.index, card.constData());
    }
    k.overlay[e.index] = {e.offset, entry};
    k.setLatest(e.index, e.offset);
    k.last = e;
    k.last.newBlock.clear();
    k.last.oldBlock.clear();
}

// ---- One action's look ----

bool Catalog::readIndexHead(View& v) {
    if (!v.m_indexHead.isNull()) return !v.m_indexHead.isEmpty();
    v.m_indexHead = QByteArray("");
    if (!v.m_index) {
        if (v.m_purpose == View::Purpose::Write) {
            v.m_index.reset(Posix::open(m_paths.index, Posix::Read | Posix::Write | Posix::NoFollow));
            v.m_indexWritable = v.m_index.isOpen();
        }
        if (!v.m_index) v.m_index.reset(Posix::open(m_paths.index, Posix::Read | Posix::NoFollow));
        if (!v.m_index) return false;
    }
    // A small index is read whole at once for a list (its entries come with its first bytes),
    // unless this workstation keeps its entries: then only the first bytes are read.
    const bool whole = v.m_purpose == View::Purpose::Read && !m_k->cache;
    QByteArray head(whole ? kBlock : kHeadSize, Qt::Uninitialized);
    const qint64 got = Posix::readSomeAt(v.m_index.get(), head.data(), head.size(), 0);
    if (got < kHeadSize) return false;
    head.truncate(got);
    v.m_indexHead = head;
    return true;
}

int Catalog::look(View& v, Head& head) {
    Knowledge& k = *m_k;
    const Posix::FileStat& archive = v.m_archive.stat();
    const bool there = v.m_historyStat.size >= 0;
    const qint64 end = there ? v.m_historyStat.size : 0;
    bool changed = false;
    bool underWay = false;
    if (k.valid) {
        if (there != k.historyThere || (there && !v.m_historyStat.sameFile(k.historyFile)) ||
            end < k.historyEnd) {
            k.valid = false;
        } else if (end > k.historyEnd) {
            // What other workstations saved since the last look: the entries after it.
            std::vector<History::Entry> tail;
            qint64 wholeEnd = 0;
            if (!readTail(v, k.historyEnd, end, tail, &wholeEnd)) {
                k.valid = false;
            } else {
                for (const History::Entry& e : tail)
                    apply(e);
                if (k.valid) k.historyEnd = wholeEnd;
                changed = !tail.empty();
                underWay = wholeEnd != end;
            }
        }
    }
    const bool sameArchive = k.valid && k.archive.sameFile(archive);
    // Nothing happened since the last look: no save (the history) and nothing else (the archive).
    if (sameArchive && !changed && !underWay && k.archive.sameContentStamp(archive) &&
        v.m_purpose == View::Purpose::Read)
        return Known;
    readIndexHead(v);
    parseHead(v.m_indexHead, m_fields, head);
    if (sameArchive && !underWay) {
        v.m_recorded = recordMatches(head, stateOf(k), archive);
        if (v.m_recorded && head.generation == k.generation) {
            // Every save since wrote what it found and left: nothing but saves touched the archive.
            k.archive = archive;
            k.count = archive.size / m_fields.recordSize;
            k.settled = head.settled;
            return Known;
        }
        if (!changed && k.archive.sameContentStamp(archive)) {
            // Nothing happened since this workstation's own last look (the index's record may be missing).
            k.count = archive.size / m_fields.recordSize;
            return Known;
        }
    }
    if (underWay || !head.record) return Unsure;
    if (!historyState(v.m_history.get(), v.m_historyStat, head.history, &head.historyHeader)) return Unsure;
    head.historyRead = true;
    return recordMatches(head, head.history, archive) ? Loadable : Unsure;
}

bool Catalog::update(View& v) {
    Head head;
    int state = look(v, head);
    if (state == Known) return true;
    if (state == Loadable && load(v, head)) return true;
    // A save may be under way (its entry written, its card or the index's record not yet): look
    // again once it is done, under the shared lock.
    if (v.lockShared()) {
        ++m_counters.lockedLooks;
        v.m_archive.refresh();
        if (v.m_history && !Posix::stat(v.m_history.get(), v.m_historyStat)) v.m_historyStat.size = -1;
        v.m_indexHead = QByteArray();
        v.m_index.reset();
        state = look(v, head);
        const bool known = state == Known || (state == Loadable && load(v, head));
        v.unlockShared();
        if (known) return true;
    }
    // What happened is not explained by the history: the archive is read again.
    return rebuild(v);
}

// ---- Learning from the index file ----

bool Catalog::stream(View& v, const Head& head,
                     const std::function<bool(qint64, const char*, qint64)>& visit) {
    const qint64 total = kHeadSize + head.area;
    qint64 at = kHeadSize;
    // The first bytes read with the header hold the first entries.
    QByteArray buffer = v.m_indexHead;
    qint64 bufferAt = 0;
    for (qint64 index = 0; index < head.entries; ++index) {
        qint64 inBuffer = bufferAt + buffer.size() - at;
        const char* p = buffer.constData() + (at - bufferAt);
        if (inBuffer < kEntryFixed || inBuffer < qint64(get<quint32>(p, 0))) {
            const qint64 n = std::min(kBlock, total - at);
            if (n < kEntryFixed) return false;
            buffer = QByteArray(n, Qt::Uninitialized);
            const qint64 got = Posix::readSomeAt(v.m_index.get(), buffer.data(), n, at);
            if (got <= 0) return false;
            buffer.truncate(got);
            bufferAt = at;
            inBuffer = got;
            p = buffer.constData();
        }
        const qint64 length = entryLength(p, inBuffer, m_fields.fields.size());
        if (!length || !walkFields(m_fields, p, length, [](size_t, const char*) {})) return false;
        if (!visit(index, p, length)) return true;
        at += length;
    }
    return at == total;
}

bool Catalog::load(View& v, const Head& head) {
    auto fresh = std::make_unique<Knowledge>();
    Knowledge& k = *fresh;
    const Posix::FileStat& archive = v.m_archive.stat();
    HistoryState h = head.history;
    k.header = head.historyHeader;
    if (!head.historyRead && !historyState(v.m_history.get(), v.m_historyStat, h, &k.header)) return false;
    k.historyThere = h.there;
    k.historyFile = v.m_historyStat;
    k.kept.assign(m_fields.kept.size(), {});
    // The history the index was made with must still begin as it did, up to where it ended then.
    qint64 covered = head.covered;
    QByteArray coveredHash = head.coveredHash;
    if (h.there && head.historyId == zeros(16)) {
        // Made before the history began: everything in the history came after it.
        covered = History::kFileHeaderSize;
        coveredHash = k.header.hash;
    } else if (h.there) {
        if (head.historyId != h.fileId || covered < History::kFileHeaderSize || covered > h.end) return false;
        if (covered == History::kFileHeaderSize) {
            if (coveredHash != k.header.hash) return false;
        } else if (covered == h.end) {
            if (coveredHash != h.lastHash) return false;
        } else {
            QByteArray got(32, '\0');
            if (!Posix::readAt(v.m_history.get(), got.data(), 32, covered - 32) || got != coveredHash)
                return false;
        }
        if (covered > History::kFileHeaderSize) {
            k.last.offset = head.coveredLast;
            k.last.sequence = head.coveredSequence;
            k.last.hash = coveredHash;
        }
    } else if (head.historyId != zeros(16) || covered != 0) {
        return false;
    }
    const qint64 count = archive.size / m_fields.recordSize;
    k.latest.assign(size_t(std::max(head.entries, count) + 1), 0);
    k.latest[size_t(head.entries)] = head.nextLatest;
    for (auto& column : k.kept)
        column.assign(size_t(head.entries), {});
    const bool keep = head.area <= kCacheLimit;
    Knowledge::Cache c;
    c.generation = head.generation;
    c.covered = head.covered;
    c.count = head.entries;
    if (keep) {
        c.bytes.reserve(head.area);
        c.starts.reserve(size_t(head.entries));
    }
    QByteArray record(m_fields.recordSize, '\0');
    const bool whole = stream(v, head, [&](qint64 i, const char* entry, qint64 length) {
        k.latest[size_t(i)] = qint64(get<quint64>(entry, 8));
        if (!m_fields.kept.empty()) {
            decode(m_fields, entry, length, record.data());
            k.setKept(m_fields, i, record.constData());
        }
        if (keep) {
            c.starts.push_back(c.bytes.size());
            c.bytes.append(entry, length);
        }
        return true;
    });
    if (!whole) return false;
    if (keep) k.cache = std::move(c);
    k.generation = head.generation;
    k.overlayFrom = covered;
    k.historyEnd = covered;
    k.valid = true;
    ++m_counters.loads;
    // What was saved after the index was written, from the history.
    std::swap(m_k, fresh);
    if (h.there && h.end > covered) {
        std::vector<History::Entry> tail;
        qint64 wholeEnd = 0;
        if (!readTail(v, covered, h.end, tail, &wholeEnd) || wholeEnd != h.end) {
            m_k->valid = false;
            return false;
        }
        for (const History::Entry& e : tail)
            apply(e);
    }
    Knowledge& now = *m_k;
    now.historyEnd = h.end;
    now.archive = archive;
    now.count = count;
    now.settled = head.settled;
    // Every card of the archive has its entry.
    for (qint64 i = head.entries; now.valid && i < count; ++i) {
        const auto it = now.overlay.find(i);
        if (it == now.overlay.end() || it->second.second.isEmpty()) now.valid = false;
    }
    v.m_recorded = now.valid;
    return now.valid;
}

// ---- Reading the archive again ----

bool Catalog::publish(View& v, NewFile& file, const QByteArray& head) {
    if (!Posix::writeAt(file.fd(), head.constData(), head.size(), 0)) return false;
    const NewFile::Published p = file.publish(true, nullptr);
    if (p != NewFile::Published::Done && p != NewFile::Published::FolderNotSynced) return false;
    file.close(nullptr);
    // This action looks at the new file from here on.
    v.m_indexHead = QByteArray();
    v.m_index.reset();
    return true;
}

bool Catalog::rebuild(View& v) {
    ++m_counters.rebuilds;
    TArchivioSchede& archive = v.m_archive;
    const int R = m_fields.recordSize;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The last attempt reads the archive under the shared lock: no save comes between.
        const bool lockedThroughout = attempt == 2;
        auto shared = std::make_unique<Posix::FileLock>(archive.descriptor(), Posix::FileLock::Kind::Shared);
        const Posix::FileStat before = archive.refresh();
        if (!v.m_history) v.m_history.reset(Posix::open(m_paths.history, Posix::Read | Posix::NoFollow));
        if (!v.m_history || !Posix::stat(v.m_history.get(), v.m_historyStat)) {
            v.m_history.reset();
            v.m_historyStat = Posix::FileStat();
            v.m_historyStat.size = -1;
        }
        // The history as it is now, to its last whole entry; every card's latest entry.
        auto fresh = std::make_unique<Knowledge>();
        Knowledge& k = *fresh;
        HistoryState h;
        h.fileId = zeros(16);
        h.lastHash = zeros(32);
        const qint64 count = before.size / R;
        k.latest.assign(size_t(count + 1), 0);
        if (v.m_history) {
            History::Reader reader(v.m_history.get());
            if (!reader.open()) break;
            History::Entry last;
            qint64 wholeEnd = reader.size();
            if (reader.lastEntry(last, &wholeEnd) == History::Parsed::Damaged) break;
            reader.grew(wholeEnd); // an entry cut short at the end is not counted
            k.header = reader.header();
            k.historyThere = true;
            k.historyFile = v.m_historyStat;
            k.last = last;
            k.last.newBlock.clear();
            k.last.oldBlock.clear();
            h.there = true;
            h.fileId = k.header.fileId;
            h.end = wholeEnd;
            h.lastHash = last.offset ? last.hash : k.header.hash;
            History::Locator locator;
            locator.prepare(reader, m_paths.lookup);
            k.latest = locator.latestOfAll(count + 1);
            k.lookupCovered = locator.covered();
        }
        if (!lockedThroughout) shared.reset();

        // One pass over the archive: every card's entry, into a new index file as it goes.
        k.kept.assign(m_fields.kept.size(), {});
        quint64 generation = 0;
        while (!generation)
            generation = QRandomGenerator::system()->generate64();
        Posix::Descriptor folder(Posix::openFolder(folderOf(m_paths.index), true));
        std::unique_ptr<NewFile> out;
        if (folder) {
            out = std::make_unique<NewFile>(folder.get(), QFileInfo(m_paths.index).fileName(),
                                            QDir::toNativeSeparators(m_paths.index));
            if (!out->open(nullptr)) out.reset();
        }
        bool writing = out && Posix::writeAll(out->fd(), zeros(kHeadSize).constData(), kHeadSize);
        Knowledge::Cache c;
        c.generation = generation;
        c.covered = h.end;
        c.count = count;
        bool keep = true;
        QByteArray pending;
        qint64 area = 0;
        quint64 lastPrint = 0;
        const qint64 perBlock = std::max<qint64>(1, kBlock / R);
        QByteArray block;
        for (qint64 first = 0; first < count; first += perBlock) {
            const qint64 n = std::min(perBlock, count - first);
            block.resize(n * R);
            if (!Posix::readAt(archive.descriptor(), block.data(), block.size(), first * R)) {
                const int err = errno ? errno : EIO;
                throw ArchiveError(QStringLiteral("read %1: %2").arg(archive.path(), causeOf(err)), err,
                                   archive.path());
            }
            for (qint64 i = 0; i < n; ++i) {
                const char* card = block.constData() + i * R;
                const qint64 index = first + i;
                const QByteArray e = encode(m_fields, card, k.latest[size_t(index)]);
                k.setKept(m_fields, index, card);
                if (k.last.offset && index == k.last.index) lastPrint = History::fingerprint(card, R);
                area += e.size();
                if (keep && area > kCacheLimit) {
                    keep = false;
                    c.bytes = QByteArray();
                    c.starts = {};
                }
                if (keep) {
                    c.starts.push_back(c.bytes.size());
                    c.bytes += e;
                }
                if (writing) {
                    pending += e;
                    if (pending.size() >= kBlock) {
                        writing = Posix::writeAll(out->fd(), pending.constData(), pending.size());
                        pending.clear();
                    }
                }
            }
        }
        if (writing && !pending.isEmpty())
            writing = Posix::writeAll(out->fd(), pending.constData(), pending.size());

        if (!shared)
            shared = std::make_unique<Posix::FileLock>(archive.descriptor(), Posix::FileLock::Kind::Shared);
        const Posix::FileStat after = archive.refresh();
        Posix::FileStat historyNow;
        historyNow.size = -1;
        if (v.m_history && !Posix::stat(v.m_history.get(), historyNow)) historyNow.size = -2;
        if (!after.sameFile(before) || !after.sameContentStamp(before) ||
            historyNow.size != v.m_historyStat.size)
            continue; // written to meanwhile: read it again
        // The card the last entry announced is in the archive: that save is done.
        const bool settled =
            !k.last.offset ||
            (k.last.hasNew ? k.last.index < count && lastPrint == k.last.newPrint : k.last.index >= count);
        k.valid = true;
        k.archive = after;
        k.count = count;
        k.historyEnd = h.end;
        k.settled = settled;
        k.generation = generation;
        k.overlayFrom = h.end;
        if (writing)
            writing = publish(v, *out,
                              makeHead(m_fields, count, area, generation, h, k.last.sequence, k.last.offset,
                                       k.latestOf(count)) +
                                  makeRecord(h, after, generation, settled));
        if (keep && writing) k.cache = std::move(c);
        std::swap(m_k, fresh);
        v.m_recorded = writing;
        return true;
    }
    m_k->valid = false;
    return false;
}

Dump Catalog::dump(const QString& indexPath, const Fields& fields) {
    Dump d;
    Posix::Descriptor fd(Posix::open(indexPath, Posix::Read | Posix::NoFollow));
    if (!fd) return d;
    const qint64 size = Posix::size(fd.get());
    if (size < kHeadSize) return d;
    QByteArray bytes(size, '\0');
    if (!Posix::readAt(fd.get(), bytes.data(), size, 0)) return d;
    Head head;
    parseHead(bytes, fields, head);
    if (!head.head || kHeadSize + head.area != size) return d;
    qint64 at = kHeadSize;
    for (qint64 i = 0; i < head.entries; ++i) {
        const qint64 length = entryLength(bytes.constData() + at, size - at, fields.fields.size());
        if (!length) return d;
        d.entries.push_back(bytes.mid(at, length));
        at += length;
    }
    d.readable = at == size;
    d.covered = head.covered;
    d.generation = head.generation;
    return d;
}

// ---- The view of one action ----

View::View(Catalog& catalog, TArchivioSchede& archive, Purpose purpose)
    : m_catalog(catalog), m_archive(archive), m_purpose(purpose) {
    // The history is only opened: made only by the journal of a save, under the lock.
    if (purpose == Purpose::Write)
        m_history.reset(Posix::open(catalog.paths().history,
                                    Posix::Read | Posix::Write | Posix::Append | Posix::NoFollow));
    // A history this workstation may not write is still read (its saves fail in the journal).
    if (!m_history && (purpose == Purpose::Read || errno != ENOENT))
        m_history.reset(Posix::open(catalog.paths().history, Posix::Read | Posix::NoFollow));
    if (!m_history || !Posix::stat(m_history.get(), m_historyStat)) {
        m_history.reset();
        m_historyStat = Posix::FileStat();
        m_historyStat.size = -1;
    }
    m_known = catalog.update(*this);
}

View::~View() = default;

bool View::lockShared() {
    m_shared = std::make_unique<Posix::FileLock>();
    if (m_shared->acquire(m_archive.descriptor(), Posix::FileLock::Kind::Shared, m_archive.stat()))
        return true;
    m_shared.reset();
    return false;
}

void View::unlockShared() {
    m_shared.reset();
}

qint64 View::count() const {
    return m_archive.count();
}

std::vector<qint64> View::cardsWith(int kept, QByteArrayView bytes) const {
    std::vector<qint64> out;
    const Knowledge& k = *m_catalog.m_k;
    const qint64 n = m_archive.count();
    if (m_known && k.valid && kept >= 0 && size_t(kept) < k.kept.size()) {
        const auto& column = k.kept[size_t(kept)];
        for (qint64 i = 0; i < n && i < qint64(column.size()); ++i)
            if (QByteArrayView(column[size_t(i)]) == bytes) out.push_back(i);
        return out;
    }
    // Not known: the field of every card, from the archive.
    const FieldDef& field = m_catalog.m_fields.fields[size_t(m_catalog.m_fields.kept[size_t(kept)])];
    ++m_catalog.m_counters.archiveScans;
    scanField(m_archive, field, [&](QByteArrayView stored, qint64 index) {
        if (stored == bytes) out.push_back(index);
    });
    return out;
}

qint64 View::scanArchive(const std::function<void(const char*, qint64)>& hit) {
    ++m_catalog.m_counters.archiveScans;
    const int R = m_catalog.m_fields.recordSize;
    const qint64 count = m_archive.count();
    const qint64 perBlock = std::max<qint64>(1, kBlock / R);
    QByteArray block;
    for (qint64 first = 0; first < count; first += perBlock) {
        const qint64 n = std::min(perBlock, count - first);
        block.resize(n * R);
        if (!Posix::readAt(m_archive.descriptor(), block.data(), block.size(), first * R)) {
            const int err = errno ? errno : EIO;
            throw ArchiveError(QStringLiteral("read %1: %2").arg(m_archive.path(), causeOf(err)), err,
                               m_archive.path());
        }
        for (qint64 i = 0; i < n; ++i)
            hit(block.constData() + i * R, first + i);
    }
    return count;
}

qint64 View::forEach(const std::function<void()>& restart,
                     const std::function<void(const char*, qint64)>& hit) {
    Catalog& c = m_catalog;
    const Fields& fields = c.m_fields;
    for (int pass = 0; pass < 2; ++pass) {
        if (!m_known || !c.m_k->valid) break;
        Knowledge& k = *c.m_k;
        c.readIndexHead(*this);
        Head head;
        parseHead(m_indexHead, fields, head);
        const Posix::FileStat& archive = m_archive.stat();
        const HistoryState now = stateOf(k);
        const bool matches = recordMatches(head, now, archive);
        const qint64 covered =
            k.historyThere && head.historyId == zeros(16) ? History::kFileHeaderSize : head.covered;
        if (!matches || covered < k.overlayFrom) {
            if (pass == 1) break;
            // An index file that says more than this workstation knows is learnt from; one that
            // cannot be trusted is made again from the archive.
            if (matches && c.load(*this, head)) continue;
            m_known = c.rebuild(*this);
            continue;
        }

        // The index written anew with what changed, as it is read, when enough has changed.
        const qint64 count = m_archive.count();
        const bool rewrite =
            (k.historyThere && k.historyEnd - covered > kRewriteAfter) || k.overlay.size() > kRewriteCards;
        Posix::Descriptor folder;
        std::unique_ptr<NewFile> out;
        if (rewrite) {
            folder.reset(Posix::openFolder(folderOf(c.m_paths.index), false));
            if (folder) {
                out = std::make_unique<NewFile>(folder.get(), QFileInfo(c.m_paths.index).fileName(),
                                                QDir::toNativeSeparators(c.m_paths.index));
                if (!out->open(nullptr)) out.reset();
            }
        }
        bool writing = out && Posix::writeAll(out->fd(), zeros(kHeadSize).constData(), kHeadSize);
        const bool rewriting = writing;
        QByteArray pending;
        qint64 area = 0;
        // What is kept in memory for the next actions: the entries written anew, or the file's
        // own entries when they were read from it.
        const auto& cache = k.cache;
        const bool cached = cache && cache->generation == head.generation && cache->covered == head.covered &&
                            cache->count == head.entries;
        Knowledge::Cache made;
        made.generation = head.generation;
        made.covered = rewriting ? k.historyEnd : head.covered;
        made.count = rewriting ? count : head.entries;
        bool keep = rewriting || (!cached && head.area <= kCacheLimit);

        QByteArray record(fields.recordSize, '\0');
        qint64 handed = 0;
        bool damaged = false;
        auto give = [&](qint64 i, const char* entry, qint64 length) {
            if (i >= count) return false;
            if (keep && !rewriting && entry) {
                made.starts.push_back(made.bytes.size());
                made.bytes.append(entry, length);
            }
            if (const auto changed = k.overlay.find(i); changed != k.overlay.end()) {
                if (changed->second.second.isEmpty()) {
                    damaged = true;
                    return false;
                }
                entry = changed->second.second.constData();
                length = changed->second.second.size();
            }
            if (!entry || !Catalog::decode(fields, entry, length, record.data())) {
                damaged = true;
                return false;
            }
            hit(record.constData(), i);
            ++handed;
            if (writing) {
                area += length;
                if (keep && area > kCacheLimit) {
                    keep = false;
                    made = Knowledge::Cache();
                }
                if (keep) {
                    made.starts.push_back(made.bytes.size());
                    made.bytes.append(entry, length);
                }
                pending.append(entry, length);
                if (pending.size() >= kBlock) {
                    writing = Posix::writeAll(out->fd(), pending.constData(), pending.size());
                    pending.clear();
                }
            }
            return true;
        };
        if (cached) {
            for (qint64 i = 0; i < cache->count; ++i) {
                const qint64 from = cache->starts[size_t(i)];
                const qint64 to = i + 1 < cache->count ? cache->starts[size_t(i + 1)] : cache->bytes.size();
                if (!give(i, cache->bytes.constData() + from, to - from)) break;
            }
        } else if (!c.stream(*this, head, give)) {
            damaged = true;
        }
        // Cards appended after the index was written: from what changed since.
        for (qint64 i = head.entries; !damaged && i < count; ++i)
            give(i, nullptr, 0);
        if (damaged) {
            // Not what the archive holds: start again from the archive.
            if (handed && restart) restart();
            if (pass == 1) break;
            m_known = c.rebuild(*this);
            continue;
        }
        if (writing && !pending.isEmpty())
            writing = Posix::writeAll(out->fd(), pending.constData(), pending.size());
        if (writing && lockShared()) {
            // Published only when nothing was saved meanwhile: it says what the archive holds now.
            const Posix::FileStat nowArchive = m_archive.refresh();
            Posix::FileStat nowHistory;
            nowHistory.size = -1;
            if (m_history) Posix::stat(m_history.get(), nowHistory);
            if (nowArchive.sameFile(k.archive) && nowArchive.sameContentStamp(k.archive) &&
                (k.historyThere ? nowHistory.size == k.historyEnd : nowHistory.size < 0)) {
                const HistoryState h = stateOf(k);
                if (c.publish(*this, *out,
                              makeHead(fields, count, area, head.generation, h, k.last.sequence,
                                       k.last.offset, k.latestOf(count)) +
                                  makeRecord(h, nowArchive, head.generation, k.settled))) {
                    ++c.m_counters.rewrites;
                    k.overlay.clear();
                    k.overlayFrom = k.historyThere ? k.historyEnd : 0;
                    k.generation = head.generation;
                    k.cache.reset();
                    if (keep) k.cache = std::move(made);
                }
            }
            unlockShared();
        } else if (keep && !rewriting && qint64(made.starts.size()) == head.entries) {
            k.cache = std::move(made);
        }
        return handed;
    }
    return scanArchive(hit);
}

// ---- A save ----

bool View::confirm() {
    if (!m_known) return false;
    m_known = lookAgain();
    return m_known;
}

bool View::lookAgain() {
    Knowledge& k = *m_catalog.m_k;
    if (!k.valid) return false;
    const Posix::FileStat& archive = m_archive.stat(); // looked at again when the lock was taken
    Posix::FileStat history;
    history.size = -1;
    if (m_history) {
        if (!Posix::stat(m_history.get(), history)) return false;
    } else if (Posix::Descriptor(Posix::open(m_catalog.m_paths.history, Posix::Read | Posix::NoFollow))) {
        return false; // made meanwhile by another save
    }
    const qint64 end = history.size >= 0 ? history.size : 0;
    if (end == k.historyEnd && archive.sameFile(k.archive) && archive.sameContentStamp(k.archive))
        return true;
    if (end < k.historyEnd || !archive.sameFile(k.archive)) return false;
    // Other saves came before this one: what they wrote, and their record in the index.
    std::vector<History::Entry> tail;
    qint64 wholeEnd = 0;
    if (!m_catalog.readTail(*this, k.historyEnd, end, tail, &wholeEnd)) return false;
    for (const History::Entry& e : tail)
        m_catalog.apply(e);
    if (!k.valid) return false;
    k.historyEnd = wholeEnd;
    // Under the lock an entry cut short was left by a save that stopped: the journal cuts it away.
    m_tornTail = wholeEnd != end;
    m_indexHead = QByteArray();
    if (!m_catalog.readIndexHead(*this)) return false;
    Head head;
    parseHead(m_indexHead, m_catalog.m_fields, head);
    if (!recordMatches(head, stateOf(k), archive) || head.generation != k.generation) return false;
    k.archive = archive;
    k.count = archive.size / m_catalog.m_fields.recordSize;
    k.settled = head.settled;
    m_recorded = true;
    return true;
}

void View::prepare(History::Journal& journal, qint64 index) {
    const Knowledge& k = *m_catalog.m_k;
    if (!m_known || !k.valid) return;
    if (k.historyThere && m_history && !m_tornTail) {
        History::Journal::Known known;
        known.fd = m_history.get();
        known.size = k.historyEnd;
        known.header = k.header;
        known.last = k.last;
        known.settled = k.settled;
        journal.use(known);
    }
    journal.previousOfCard = k.historyThere ? k.latestOf(index) : 0;
    journal.keepLookup =
        k.historyThere && (k.lookupCovered < 0 || k.historyEnd - k.lookupCovered > kLookupRefresh);
}

void View::written(const History::Journal& journal, qint64 index, const char* record) {
    Knowledge& k = *m_catalog.m_k;
    const Posix::FileStat& before = k.archive;
    const bool sameFile = m_known && k.valid && m_archive.stat().sameFile(before);
    const Posix::FileStat after = m_archive.refresh();
    if (!journal.header()) {
        k.valid = false;
        return;
    }
    HistoryState h;
    h.there = true;
    h.fileId = journal.header()->fileId;
    h.end = journal.size();
    h.lastHash = journal.last().offset ? journal.last().hash : journal.header()->hash;
    // The index records the archive as this save leaves it, when it said what the archive held
    // before: whatever follows the index reads this save and the ones before in the history.
    if (sameFile && m_recorded && after.sameFile(before) && m_catalog.readIndexHead(*this) &&
        m_indexWritable) {
        Head head;
        parseHead(m_indexHead, m_catalog.m_fields, head);
        if (head.head) {
            const QByteArray r = makeRecord(h, after, head.generation, true);
            Posix::writeAt(m_index.get(), r.constData(), r.size(), kRecordAt);
        }
    }
    // What this workstation knows follows the save without reading it back.
    if (!sameFile || !after.sameFile(before) || !k.historyThere || m_tornTail ||
        !journal.recovered().isEmpty()) {
        k.valid = false;
        return;
    }
    if (journal.recorded()) {
        const History::Entry& e = journal.last();
        k.overlay[index] = {e.offset, Catalog::encode(m_catalog.m_fields, record, e.offset)};
        k.setKept(m_catalog.m_fields, index, record);
        k.setLatest(index, e.offset);
        k.last = e;
        k.last.newBlock.clear();
        k.last.oldBlock.clear();
    }
    k.historyEnd = journal.size();
    k.archive = after;
    k.count = after.size / m_catalog.m_fields.recordSize;
    k.settled = true;
    if (journal.lookupCovered() >= 0) k.lookupCovered = journal.lookupCovered();
}

} // namespace campionix::CardIndex
