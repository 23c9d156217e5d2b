/*
 * Keeps an append-only history of changes to the fixed-size cards of an archive file, and checks
 * that history against the archive. Each entry holds the card before and after (compressed, the
 * old one as an XOR difference), fingerprints of both, and a SHA-256 over the entry that includes
 * the previous entry's hash, so the entries form a chain that starts at the file header's hash.
 * Reader parses entries from a descriptor. Locator maps each card index to its latest entry
 * through a side lookup file plus the entries past it. Journal opens or creates the history,
 * repairs a save cut short between entry and card, and appends one entry per change (begin, then
 * record or takeBack, then finish). entriesOfCard walks one card's back pointers, and verify
 * rechecks hashes, chain, order and each card against its last version.
 */
#include "storage/history.h"

#include "storage/durablefile.h"
#include "storage/posixfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtEndian>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

namespace campionix::History {

// ---- Hashes ----

namespace {

// The digest fetched once and a context kept per thread: fetching it for every entry costs
// more than hashing the entry.
struct Sha256 {
    // Either pointer may be null when OpenSSL cannot provide it; sha256 then falls back to the
    // one-shot EVP_Digest.
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Sha256() {
        EVP_MD_CTX_free(ctx);
        EVP_MD_free(md);
    }
};

} // namespace

// Hashes with this thread's reused context (init, update, final). If setup failed or any step
// fails, it computes the digest again with EVP_Digest and EVP_sha256. The result is always a
// 32-byte array. `size` must not be negative, since it is cast to size_t.
QByteArray sha256(const char* data, qint64 size) {
    // thread_local means no locking is needed: verify's second thread, which only fingerprints,
    // would get its own context if it hashed.
    static thread_local Sha256 sha;
    QByteArray out(32, '\0');
    unsigned int length = 32;
    if (!sha.md || !sha.ctx || !EVP_DigestInit_ex(sha.ctx, sha.md, nullptr) ||
        !EVP_DigestUpdate(sha.ctx, data, static_cast<size_t>(size)) ||
        !EVP_DigestFinal_ex(sha.ctx, reinterpret_cast<unsigned char*>(out.data()), &length))
        EVP_Digest(data, static_cast<size_t>(size), reinterpret_cast<unsigned char*>(out.data()), &length,
                   EVP_sha256(), nullptr);
    return out;
}

namespace {

// Mixing constants of fingerprint. Changing any of them changes every fingerprint, so stored
// entries would no longer match fresh ones and verify would report cards as changed.
constexpr quint64 P1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 P2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 P3 = 0x165667B19E3779F9ULL;
constexpr quint64 P4 = 0x85EBCA77C2B2AE63ULL;
constexpr quint64 P5 = 0x27D4EB2F165667C5ULL;

// `r` must be in 1..63: with 0 the right shift would be by 64, which is undefined. The shown calls
// use 1, 7, 11, 12, 18, 23, 27 and 31.
inline quint64 rotl(quint64 x, int r) {
    return (x << r) | (x >> (64 - r));
}
inline quint64 read64(const uchar* p) {
    return qFromLittleEndian<quint64>(p);
}
// Reads 4 bytes little-endian and widens them to 64 bits, so the multiply in fingerprint is done
// in 64 bits.
inline quint64 read32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}
// One step of a lane: add the input times P2, rotate by 31, multiply by P1.
inline quint64 round1(quint64 acc, quint64 input) {
    acc += input * P2;
    acc = rotl(acc, 31);
    return acc * P1;
}
// Folds a finished lane into the combined value.
inline quint64 merge(quint64 acc, quint64 value) {
    acc ^= round1(0, value);
    return acc * P1 + P4;
}

} // namespace

// A 64-bit non-cryptographic hash of the bytes, used only to compare a card with an entry's stored
// print. Inputs of 32 bytes or more go through four lanes, one 8-byte word each per 32-byte
// stripe, and the lanes are then merged. Shorter inputs start from P5. Then the total length is
// added, the rest is taken 8, then 4, then 1 byte at a time, and a final mix spreads the bits. For
// example, 40 bytes give one stripe and one 8-byte step. 0 bytes give only P5 mixed.
quint64 fingerprint(const char* data, qint64 size) {
    const auto* p = reinterpret_cast<const uchar*>(data);
    const uchar* const end = p + size;
    quint64 h;
    if (size >= 32) {
        const uchar* const limit = end - 32;
        // The lane seeds. `0 - P1` wraps modulo 2^64, as unsigned arithmetic does.
        quint64 v1 = P1 + P2, v2 = P2, v3 = 0, v4 = 0 - P1;
        do {
            v1 = round1(v1, read64(p));
            v2 = round1(v2, read64(p + 8));
            v3 = round1(v3, read64(p + 16));
            v4 = round1(v4, read64(p + 24));
            p += 32;
        } while (p <= limit);
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = merge(h, v1);
        h = merge(h, v2);
        h = merge(h, v3);
        h = merge(h, v4);
    } else {
        h = P5;
    }
    // Adds the whole length, so inputs that share a prefix but differ in length give different
    // start values for the tail.
    h += static_cast<quint64>(size);
    while (p + 8 <= end) {
        h ^= round1(0, read64(p));
        h = rotl(h, 27) * P1 + P4;
        p += 8;
    }
    if (p + 4 <= end) {
        h ^= read32(p) * P1;
        h = rotl(h, 23) * P2 + P3;
        p += 4;
    }
    while (p < end) {
        h ^= (*p) * P5;
        h = rotl(h, 11) * P1;
        ++p;
    }
    // Final xor-shift and multiply rounds, so that every input bit affects the result.
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

// ---- Layout ----

namespace {

// Tags of the history file, of an entry's start, of an entry's trailer and of the lookup file.
// They are compared byte for byte on reading.
const char kFileMagic[8] = {'C', 'X', 'S', 'T', 'O', 'R', 'I', '1'};
const char kEntryMagic[4] = {'C', 'X', 'V', '1'};
const char kEndMagic[4] = {'C', 'X', 'V', 'E'};
const char kLookupMagic[8] = {'C', 'X', 'S', 'T', 'X', 'L', '0', '1'};
// readFileHeader refuses any other version.
constexpr int kFormatVersion = 1;
// Lookup header: tag 0-7, history file id 8-23, covered offset 24, last sequence 32, last hash
// 40-71, slot count 72. Bytes 80-87 stay zero. After it comes one 8-byte entry offset per card
// index.
constexpr int kLookupHeaderSize = 88;
// Size of scan's read buffer and of verify's fingerprinting block.
constexpr qint64 kBlock = qint64(4) << 20;
// A save rewrites the lookup once this much history is past it.
constexpr qint64 kLookupRefresh = qint64(256) << 10;

// Writes `v` little-endian at byte `at`. The caller sizes `b` so that it fits.
template <typename T> void put(QByteArray& b, int at, T v) {
    qToLittleEndian<T>(v, b.data() + at);
}
template <typename T> T get(const char* p, int at) {
    return qFromLittleEndian<T>(p + at);
}

// Byte-wise XOR over `a`'s length, so `b` must be at least as long. Applied twice it undoes
// itself: xor(xor(old, new), new) is old, which is how oldCard gets the old card back.
QByteArray xorOf(const QByteArray& a, const QByteArray& b) {
    QByteArray out(a.size(), '\0');
    for (qsizetype i = 0; i < a.size(); ++i)
        out[i] = char(a[i] ^ b[i]);
    return out;
}

// Caps at 255 bytes so the length fits the entry's 16-bit field.
QByteArray utf8Capped(const QString& s) {
    QByteArray b = s.toUtf8();
    if (b.size() > 255) b.truncate(255);
    return b;
}

} // namespace

// The stored offset is in seconds (offsetFromUtc), so the time comes back as it was shown where it
// was written.
QDateTime Entry::when() const {
    return QDateTime::fromMSecsSinceEpoch(timeMs, Qt::OffsetFromUTC, utcOffset);
}

// Returns empty when the block does not decompress to exactly `cardSize` bytes, so a damaged block
// yields no card rather than one of another length.
QByteArray Entry::newCard() const {
    if (!hasNew || newBlock.isEmpty()) return {};
    const QByteArray card = qUncompress(newBlock);
    return card.size() == cardSize ? card : QByteArray();
}

// When the entry also has a new card, the stored block is the XOR difference written by
// encodeEntry, so it is XORed with the new card again. An old card whose length differs from the
// new one's does not match `cardSize` and comes back empty, as does any case where the new card
// cannot be read.
QByteArray Entry::oldCard() const {
    if (!hasOld || oldBlock.isEmpty()) return {};
    const QByteArray stored = qUncompress(oldBlock);
    if (stored.size() != cardSize) return {};
    if (!hasNew) return stored;
    const QByteArray next = newCard();
    return next.isEmpty() ? QByteArray() : xorOf(stored, next);
}

// Header: tag 0-7, header size 8, format version 12, record size 16, file id 24-39, and zeros
// elsewhere. A file id shorter than 16 bytes leaves zeros behind it.
QByteArray makeFileHeader(int recordSize, const QByteArray& fileId) {
    QByteArray b(kFileHeaderSize, '\0');
    std::memcpy(b.data(), kFileMagic, 8);
    put<quint32>(b, 8, kFileHeaderSize);
    put<quint32>(b, 12, kFormatVersion);
    put<quint32>(b, 16, quint32(recordSize));
    std::memcpy(b.data() + 24, fileId.constData(), std::min<qsizetype>(16, fileId.size()));
    return b;
}

// Besides the fields, keeps the SHA-256 of the whole header: the first entry's previousHash must
// equal it. A record size of 0 is refused.
bool readFileHeader(const QByteArray& bytes, FileHeader& out) {
    if (bytes.size() < kFileHeaderSize || std::memcmp(bytes.constData(), kFileMagic, 8) != 0) return false;
    const char* p = bytes.constData();
    if (get<quint32>(p, 8) != kFileHeaderSize || get<quint32>(p, 12) != kFormatVersion) return false;
    out.recordSize = int(get<quint32>(p, 16));
    out.fileId = bytes.mid(24, 16);
    out.hash = sha256(p, kFileHeaderSize);
    return out.recordSize > 0;
}

// An entry is a header (length 4, sequence 8, index 16, back pointer 24, time 32, UTC offset 40,
// kind 44, flags 45, host and user lengths 46/48, card size 52, block lengths 56/60, prints 64/72,
// previous hash 80-111). It is followed by host, user, new block and old block, then a trailer
// holding the length again, the end tag and the entry's hash.
QByteArray encodeEntry(const NewEntry& e) {
    const QByteArray host = utf8Capped(e.author.host);
    const QByteArray user = utf8Capped(e.author.user);
    const bool hasNew = !e.newCard.isEmpty();
    const bool hasOld = !e.oldCard.isEmpty();
    const QByteArray newBlock = hasNew ? qCompress(e.newCard, 9) : QByteArray();
    // The card before is kept as its difference from the card after: mostly zeros.
    const QByteArray oldBlock =
        hasOld
            ? qCompress(
                  hasNew && e.oldCard.size() == e.newCard.size() ? xorOf(e.oldCard, e.newCard) : e.oldCard, 9)
            : QByteArray();
    const qint64 length =
        kEntryHeaderSize + host.size() + user.size() + newBlock.size() + oldBlock.size() + kTrailerSize;
    // Zero-filled, so unused header bytes read as zero.
    QByteArray b(length, '\0');
    std::memcpy(b.data(), kEntryMagic, 4);
    put<quint32>(b, 4, quint32(length));
    put<quint64>(b, 8, e.sequence);
    put<quint64>(b, 16, quint64(e.index));
    put<quint64>(b, 24, quint64(e.previousOfCard));
    put<qint64>(b, 32, e.author.when.toMSecsSinceEpoch());
    put<qint32>(b, 40, e.author.when.offsetFromUtc());
    b[44] = char(e.kind);
    // Bit 0: an old card is stored. Bit 1: a new card is stored. An entry with only an old card
    // records a removal.
    b[45] = char((hasOld ? 1 : 0) | (hasNew ? 2 : 0));
    put<quint16>(b, 46, quint16(host.size()));
    put<quint16>(b, 48, quint16(user.size()));
    // The new card's size, or the old card's when there is no new one. newCard and oldCard refuse
    // any block that decompresses to another size.
    put<quint32>(b, 52, quint32(hasNew ? e.newCard.size() : e.oldCard.size()));
    put<quint32>(b, 56, quint32(newBlock.size()));
    put<quint32>(b, 60, quint32(oldBlock.size()));
    // Prints of the plain cards, 0 where absent. verify compares newPrint with a fresh fingerprint
    // of the archive card.
    put<quint64>(b, 64, hasNew ? fingerprint(e.newCard) : 0);
    put<quint64>(b, 72, hasOld ? fingerprint(e.oldCard) : 0);
    std::memcpy(b.data() + 80, e.previousHash.constData(), std::min<qsizetype>(32, e.previousHash.size()));
    int at = kEntryHeaderSize;
    for (const QByteArray* part : {&host, &user, &newBlock, &oldBlock}) {
        std::memcpy(b.data() + at, part->constData(), size_t(part->size()));
        at += int(part->size());
    }
    // The length at the trailer lets lastEntry find the last entry from the end of the file
    // without scanning.
    put<quint32>(b, int(length - 40), quint32(length));
    std::memcpy(b.data() + length - 36, kEndMagic, 4);
    // Covers everything before the hash, previousHash included, so altering an entry breaks its
    // own hash, and changing a hash breaks the next entry's link.
    const QByteArray hash = sha256(b.constData(), length - 32);
    std::memcpy(b.data() + length - 32, hash.constData(), 32);
    return b;
}

// Checks in the order the bytes allow. First the tag, over at most `available` bytes: a tail
// shorter than 4 bytes that begins like a tag, or an empty tail, goes on to be Incomplete rather
// than Damaged. Then come the header, the parts adding up to `length`, the whole entry, and the
// trailer. Without `checkHash` the result is Whole without hashing. Without `withPayload` the
// strings and blocks stay empty.
Parsed parseEntry(const char* data, qint64 available, Entry& out, bool checkHash, bool withPayload) {
    if (std::memcmp(data, kEntryMagic, size_t(std::min<qint64>(4, available))) != 0) return Parsed::Damaged;
    if (available < kEntryHeaderSize) return Parsed::Incomplete;
    const qint64 length = get<quint32>(data, 4);
    if (length < kEntryHeaderSize + kTrailerSize || length > kMaxEntry) return Parsed::Damaged;
    const int hostLength = get<quint16>(data, 46);
    const int userLength = get<quint16>(data, 48);
    const qint64 newLength = get<quint32>(data, 56);
    const qint64 oldLength = get<quint32>(data, 60);
    // The parts must add up to `length`, so no part can reach past the entry.
    if (kEntryHeaderSize + hostLength + userLength + newLength + oldLength + kTrailerSize != length)
        return Parsed::Damaged;
    // Incomplete is only given once the header agrees with itself, which tells an append cut short
    // apart from garbage.
    if (available < length) return Parsed::Incomplete;
    if (get<quint32>(data, int(length - 40)) != length || std::memcmp(data + length - 36, kEndMagic, 4) != 0)
        return Parsed::Damaged;
    out.length = length;
    out.sequence = get<quint64>(data, 8);
    out.index = qint64(get<quint64>(data, 16));
    out.previousOfCard = qint64(get<quint64>(data, 24));
    out.timeMs = get<qint64>(data, 32);
    out.utcOffset = get<qint32>(data, 40);
    out.kind = Kind(quint8(data[44]));
    out.hasOld = (data[45] & 1) != 0;
    out.hasNew = (data[45] & 2) != 0;
    out.cardSize = int(get<quint32>(data, 52));
    out.newPrint = get<quint64>(data, 64);
    out.oldPrint = get<quint64>(data, 72);
    out.previousHash = QByteArray(data + 80, 32);
    out.hash = QByteArray(data + length - 32, 32);
    if (withPayload) {
        const char* p = data + kEntryHeaderSize;
        out.host = QString::fromUtf8(p, hostLength);
        p += hostLength;
        out.user = QString::fromUtf8(p, userLength);
        p += userLength;
        out.newBlock = QByteArray(p, newLength);
        p += newLength;
        out.oldBlock = QByteArray(p, oldLength);
    }
    // An Altered entry still has every field filled in: callers go on from its stored hash.
    out.altered = checkHash && sha256(data, length - 32) != out.hash;
    return out.altered ? Parsed::Altered : Parsed::Whole;
}

// ---- Reader ----

Reader::Reader(int fd) : m_fd(fd) {}

// Must succeed before any other call. Sets errno to EILSEQ for a file shorter than a header or
// with a header readFileHeader refuses. A failed size (negative) or read keeps its own errno.
bool Reader::open() {
    m_size = Posix::size(m_fd);
    if (m_size < kFileHeaderSize) {
        if (m_size >= 0) errno = EILSEQ;
        return false;
    }
    QByteArray header(kFileHeaderSize, '\0');
    if (!Posix::readAt(m_fd, header.data(), kFileHeaderSize, 0)) return false;
    if (!readFileHeader(header, m_header)) {
        errno = EILSEQ;
        return false;
    }
    return true;
}

// Reads the header first to learn the length, then the rest, and parses with hash and payload. A
// start before the first entry, or with no room for a header, gives Damaged. A length past the end
// of the file gives Incomplete. `out.offset` is set before parsing, so it is filled in even for an
// Altered entry.
Parsed Reader::entryAt(qint64 offset, Entry& out) {
    if (offset < kFileHeaderSize || offset + kEntryHeaderSize > m_size) return Parsed::Damaged;
    QByteArray head(kEntryHeaderSize, '\0');
    if (!Posix::readAt(m_fd, head.data(), kEntryHeaderSize, offset)) return Parsed::Damaged;
    const qint64 length = get<quint32>(head.constData(), 4);
    if (length < kEntryHeaderSize + kTrailerSize || length > kMaxEntry) return Parsed::Damaged;
    if (offset + length > m_size) return Parsed::Incomplete;
    QByteArray whole(length, '\0');
    std::memcpy(whole.data(), head.constData(), kEntryHeaderSize);
    if (!Posix::readAt(m_fd, whole.data() + kEntryHeaderSize, length - kEntryHeaderSize,
                       offset + kEntryHeaderSize))
        return Parsed::Damaged;
    out.offset = offset;
    return parseEntry(whole.constData(), length, out, true, true);
}

bool Reader::read(char* data, qint64 size, qint64 offset) {
    return Posix::readAt(m_fd, data, size, offset);
}

// Fast path: the last 8 bytes of the file's trailer give the last entry's length and end tag, and
// that entry must parse as Whole. For a header H followed by three 200-byte entries, the size is
// H+600, the trailer says 200, and entryAt(H+400) is checked. Otherwise the whole file is scanned
// without hashes. `*wholeEnd` gets the end of the last entry that parses.
Parsed Reader::lastEntry(Entry& out, qint64* wholeEnd) {
    out = Entry();
    if (wholeEnd) *wholeEnd = m_size;
    // Only a header: no entries, Whole with `out.offset` 0.
    if (m_size == kFileHeaderSize) return Parsed::Whole;
    if (m_size >= kFileHeaderSize + kEntryHeaderSize + kTrailerSize) {
        char end[8];
        if (Posix::readAt(m_fd, end, 8, m_size - kTrailerSize) && std::memcmp(end + 4, kEndMagic, 4) == 0) {
            const qint64 length = get<quint32>(end, 0);
            if (length <= m_size - kFileHeaderSize && entryAt(m_size - length, out) == Parsed::Whole)
                return Parsed::Whole;
        }
    }
    // Through the whole file: where the whole entries end, and what stopped them.
    qint64 lastAt = 0;
    Parsed stop = Parsed::Whole;
    const qint64 end = scan(
        kFileHeaderSize, false,
        [&](const Entry& e) {
            lastAt = e.offset;
            return true;
        },
        &stop);
    out = Entry();
    // Reads the last entry again with its hash and payload, as the scan took neither.
    if (lastAt) entryAt(lastAt, out);
    if (wholeEnd) *wholeEnd = end;
    // The scan reached the end, so every entry parses in form, yet the fast path failed: the last
    // entry reads but not as Whole, and is returned as Altered. It is Damaged when no entry could
    // be read back.
    if (end == m_size) return out.offset ? Parsed::Altered : Parsed::Damaged;
    // Otherwise, why the scan stopped: Incomplete for an entry cut short at the end
    // (Journal::begin truncates it), Damaged for bytes that are not an entry.
    return stop;
}

// Walks entries from `from` through a buffer of up to kBlock bytes. It refills at `at` whenever
// the buffer lacks a header or the length that header states. Altered entries are visited too. It
// returns the offset after the last entry parsed, including the one for which `visit` returned
// false, or the offset where parsing stopped, with the reason in `*stoppedBy`.
qint64 Reader::scan(qint64 from, bool checkHash, const std::function<bool(const Entry&)>& visit,
                    Parsed* stoppedBy, bool withPayload) {
    QByteArray buffer;
    qint64 bufferAt = from;
    qint64 at = from;
    if (stoppedBy) *stoppedBy = Parsed::Whole;
    while (at < m_size) {
        qint64 inBuffer = bufferAt + buffer.size() - at;
        // Short-circuit: the length is read from the buffer only when a whole header is in it.
        if (inBuffer < kEntryHeaderSize ||
            inBuffer < qint64(get<quint32>(buffer.constData() + (at - bufferAt), 4))) {
            // Refill from `at`: a whole block, or what the file still holds.
            const qint64 n = std::min(kBlock, m_size - at);
            buffer.resize(n);
            if (!Posix::readAt(m_fd, buffer.data(), n, at)) {
                if (stoppedBy) *stoppedBy = Parsed::Damaged;
                return at;
            }
            bufferAt = at;
            inBuffer = n;
        }
        Entry e;
        e.offset = at;
        const Parsed p =
            parseEntry(buffer.constData() + (at - bufferAt), inBuffer, e, checkHash, withPayload);
        if (p == Parsed::Incomplete || p == Parsed::Damaged) {
            if (stoppedBy) *stoppedBy = p;
            return at;
        }
        at += e.length;
        if (!visit(e)) return at;
    }
    return at;
}

// ---- Locator ----

Locator::~Locator() {
    Posix::close(m_fd);
}

// Starts over for `path`. The lookup file is trusted only when its tag and file id match, its
// covered offset lies within the history, its slots fit the file, and its stored hash equals the
// hash of the entry ending at the covered offset (or the header's hash when nothing is covered).
// Then the history from the covered offset on is scanned into `m_tail`. With no valid lookup the
// scan starts at the first entry, so `m_tail` holds every card.
void Locator::prepare(Reader& reader, const QString& path) {
    m_path = path;
    m_valid = false;
    m_allLoaded = false;
    m_all.clear();
    m_tail.clear();
    Posix::close(m_fd);
    m_fd = Posix::open(path, Posix::Read);
    m_covered = kFileHeaderSize;
    m_slots = 0;
    m_lastHash = reader.header().hash;
    m_lastSequence = 0;
    if (m_fd >= 0) {
        char h[kLookupHeaderSize];
        const qint64 fileSize = Posix::size(m_fd);
        if (fileSize >= kLookupHeaderSize && Posix::readAt(m_fd, h, kLookupHeaderSize, 0) &&
            std::memcmp(h, kLookupMagic, 8) == 0 && QByteArray(h + 8, 16) == reader.header().fileId) {
            const qint64 covered = qint64(get<quint64>(h, 24));
            const qint64 slotCount = qint64(get<quint64>(h, 72));
            const QByteArray hash(h + 40, 32);
            bool valid = covered >= kFileHeaderSize && covered <= reader.size() && slotCount >= 0 &&
                         slotCount <= (fileSize - kLookupHeaderSize) / 8;
            if (valid && covered == kFileHeaderSize) {
                valid = hash == reader.header().hash;
            } else if (valid) {
                // The entry the lookup ends with is still there, as it was.
                QByteArray got(32, '\0');
                // An entry's hash is its last 32 bytes, so these are the bytes just before the
                // covered offset.
                valid = reader.read(got.data(), 32, covered - 32) && got == hash;
            }
            if (valid) {
                m_valid = true;
                m_covered = covered;
                m_slots = slotCount;
                m_lastHash = hash;
                m_lastSequence = get<quint64>(h, 32);
            }
        }
    }
    if (!m_valid) {
        Posix::close(m_fd);
        m_fd = -1;
    }
    // `m_size` becomes the end of the last entry that parses. Entries past a damaged one are not
    // in `m_tail`.
    m_size = reader.scan(m_covered, false, [&](const Entry& e) {
        m_tail[e.index] = e.offset;
        m_lastHash = e.hash;
        m_lastSequence = e.sequence;
        return true;
    });
}

// Returns 0 when the card has no known entry. The tail is newer than the lookup and is asked
// first. A slot offset outside [header end, covered) counts as none; 0 can never be an entry's
// offset.
qint64 Locator::latestOf(qint64 index) {
    if (const auto it = m_tail.find(index); it != m_tail.end()) return it->second;
    if (!m_valid || index < 0 || index >= m_slots) return 0;
    qint64 offset = 0;
    if (m_allLoaded) {
        offset = m_all[size_t(index)];
    } else {
        char slot[8];
        if (!Posix::readAt(m_fd, slot, 8, kLookupHeaderSize + index * 8)) return 0;
        offset = qint64(get<quint64>(slot, 0));
    }
    return offset >= kFileHeaderSize && offset < m_covered ? offset : 0;
}

// Keeps the locator in step with an append without scanning again.
void Locator::added(const Entry& e) {
    m_tail[e.index] = e.offset;
    m_size = e.offset + e.length;
    m_lastHash = e.hash;
    m_lastSequence = e.sequence;
}

// Reads every slot at once. On a read failure `m_all` stays zeros and is not marked loaded, so a
// later call tries again.
bool Locator::loadAll() {
    if (m_allLoaded) return true;
    m_all.assign(size_t(m_slots), 0);
    if (m_slots > 0) {
        QByteArray raw(m_slots * 8, '\0');
        if (!Posix::readAt(m_fd, raw.data(), raw.size(), kLookupHeaderSize)) return false;
        for (qint64 i = 0; i < m_slots; ++i)
            m_all[size_t(i)] = qint64(get<quint64>(raw.constData(), int(i * 8)));
    }
    m_allLoaded = true;
    return true;
}

// Returns `count` offsets, 0 for cards with no entry. Tail offsets override lookup slots, as in
// latestOf.
std::vector<qint64> Locator::latestOfAll(qint64 count) {
    std::vector<qint64> out(size_t(std::max<qint64>(0, count)), 0);
    if (m_valid && loadAll())
        for (qint64 i = 0; i < count && i < m_slots; ++i) {
            const qint64 offset = m_all[size_t(i)];
            out[size_t(i)] = offset >= kFileHeaderSize && offset < m_covered ? offset : 0;
        }
    for (const auto& [index, offset] : m_tail)
        if (index >= 0 && index < count) out[size_t(index)] = offset;
    return out;
}

// Rebuilds the lookup to cover everything up to `m_size`. The slot count grows to the highest tail
// index plus one: with 10 slots and index 14 in the tail, 15 slots are written, slots 10 to 13 as
// 0. Without a valid lookup the slots come from the tail alone, which then holds every card. The
// file is replaced durably, so a reader sees either the old lookup or the new one.
bool Locator::write(Reader& reader) {
    if (m_valid && !loadAll()) return false;
    qint64 slotCount = m_valid ? m_slots : 0;
    if (!m_tail.empty()) slotCount = std::max(slotCount, m_tail.rbegin()->first + 1);
    QByteArray b(kLookupHeaderSize + slotCount * 8, '\0');
    std::memcpy(b.data(), kLookupMagic, 8);
    std::memcpy(b.data() + 8, reader.header().fileId.constData(), 16);
    put<quint64>(b, 24, quint64(m_size));
    put<quint64>(b, 32, m_lastSequence);
    std::memcpy(b.data() + 40, m_lastHash.constData(), 32);
    put<quint64>(b, 72, quint64(slotCount));
    for (qint64 i = 0; i < slotCount; ++i) {
        qint64 v = m_valid && i < m_slots ? m_all[size_t(i)] : 0;
        if (const auto it = m_tail.find(i); it != m_tail.end()) v = it->second;
        put<quint64>(b, int(kLookupHeaderSize + i * 8), quint64(v));
    }
    return replaceFileDurably(m_path, b);
}

// ---- Journal ----

namespace {

// A torn overwrite: every byte is the old card's or the new card's at its place.
bool tornBetween(const QByteArray& card, const QByteArray& oldCard, const QByteArray& newCard) {
    if (card.size() != oldCard.size() || card.size() != newCard.size()) return false;
    for (qsizetype i = 0; i < card.size(); ++i)
        if (card[i] != oldCard[i] && card[i] != newCard[i]) return false;
    return true;
}

// The history folder, made where missing; never made or reached through a symbolic link
// planted in the program folder.
bool makeFolder(const QString& folder) {
    // openFolder with false only opens an existing folder, and the Descriptor closes it again.
    // Only ENOENT leads to creating it, after which the parent is synced so the new folder's name
    // stays.
    if (Posix::Descriptor(Posix::openFolder(folder, false))) return true;
    if (errno != ENOENT) return false;
    if (!Posix::Descriptor(Posix::openFolder(folder, true))) return false;
    return syncFolder(QFileInfo(folder).absolutePath());
}

} // namespace

Journal::Journal(const QString& historyPath, const QString& lookupPath, const Author& author)
    : m_path(historyPath), m_lookupPath(lookupPath), m_author(author) {}

// Closes only a descriptor this journal opened. One taken from `m_known` belongs to the caller.
Journal::~Journal() {
    if (m_ownFd) Posix::close(m_fd);
}

void Journal::use(const Known& known) {
    m_known = known;
}

// Append makes every write land at the end. NoFollow refuses a symbolic link in the history's
// place.
bool Journal::openHistory() {
    const int flags = Posix::Read | Posix::Write | Posix::Append | Posix::Create | Posix::NoFollow;
    m_fd = Posix::open(m_path, flags);
    // Its folder is made only when it is missing: most saves find it there.
    if (m_fd < 0 && errno == ENOENT) {
        if (!makeFolder(QFileInfo(m_path).absolutePath())) return false;
        m_fd = Posix::open(m_path, flags);
    }
    return m_fd >= 0;
}

// `count` is the number of whole cards in the archive `archiveFd`. With a matching `m_known` the
// caller's descriptor and reading are adopted. Otherwise the history is opened, or made with a
// header. The record size must match, the last entry is found and an entry cut short is truncated
// away. Both paths end in recoverLast unless the caller marks the history settled. Must come
// before record.
bool Journal::begin(int archiveFd, int recordSize, qint64 count) {
    m_recordedAt = -1;
    m_recovered.clear();
    if (m_known && m_known->fd >= 0 && m_known->header.recordSize == recordSize &&
        m_known->size >= kFileHeaderSize) {
        // The caller has read the history under this same lock: nothing to open or look for.
        m_fd = m_known->fd;
        m_ownFd = false;
        m_reader = std::make_unique<Reader>(m_fd);
        m_reader->adopt(m_known->size, m_known->header);
        m_last = m_known->last;
        // The caller's `last` may lack its cards: re-read whole so recoverLast can compare them.
        if (m_known->settled) return true;
        // The last save may not have ended: its entry whole, to compare with the card.
        if (m_last.offset) {
            Entry whole;
            if (m_reader->entryAt(m_last.offset, whole) == Parsed::Whole) m_last = whole;
        }
        return recoverLast(archiveFd, recordSize, count);
    }
    if (!openHistory()) return false;
    qint64 size = Posix::size(m_fd);
    if (size < 0) return false;
    if (size < kFileHeaderSize) {
        // New, or its making was cut short: the header, synced, and the file's name with it.
        if (size > 0 && !Posix::truncate(m_fd, 0)) return false;
        QByteArray id(16, '\0');
        // A random file id: the lookup must carry the same one, so a lookup left by another
        // history is not used.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.data()), 4);
        const QByteArray header = makeFileHeader(recordSize, id);
        // Syncing the file and then its folder makes both the header and the file's name stay. On
        // failure the file goes back to empty so the next begin starts over, with errno kept from
        // the failure.
        if (!Posix::writeAll(m_fd, header.constData(), header.size()) || !Posix::sync(m_fd) ||
            !syncFolder(QFileInfo(m_path).absolutePath())) {
            const int err = errno;
            Posix::truncate(m_fd, 0);
            errno = err;
            return false;
        }
    }
    m_reader = std::make_unique<Reader>(m_fd);
    if (!m_reader->open()) return false;
    if (m_reader->header().recordSize != recordSize) {
        errno = EILSEQ;
        return false;
    }
    qint64 wholeEnd = 0;
    switch (m_reader->lastEntry(m_last, &wholeEnd)) {
    case Parsed::Whole:
    case Parsed::Altered: // the verification names it; the chain goes on from its hash
        break;
    case Parsed::Incomplete:
        // An append cut short (its sync never returned, so no card followed it): cut away.
        if (!Posix::truncate(m_fd, wholeEnd) || !Posix::sync(m_fd)) return false;
        m_reader->grew(wholeEnd);
        break;
    case Parsed::Damaged:
        errno = EILSEQ;
        return false;
    }
    return recoverLast(archiveFd, recordSize, count);
}

// Repairs a save cut short between its entry and its card. Only a last entry that is whole and has
// a new card of record size is looked at. If the archive card equals the new card, the save ended.
// If it equals the old card, the card was never written. If it is torn between the two, the old
// card is written back. In the last two cases a Recovery entry records the step from the new card
// back. For example, with old X and new Y at index 5 and the archive holding X, the entry says Y
// becomes X and nothing is written.
bool Journal::recoverLast(int archiveFd, int recordSize, qint64 count) {
    if (m_last.offset == 0 || !m_last.hasNew || m_last.altered) return true;
    const QByteArray newCard = m_last.newCard();
    const QByteArray oldCard = m_last.oldCard();
    if (newCard.size() != recordSize) return true;
    const qint64 index = m_last.index;
    QByteArray back; // what the card is after the recovery; empty: no card
    bool writeBack = false;
    if (index < count) {
        QByteArray card(recordSize, '\0');
        if (!Posix::readAt(archiveFd, card.data(), recordSize, index * recordSize)) return false;
        // The card is as the save left it, or the entry added a card with nothing to go back to:
        // nothing to do.
        if (card == newCard || oldCard.isEmpty()) return true;
        if (card != oldCard) {
            // Torn between the two: the old card again. Anything else is another writer's: left alone.
            if (!tornBetween(card, oldCard, newCard)) return true;
            writeBack = true;
        }
        back = oldCard;
    } else if (!oldCard.isEmpty()) {
        return true; // the archive lost the card: the verification says so
    }
    // The card goes back and is synced before the entry is written, so the history never tells of
    // a state the archive does not have.
    if (writeBack && (!Posix::writeAt(archiveFd, oldCard.constData(), recordSize, index * recordSize) ||
                      !Posix::sync(archiveFd)))
        return false;
    NewEntry e;
    e.sequence = m_last.sequence + 1;
    e.index = index;
    e.previousOfCard = m_last.offset;
    e.kind = Kind::Recovery;
    e.author = m_author;
    e.oldCard = newCard;
    e.newCard = back;
    e.previousHash = m_last.hash;
    Entry written;
    if (!append(e, &written)) return false;
    // Kept for verify, which reports each recovered card.
    m_recovered.append({index, writeBack});
    return true;
}

// Writes and syncs the encoded entry at the end. On failure the file is truncated back to its
// former size, with errno kept (EIO when none is set). The bytes are then parsed back without hash
// or payload to get the length and hash for `m_last` and the locator.
bool Journal::append(const NewEntry& e, Entry* written) {
    const QByteArray bytes = encodeEntry(e);
    const qint64 before = m_reader->size();
    if (!Posix::writeAll(m_fd, bytes.constData(), bytes.size()) || !Posix::sync(m_fd)) {
        // Never half an entry: the file goes back to where it was.
        const int err = errno ? errno : EIO;
        Posix::truncate(m_fd, before);
        errno = err;
        return false;
    }
    Entry parsed;
    parseEntry(bytes.constData(), bytes.size(), parsed, false, false);
    parsed.offset = before;
    m_reader->grew(before + bytes.size());
    // The locator is only kept in step once record has prepared it.
    if (m_located) m_locator.added(parsed);
    m_last = parsed;
    if (written) *written = parsed;
    return true;
}

// Identical old and new cards write nothing and still succeed. `m_recordedAt` is cleared first, so
// takeBack after such a call does nothing. The locator is read only when the card's back pointer
// must be looked up (`previousOfCard` < 0) or the lookup is to be kept. A card with no old version
// is recorded as Kind::New, any other as `changeKind`.
bool Journal::record(qint64 index, const QByteArray& oldCard, const QByteArray& newCard) {
    m_recordedAt = -1;
    if (!oldCard.isEmpty() && oldCard == newCard) return true;
    if (!m_located && (previousOfCard < 0 || keepLookup)) {
        m_locator.prepare(*m_reader, m_lookupPath);
        m_located = true;
    }
    NewEntry e;
    e.sequence = m_last.sequence + 1;
    e.index = index;
    e.previousOfCard = previousOfCard >= 0 ? previousOfCard : m_locator.latestOf(index);
    e.kind = oldCard.isEmpty() ? Kind::New : changeKind;
    e.author = m_author;
    e.oldCard = oldCard;
    e.newCard = newCard;
    // The first entry chains to the header's hash.
    e.previousHash = m_last.offset ? m_last.hash : m_reader->header().hash;
    const qint64 at = m_reader->size();
    if (!append(e, nullptr)) return false;
    m_recordedAt = at;
    return true;
}

// Removes the entry of the last record, for a caller whose card write failed afterwards. It works
// once: `m_recordedAt` is cleared either way.
void Journal::takeBack() {
    if (m_recordedAt < 0) return;
    if (Posix::truncate(m_fd, m_recordedAt)) Posix::sync(m_fd);
    m_recordedAt = -1;
}

void Journal::finish() {
    // The lookup is only a help: a failure to write it costs the next reader a longer read.
    if (m_located) {
        // Rewrites the lookup only when more than kLookupRefresh bytes of history lie past what it
        // covers. `m_lookupCovered` says what the lookup on disk covers afterwards.
        if (m_locator.uncovered() > kLookupRefresh && m_locator.write(*m_reader))
            m_lookupCovered = m_reader->size();
        else
            m_lookupCovered = m_locator.covered();
    }
    if (m_ownFd) Posix::close(m_fd);
    m_fd = -1;
}

// ---- Reading one card's entries ----

QList<Entry> entriesOfCard(const QString& historyPath, const QString& lookupPath, qint64 index, bool* ok) {
    // A missing history is no failure: the card has no entries. Entries come newest first.
    if (ok) *ok = true;
    QList<Entry> out;
    Posix::Descriptor fd(Posix::open(historyPath, Posix::Read));
    if (!fd) {
        if (ok) *ok = errno == ENOENT;
        return out;
    }
    Reader reader(fd.get());
    if (!reader.open()) {
        if (ok) *ok = false;
        return out;
    }
    Locator locator;
    locator.prepare(reader, lookupPath);
    // From the latest entry back along the card's own pointers.
    qint64 at = locator.latestOf(index);
    bool followed = true;
    // Each step must point strictly backward, so the walk ends. An entry that is not whole or
    // belongs to another card makes the pointers untrusted.
    while (at) {
        Entry e;
        if (reader.entryAt(at, e) != Parsed::Whole || e.index != index || e.previousOfCard >= at) {
            followed = false;
            break;
        }
        out.append(e);
        at = e.previousOfCard;
    }
    if (followed) return out;
    // A pointer that leads astray: every entry of the card, through the whole file.
    out.clear();
    QList<qint64> offsets;
    reader.scan(kFileHeaderSize, false, [&](const Entry& e) {
        // prepend keeps the newest first, the same order as the walk. Entries that fail their hash
        // are left out below.
        if (e.index == index) offsets.prepend(e.offset);
        return true;
    });
    for (qint64 offset : std::as_const(offsets)) {
        Entry e;
        if (reader.entryAt(offset, e) == Parsed::Whole) out.append(e);
    }
    return out;
}

// The history's size less an entry cut short at its end, or -1 when it cannot be read. A file that
// is not a history counts whole at its size.
qint64 wholeSize(int fd) {
    Reader reader(fd);
    if (!reader.open()) return errno == EILSEQ ? Posix::size(fd) : -1;
    Entry last;
    qint64 end = reader.size();
    // Only an entry cut short at the end is left out; damage elsewhere is copied as it is.
    if (reader.lastEntry(last, &end) != Parsed::Incomplete) return reader.size();
    return end;
}

// ---- Verification ----

bool Verification::ok() const {
    // Recovered is the only kind of problem that leaves the verification ok.
    for (const Problem& p : problems)
        if (p.kind != Problem::Recovered) return false;
    return true;
}

namespace {

// One per card, filled in by verify's scan in file order, so a later entry replaces an earlier
// one.
struct LastVersion {
    bool known = false; // the card has a history
    bool card = false;  // its last version is a card (not a new card that never landed)
    quint64 print = 0;
};

// Problems of the order of the entries, from their sequence numbers in file order.
void orderProblems(const std::vector<quint64>& sequences, QList<Problem>& out) {
    // In order means the n-th entry in the file has sequence n.
    bool inOrder = true;
    for (size_t i = 0; inOrder && i < sequences.size(); ++i)
        inOrder = sequences[i] == i + 1;
    if (inOrder) return;
    // Gaps in 1..highest are reported as ranges: for 1, 2, 5, 6 it gives one Removed problem for 3
    // to 4.
    std::set<quint64> seen(sequences.begin(), sequences.end());
    const quint64 highest = seen.empty() ? 0 : *seen.rbegin();
    for (quint64 n = 1; n <= highest; ++n) {
        if (seen.count(n)) continue;
        quint64 last = n;
        while (last + 1 <= highest && !seen.count(last + 1))
            ++last;
        out.append({Problem::Removed, qint64(n), qint64(last), {}});
        n = last;
    }
    // Each drop in sequence is Swapped when it undoes a neighbour exchange, and Moved otherwise.
    // For 1, 3, 2, 4 the drop at 2 gives Swapped 2 and 3. For 1, 4, 2, 3 it gives Moved 2.
    for (size_t p = 1; p < sequences.size(); ++p) {
        if (sequences[p] >= sequences[p - 1]) continue;
        if (sequences[p - 1] == sequences[p] + 1 &&
            (p + 1 >= sequences.size() || sequences[p + 1] > sequences[p - 1]))
            out.append({Problem::Swapped, qint64(sequences[p]), qint64(sequences[p - 1]), {}});
        else
            out.append({Problem::Moved, qint64(sequences[p]), 0, {}});
    }
}

} // namespace

// If the archive can be opened for writing, a torn card is first repaired through Journal::begin
// under the exclusive lock. Then, under a shared lock, the history is scanned with hashes. The
// last version of each card is recorded, the chain and sequence order are checked, and each card
// with a history is compared by fingerprint. Card numbers in problems are index + 1, and entry
// positions count from 1.
Verification verify(const QString& archivePath, const QString& historyPath, const QString& lookupPath,
                    int recordSize, const Author& author) {
    Verification v;
    Posix::Descriptor history(Posix::open(historyPath, Posix::Read));
    if (!history) {
        if (errno != ENOENT) v.problems.append({Problem::Unreadable, 0, 0, causeOf(errno)});
        return v;
    }
    Posix::Descriptor archive(Posix::open(archivePath, Posix::Read | Posix::Write | Posix::NoFollow));
    const bool writable = archive.isOpen();
    // Read-only is enough for checking, but then no repair is done.
    if (!archive) archive.reset(Posix::open(archivePath, Posix::Read | Posix::NoFollow));
    const bool archiveThere = archive.isOpen();
    if (!archiveThere) v.problems.append({Problem::ArchiveMissing, 0, 0, causeOf(errno)});

    // A card a save left torn comes back first, under the exclusive lock.
    if (writable) {
        // Where the file system has no locks the work goes ahead unlocked, as a save would.
        const Posix::FileLock lock(archive.get(), Posix::FileLock::Kind::Exclusive);
        {
            const qint64 bytes = Posix::size(archive.get());
            // In its own block, so the journal is finished and gone before the exclusive lock is
            // released.
            Journal journal(historyPath, lookupPath, author);
            // `bytes / recordSize` counts only whole cards.
            if (bytes >= 0 && journal.begin(archive.get(), recordSize, bytes / recordSize)) {
                for (const Recovered& r : journal.recovered())
                    v.problems.append({Problem::Recovered, r.index + 1, 0, {}});
                journal.finish();
            }
        }
    }

    // Held until verify returns, while both files are read.
    Posix::FileLock shared;
    if (archiveThere) shared.acquire(archive.get(), Posix::FileLock::Kind::Shared);
    Reader reader(history.get());
    if (!reader.open()) {
        v.problems.append(errno == EILSEQ ? Problem{Problem::NotAHistory, 0, 0, {}}
                                          : Problem{Problem::Unreadable, 0, 0, causeOf(errno)});
        return v;
    }
    // Where most cards have a history (the usual case) their fingerprints are taken on a
    // second thread while this one reads the history: the two take about as long as reading
    // both files.
    const qint64 count = archiveThere ? Posix::size(archive.get()) / recordSize : 0;
    // For example, 1000 cards need (size / 400) * 16 >= 1000, a history of at least 25200 bytes,
    // before the whole archive is fingerprinted in blocks.
    const bool wholeArchive = count > 0 && (reader.size() / 400) * 16 >= count;
    std::vector<quint64> prints(size_t(wholeArchive ? count : 0));
    int readErrors[2] = {0, 0};
    // Fingerprints cards [from, to) a block at a time into `prints`. The two threads fill disjoint
    // ranges, so no lock is needed. A read error stores errno (EIO when none is set) and stops
    // that range.
    auto fingerprints = [&](qint64 from, qint64 to, int& error) {
        const qint64 perBlock = std::max<qint64>(1, kBlock / recordSize);
        QByteArray block;
        for (qint64 first = from; first < to; first += perBlock) {
            const qint64 n = std::min(perBlock, to - first);
            block.resize(n * recordSize);
            if (!Posix::readAt(archive.get(), block.data(), block.size(), first * recordSize)) {
                error = errno ? errno : EIO;
                return;
            }
            for (qint64 i = 0; i < n; ++i)
                prints[size_t(first + i)] = fingerprint(block.constData() + i * recordSize, recordSize);
        }
    };
    // The history takes a share of this thread's time: the other takes more of the archive.
    const qint64 split =
        wholeArchive ? std::min(count, qint64(count * std::min(0.9, 0.5 + double(reader.size()) /
                                                                              double(count * recordSize))))
                     : 0;
    std::thread other;
    if (wholeArchive) other = std::thread(fingerprints, 0, split, std::ref(readErrors[0]));
    // Joins on every return, so the thread never outlives `archive` and `prints`. A joinable
    // std::thread being destroyed would terminate the program.
    auto joined = qScopeGuard([&] {
        if (other.joinable()) other.join();
    });

    // The last version of each card: by index for the archive's cards, aside for any other.
    std::vector<LastVersion> last(static_cast<size_t>(count));
    std::map<qint64, LastVersion> beyond;
    std::vector<quint64> sequences;
    QByteArray expected = reader.header().hash;
    qint64 position = 0;
    qint64 firstBreak = 0;
    bool altered = false;
    Parsed stop = Parsed::Whole;
    reader.scan(
        kFileHeaderSize, true,
        [&](const Entry& e) {
            ++position;
            // An altered entry is not taken as the card's last version.
            if (e.altered) {
                v.problems.append({Problem::Altered, position, 0, {}});
                altered = true;
            } else {
                const LastVersion l{true, e.hasNew, e.newPrint};
                if (e.index >= 0 && e.index < count)
                    last[size_t(e.index)] = l;
                else
                    beyond[e.index] = l;
            }
            sequences.push_back(e.sequence);
            // Only the first entry whose previous hash is not the hash before it is kept.
            if (e.previousHash != expected && !firstBreak) firstBreak = position;
            expected = e.hash;
            return true;
        },
        &stop);
    v.entries = position;
    // Position + 1 is the entry where the scan stopped.
    if (stop == Parsed::Damaged) v.problems.append({Problem::Damaged, position + 1, 0, {}});
    if (stop == Parsed::Incomplete) v.problems.append({Problem::Incomplete, position + 1, 0, {}});
    const qsizetype before = v.problems.size();
    orderProblems(sequences, v.problems);
    // A broken chain is reported only when neither an altered entry nor an order problem already
    // explains it.
    if (firstBreak && !altered && v.problems.size() == before)
        v.problems.append({Problem::ChainBroken, firstBreak, 0, {}});

    if (!archiveThere) return v;
    auto compare = [&](qint64 index, quint64 print) {
        const LastVersion& l = last[size_t(index)];
        ++v.cards;
        // A last version with no card (a removal) while the archive still has the card also counts
        // as changed.
        if (!l.card || print != l.print) v.problems.append({Problem::CardChanged, index + 1, 0, {}});
    };
    QList<Problem> missing;
    // Cards whose history ends with a card but that lie past the archive's end. Negative indices
    // fail the test and are not reported.
    for (const auto& [index, l] : beyond)
        if (index >= count && l.card) missing.append({Problem::CardMissing, index + 1, 0, {}});
    if (wholeArchive) {
        // This thread takes its share after the scan, and the other thread is joined before
        // `prints` is read.
        fingerprints(split, count, readErrors[1]);
        if (other.joinable()) other.join();
        // Any read error ends the verification with Unreadable, with no cards compared.
        for (const int error : readErrors) {
            if (!error) continue;
            v.problems.append({Problem::Unreadable, 0, 0, causeOf(error)});
            return v;
        }
        for (qint64 index = 0; index < count; ++index)
            if (last[size_t(index)].known) compare(index, prints[size_t(index)]);
    } else {
        // Few cards with a history: each read on its own.
        QByteArray card(recordSize, '\0');
        for (qint64 index = 0; index < count; ++index) {
            if (!last[size_t(index)].known) continue;
            if (!Posix::readAt(archive.get(), card.data(), recordSize, index * recordSize)) {
                v.problems.append({Problem::Unreadable, 0, 0, causeOf(errno)});
                return v;
            }
            compare(index, fingerprint(card.constData(), recordSize));
        }
    }
    // Missing cards come after all other problems.
    v.problems += missing;
    return v;
}

} // namespace campionix::History
