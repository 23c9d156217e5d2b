#include "core/backup.h"

#include "core/programfolder.h"
#include "storage/durablefile.h"
#include "storage/history.h"
#include "storage/posixfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace campionix::Backup {

namespace {

constexpr qint64 kChunk = qint64(1) << 20;

// Already compressed kinds are stored as they are: deflating them costs time for nothing.
bool isCompressedKind(const QString& name) {
    static const QSet<QString> kinds = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),
        QStringLiteral("zip"),  QStringLiteral("7z"),   QStringLiteral("rar"),  QStringLiteral("gz"),
        QStringLiteral("bz2"),  QStringLiteral("xz"),   QStringLiteral("docx"), QStringLiteral("xlsx"),
        QStringLiteral("pptx"), QStringLiteral("odt"),  QStringLiteral("ods"),  QStringLiteral("odp"),
        QStringLiteral("mp3"),  QStringLiteral("mp4"),  QStringLiteral("mov"),  QStringLiteral("webp"),
        QStringLiteral("heic")};
    return kinds.contains(QFileInfo(name).suffix().toLower());
}

// Entry names are UTF-8 while an operation runs, whatever the user's locale:
// libarchive converts names through the thread's character set.
class Utf8Names {
  public:
    Utf8Names() {
        // Only the character set changes: messages stay in the user's language.
        locale_t base = duplocale(uselocale(nullptr));
        if (base) m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
        if (!m_locale) {
            if (base) freelocale(base);
            return;
        }
        m_old = uselocale(m_locale);
    }
    ~Utf8Names() {
        if (!m_locale) return;
        uselocale(m_old);
        freelocale(m_locale);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    locale_t m_locale = nullptr;
    locale_t m_old = nullptr;
};

struct ArchiveFree {
    void operator()(archive* a) const {
        if (a) archive_read_free(a);
    }
};
using ReadHandle = std::unique_ptr<archive, ArchiveFree>;

struct WriteFree {
    void operator()(archive* a) const {
        if (a) archive_write_free(a);
    }
};
using WriteHandle = std::unique_ptr<archive, WriteFree>;

struct EntryFree {
    void operator()(archive_entry* e) const {
        if (e) archive_entry_free(e);
    }
};

QString archiveError(archive* a) {
    const char* s = archive_error_string(a);
    return s ? QString::fromUtf8(s) : QStringLiteral("errore sconosciuto");
}

// A zip read from an open descriptor with positioned reads: every pass over it reads
// the same file, whatever becomes of its name.
struct ZipSource {
    int fd = -1;
    qint64 size = 0;
    qint64 offset = 0;
    QByteArray buffer = QByteArray(kChunk, Qt::Uninitialized);
};

la_ssize_t readSource(archive* a, void* client, const void** buffer) {
    auto* src = static_cast<ZipSource*>(client);
    const qint64 n = Posix::readSomeAt(src->fd, src->buffer.data(), src->buffer.size(), src->offset);
    if (n < 0) {
        archive_set_error(a, errno, "%s", std::strerror(errno));
        return -1;
    }
    src->offset += n;
    *buffer = src->buffer.constData();
    return static_cast<la_ssize_t>(n);
}

la_int64_t seekSource(archive*, void* client, la_int64_t offset, int whence) {
    auto* src = static_cast<ZipSource*>(client);
    qint64 base = 0;
    if (whence == SEEK_CUR) base = src->offset;
    if (whence == SEEK_END) base = src->size;
    const qint64 at = base + offset;
    if (at < 0) return ARCHIVE_FATAL;
    src->offset = at;
    return at;
}

la_int64_t skipSource(archive*, void* client, la_int64_t request) {
    auto* src = static_cast<ZipSource*>(client);
    const qint64 step = std::max<qint64>(0, std::min<qint64>(request, src->size - src->offset));
    src->offset += step;
    return step;
}

// A reader of the zip held by `src` (from its start).
ReadHandle openZip(ZipSource& src, QString* error) {
    src.offset = 0;
    ReadHandle a(archive_read_new());
    archive_read_support_format_zip_seekable(a.get());
    archive_read_set_read_callback(a.get(), readSource);
    archive_read_set_seek_callback(a.get(), seekSource);
    archive_read_set_skip_callback(a.get(), skipSource);
    archive_read_set_callback_data(a.get(), &src);
    if (archive_read_open1(a.get()) != ARCHIVE_OK) {
        *error = archiveError(a.get());
        return {};
    }
    return a;
}

// a + b, or the largest value where that would not fit: declared sizes come from the zip.
qint64 addCapped(qint64 a, qint64 b) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    if (b > 0 && a > most - b) return most;
    return a + b;
}
qint64 timesCapped(qint64 a, qint64 b) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    if (a > 0 && b > 0 && a > most / b) return most;
    return a * b;
}

la_ssize_t writeToSink(archive*, void* client, const void* buffer, size_t length) {
    auto* sink = static_cast<FileSink*>(client);
    return sink->write(static_cast<const char*>(buffer), static_cast<qint64>(length))
               ? static_cast<la_ssize_t>(length)
               : -1;
}

// The entry's name as the program's text, or empty when it is not valid UTF-8.
QString decodedName(archive_entry* e) {
    const char* raw = archive_entry_pathname(e);
    if (!raw || !*raw) return {};
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = decode(QByteArray(raw));
    return decode.hasError() ? QString() : name;
}

Result failed(Failure failure, const QString& error, const QString& path = {}, const QString& file = {}) {
    Result r;
    r.outcome = Outcome::Failed;
    r.failure = failure;
    r.error = error;
    r.path = path;
    r.file = file;
    return r;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

QString copyFileName(const QDateTime& when) {
    return QStringLiteral("Campionix_copia_") + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) +
           QStringLiteral(".zip");
}

QString preRestoreFileName(const QDateTime& when) {
    return QStringLiteral("Campionix_prima_del_ripristino_") +
           when.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + QStringLiteral(".zip");
}

QString freePath(const QString& folder, const QString& name) {
    const QDir dir(folder);
    QString path = dir.filePath(name);
    const QString base = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(suffix));
    return path;
}

bool isInside(const QString& path, const QString& folder) {
    struct stat target {};
    if (folder.isEmpty() || path.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &target) != 0)
        return false;
    // From the nearest folder that exists, with every link resolved, up to the root.
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (QFileInfo(at).canonicalFilePath().isEmpty()) {
        const QString up = QFileInfo(at).absolutePath();
        if (up == at) return false;
        at = up;
    }
    at = QFileInfo(at).canonicalFilePath();
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(at).constData(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino)
            return true;
        const QString up = QFileInfo(at).absolutePath();
        if (up == at) return false;
        at = up;
    }
}

// ---- The locks of a restore ----

// An archive held for a restore, through a descriptor of its own kept open: closing
// any other descriptor of the file in this process would drop the lock.
struct HeldArchive {
    QString name;
    Posix::Descriptor fd;
    Posix::FileLock lock;
    bool exclusive = false;
};

class HeldArchives {
  public:
    // The descriptor of the archive `name` as it was found, locked; -1 when not held.
    int fdOf(const QString& name, bool exclusiveOnly = false) const {
        for (const auto& a : archives)
            if (a->name == name && (a->exclusive || !exclusiveOnly)) return a->fd.get();
        return -1;
    }
    // The archive `name` is locked by this restore: the one found, or the one put in its place.
    bool locked(const QString& name) const {
        return fdOf(name) >= 0 || std::find(placed.begin(), placed.end(), name) != placed.end();
    }
    // Keeps an archive put in place by the restore, locked before it had its name, until the end.
    void keep(const QString& name, std::unique_ptr<NewFile> file, std::unique_ptr<Posix::FileLock> lock) {
        placed.push_back(name);
        newLocks.push_back(std::move(lock));
        newFiles.push_back(std::move(file));
    }
    void releaseShared() {
        for (auto it = archives.begin(); it != archives.end();)
            it = (*it)->exclusive ? std::next(it) : archives.erase(it);
    }
    void clear() {
        // The locks go before their descriptors close, the newest first.
        while (!newLocks.empty())
            newLocks.pop_back();
        while (!newFiles.empty())
            newFiles.pop_back();
        placed.clear();
        while (!archives.empty())
            archives.pop_back();
        folders.clear();
    }
    ~HeldArchives() { clear(); }

    std::vector<std::unique_ptr<HeldArchive>> archives; // in the order taken
    // The folders the new files were made in: open as long as the files are.
    std::vector<Posix::Descriptor> folders;

  private:
    std::vector<QString> placed;
    std::vector<std::unique_ptr<Posix::FileLock>> newLocks;
    std::vector<std::unique_ptr<NewFile>> newFiles;
};

RestoreLocks::RestoreLocks() : m_held(std::make_unique<HeldArchives>()) {}
RestoreLocks::~RestoreLocks() = default;
RestoreLocks::RestoreLocks(RestoreLocks&&) noexcept = default;
RestoreLocks& RestoreLocks::operator=(RestoreLocks&&) noexcept = default;

QStringList RestoreLocks::exclusive() const {
    QStringList out;
    if (m_held)
        for (const auto& a : m_held->archives)
            if (a->exclusive) out << a->name;
    return out;
}

QStringList RestoreLocks::shared() const {
    QStringList out;
    if (m_held)
        for (const auto& a : m_held->archives)
            if (!a->exclusive) out << a->name;
    return out;
}

void RestoreLocks::release() {
    if (m_held) m_held->clear();
}

Result lockForRestore(const Check& check, const QString& folder, RestoreLocks& locks) {
    if (!locks.m_held) locks.m_held = std::make_unique<HeldArchives>();
    HeldArchives& held = *locks.m_held;
    held.clear();
    // The archives the copy replaces, and the others of the folder, which the automatic copy reads.
    QSet<QString> replaced;
    for (const CopyEntry& e : check.entries) {
        if (ProgramFolder::recordSizeOf(e.name)) replaced.insert(e.name);
        if (const QString a = ProgramFolder::archiveOfHistory(e.name); !a.isEmpty()) replaced.insert(a);
    }
    QSet<QString> all = replaced;
    for (const QString& f : ProgramFolder::backedUpFiles(folder))
        if (ProgramFolder::recordSizeOf(f)) all.insert(f);
    QStringList order(all.begin(), all.end());
    // One order for every workstation: two restores never hold what the other waits for.
    std::sort(order.begin(), order.end());

    Posix::Descriptor folderFd(Posix::open(folder, Posix::Read | Posix::Directory));
    if (!folderFd)
        return failed(Failure::Io, native(folder) + QStringLiteral(": ") + causeOf(errno), native(folder));
    for (const QString& name : std::as_const(order)) {
        const bool exclusive = replaced.contains(name);
        auto a = std::make_unique<HeldArchive>();
        a->name = name;
        a->exclusive = exclusive;
        a->fd.reset(Posix::openBeneath(
            folderFd.get(), name, (exclusive ? Posix::Read | Posix::Write : Posix::Read) | Posix::NoFollow));
        if (!a->fd) {
            const int err = errno;
            // Not there: the restore makes it, locked before it has its name.
            if (err == ENOENT) continue;
            held.clear();
            if (err == ELOOP) {
                const QString link = Posix::linkBeneath(folder, name);
                return failed(Failure::Link, {}, link.isEmpty() ? native(QDir(folder).filePath(name)) : link,
                              name);
            }
            const QString shown = native(QDir(folder).filePath(name));
            return failed(Failure::Io, shown + QStringLiteral(": ") + causeOf(err), shown, name);
        }
        a->lock.acquire(a->fd.get(),
                        exclusive ? Posix::FileLock::Kind::Exclusive : Posix::FileLock::Kind::Shared);
        held.archives.push_back(std::move(a));
    }
    Result r;
    r.outcome = Outcome::Done;
    return r;
}

// ---- Create ----

namespace {

// Marks `r` failed, keeping what it says of the work done so far.
bool setFailed(Result& r, Failure failure, const QString& error, const QString& path) {
    r.outcome = Outcome::Failed;
    r.failure = failure;
    r.error = error;
    r.path = path;
    return false;
}

// Writes the data files into the zip, one entry each.
class ZipWriter {
  public:
    ZipWriter(FileSink& sink, const QString& folder, int folderFd, int tempFd,
              const std::function<bool(qint64)>& tick, const HeldArchives* held)
        : m_sink(sink), m_folder(folder), m_folderFd(folderFd), m_tempFd(tempFd), m_tick(tick), m_held(held),
          m_zip(archive_write_new()) {}

    bool open() {
        archive* a = m_zip.get();
        archive_write_set_format_zip(a);
        archive_write_set_options(a, "zip:hdrcharset=UTF-8");
        archive_write_set_options(a, "zip:compression-level=1");
        archive_write_set_bytes_per_block(a, 1 << 16);
        archive_write_set_bytes_in_last_block(a, 1);
        if (archive_write_open2(a, &m_sink, nullptr, writeToSink, nullptr, nullptr) == ARCHIVE_OK)
            return true;
        return zipFailed();
    }

    // The files the copy holds: an archive's history goes in right after it, under its lock.
    void setListed(const QStringList& files) { m_listed = QSet<QString>(files.begin(), files.end()); }

    // Adds one data file, opened from the folder's descriptor without following any
    // link. An archive is read whole under the shared lock into a private
    // temporary copy, and so is its history, under the same hold: no append or
    // overwrite is half done meanwhile, so every card is in the copy as it was
    // before a write or after it, with the history that goes with it; writers of
    // other copies wait only for that reading, not for the compression. Where no
    // temporary copy can be made, the files are compressed under the lock. An
    // archive held for a restore is read through its locked descriptor, under
    // that lock, and straight into the zip: no other descriptor of it may open
    // and close meanwhile, which would drop the lock.
    bool add(const QString& name) {
        if (written(name)) return true;
        const int record = ProgramFolder::recordSizeOf(name);
        Source main;
        const int heldFd = record && m_held ? m_held->fdOf(name) : -1;
        if (heldFd >= 0)
            borrow(name, heldFd, main);
        else if (!open(name, main))
            return false;
        Posix::FileLock lock;
        if (record && heldFd < 0) lock.acquire(main.fd(), Posix::FileLock::Kind::Shared);
        // A history is appended under its archive's lock: held, no entry is half written.
        Posix::Descriptor archiveFd;
        if (const QString archive = ProgramFolder::archiveOfHistory(name);
            !archive.isEmpty() && !(m_held && m_held->fdOf(archive) >= 0)) {
            archiveFd.reset(Posix::openBeneath(m_folderFd, archive, Posix::Read));
            if (archiveFd) lock.acquire(archiveFd.get(), Posix::FileLock::Kind::Shared);
        }
        if (!measure(main)) return false;
        Source history;
        const QString historyName = record ? historyFileName(name) : QString();
        const bool withHistory = record && m_listed.contains(historyName) && !written(historyName);
        if (withHistory && (!open(historyName, history) || !measure(history))) return false;
        if (lock.held() && m_tempFd >= 0) {
            bool copied = false;
            if (!copy(main, copied)) return false;
            if (copied && withHistory && !copy(history, copied)) return false;
            if (copied) lock.release();
        }
        return write(main) && (!withHistory || write(history));
    }

    bool close() {
        m_file.clear();
        if (archive_write_close(m_zip.get()) == ARCHIVE_OK) return true;
        return zipFailed();
    }

    const QList<CopyEntry>& written() const { return m_written; }
    // Why the last call failed; Failure::None with an empty error when the sink
    // failed (the replacement reports it) or the work was cancelled.
    Failure failure() const { return m_failure; }
    const QString& error() const { return m_error; }
    const QString& path() const { return m_path; }
    const QString& file() const { return m_file; }

  private:
    // One data file on its way into the zip.
    struct Source {
        QString name;
        QString path;
        Posix::Descriptor own;      // the file itself, opened here
        int borrowed = -1;          // or the descriptor a restore holds it through
        Posix::Descriptor snapshot; // its private copy, once made
        struct stat st {};
        qint64 size = 0;
        int fd() const { return borrowed >= 0 ? borrowed : own.get(); }
        int reading() const { return snapshot ? snapshot.get() : fd(); }
    };

    bool written(const QString& name) const {
        for (const CopyEntry& done : m_written)
            if (done.name == name) return true;
        return false;
    }

    bool open(const QString& name, Source& source) {
        m_file = name;
        source.name = name;
        source.path = QDir(m_folder).filePath(name);
        source.own.reset(Posix::openBeneath(m_folderFd, name, Posix::Read));
        return source.own || ioFailed(source.path, errno, name);
    }

    void borrow(const QString& name, int fd, Source& source) {
        m_file = name;
        source.name = name;
        source.path = QDir(m_folder).filePath(name);
        source.borrowed = fd;
    }

    // The bytes the copy takes: whole cards of an archive, whole entries of a history.
    bool measure(Source& source) {
        m_file = source.name;
        if (::fstat(source.fd(), &source.st) != 0) return ioFailed(source.path, errno, source.name);
        source.size = source.st.st_size;
        // A fragment after the last whole card (an append cut short) is no card.
        if (const int record = ProgramFolder::recordSizeOf(source.name)) source.size -= source.size % record;
        // Nor is an entry cut short at the end of a history.
        if (!ProgramFolder::archiveOfHistory(source.name).isEmpty()) {
            source.size = History::wholeSize(source.fd());
            if (source.size < 0) return ioFailed(source.path, errno, source.name);
        }
        return true;
    }

    // Copies the file into a private temporary file; `copied` is false (and the
    // file is read in place) where no such file can be made or written.
    bool copy(Source& source, bool& copied) {
        m_file = source.name;
        copied = false;
        source.snapshot.reset(Posix::openTemporary(m_tempFd));
        if (!source.snapshot) return true;
        for (qint64 offset = 0; offset < source.size;) {
            const qint64 n = std::min(kChunk, source.size - offset);
            if (!Posix::readAt(source.fd(), m_buffer.data(), n, offset))
                return readFailed(source.path, source.fd(), source.size);
            if (!Posix::writeAll(source.snapshot.get(), m_buffer.constData(), n)) {
                source.snapshot.reset();
                return true;
            }
            offset += n;
            if (!m_tick(0)) return false;
        }
        copied = true;
        return true;
    }

    bool write(Source& source) {
        m_file = source.name;
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), source.name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), source.size);
        archive_entry_set_mtime(entry.get(), source.st.st_mtim.tv_sec, source.st.st_mtim.tv_nsec);
        if (isCompressedKind(source.name))
            archive_write_zip_set_compression_store(m_zip.get());
        else
            archive_write_zip_set_compression_deflate(m_zip.get());
        if (archive_write_header(m_zip.get(), entry.get()) != ARCHIVE_OK) return zipFailed();
        for (qint64 offset = 0; offset < source.size;) {
            const qint64 n = std::min(kChunk, source.size - offset);
            if (!Posix::readAt(source.reading(), m_buffer.data(), n, offset)) {
                if (source.snapshot) return ioFailed(source.path, errno, source.name);
                return readFailed(source.path, source.fd(), source.size);
            }
            if (archive_write_data(m_zip.get(), m_buffer.constData(), static_cast<size_t>(n)) != n)
                return zipFailed();
            offset += n;
            if (!m_tick(n)) return false;
        }
        if (archive_write_finish_entry(m_zip.get()) != ARCHIVE_OK) return zipFailed();
        CopyEntry e;
        e.name = source.name;
        e.size = source.size;
        m_written.append(e);
        return true;
    }

    bool zipFailed() {
        // A failed write of the sink is the replacement's to report.
        if (!m_sink.failed()) {
            m_failure = Failure::Zip;
            m_error = archiveError(m_zip.get());
        }
        return false;
    }
    bool ioFailed(const QString& path, int err, const QString& name) {
        // A link planted after the folder was looked at: named, never followed.
        if (err == ELOOP) {
            const QString link = Posix::linkBeneath(m_folder, name);
            if (!link.isEmpty()) {
                m_failure = Failure::Link;
                m_path = link;
                return false;
            }
        }
        m_failure = Failure::Io;
        m_error = native(path) + QStringLiteral(": ") + causeOf(err);
        return false;
    }
    // A read of the data file failed: it got shorter meanwhile, or could not be read.
    bool readFailed(const QString& path, int fd, qint64 size) {
        if (errno != EIO || Posix::size(fd) >= size) return ioFailed(path, errno, m_file);
        m_failure = Failure::FileShrank;
        m_path = native(path);
        return false;
    }

    FileSink& m_sink;
    const QString m_folder;
    const int m_folderFd;
    const int m_tempFd;
    const std::function<bool(qint64)>& m_tick;
    const HeldArchives* m_held;
    WriteHandle m_zip;
    QByteArray m_buffer = QByteArray(kChunk, Qt::Uninitialized);
    QList<CopyEntry> m_written;
    Failure m_failure = Failure::None;
    QString m_error;
    QString m_path;
    QString m_file;
    QSet<QString> m_listed;
};

} // namespace

Result create(const QString& folder, const QString& zipPath, const Progress& progress,
              const RestoreLocks* locks) {
    const Utf8Names utf8;
    const QDir dir(folder);
    // A link where a data file or folder belongs would bring someone else's file into the copy.
    const QStringList links = ProgramFolder::linksInPlaceOfData(folder);
    if (!links.isEmpty())
        return failed(Failure::Link, {}, native(dir.filePath(links.first())), links.first());
    const QStringList files = ProgramFolder::backedUpFiles(folder);
    Posix::Descriptor folderFd(Posix::open(folder, Posix::Read | Posix::Directory));
    if (!folderFd)
        return failed(Failure::Io, native(folder) + QStringLiteral(": ") + causeOf(errno), native(folder));
    // The private copies of the archives go to the system's temporary folder.
    Posix::Descriptor tempFd(Posix::open(QDir::tempPath(), Posix::Read | Posix::Directory));
    qint64 total = 0;
    for (const QString& f : files)
        total = addCapped(total, QFileInfo(dir.filePath(f)).size());
    // Writing, then reading back.
    const qint64 work = timesCapped(2, total);
    qint64 done = 0;
    bool cancelled = false;
    const std::function<bool(qint64)> tick = [&](qint64 n) {
        done += n;
        if (progress && !progress(done, work)) cancelled = true;
        return !cancelled;
    };

    QList<CopyEntry> written;
    Failure failure = Failure::None;
    QString error;
    QString path;
    QString failedFile;
    const Replacement stored = replaceFile(
        zipPath,
        [&](FileSink& sink) -> bool {
            ZipWriter zip(sink, folder, folderFd.get(), tempFd.get(), tick, locks ? &locks->held() : nullptr);
            zip.setListed(files);
            bool ok = zip.open();
            for (qsizetype i = 0; ok && i < files.size(); ++i)
                ok = zip.add(files[i]);
            ok = ok && zip.close();
            failure = zip.failure();
            error = zip.error();
            path = zip.path();
            failedFile = zip.file();
            written = zip.written();
            return ok;
        },
        &error);
    if (stored == Replacement::Failed) {
        if (cancelled) {
            Result r;
            r.outcome = Outcome::Cancelled;
            return r;
        }
        // A failure of the replacement itself (the zip's own file) is an I/O failure.
        if (failure == Failure::None) failure = Failure::Io;
        const bool withError = failure != Failure::FileShrank && failure != Failure::Link;
        return failed(failure, withError ? error : QString(), path, failedFile);
    }

    // Read back: the copy on the disk holds every file whole.
    const qint64 writtenWork = done;
    RestoreBounds unlimited;
    unlimited.ratio = 0;
    unlimited.maxTotal = 0;
    const Check check = verify(
        zipPath, {},
        [&](qint64 d, qint64) {
            done = writtenWork + d;
            if (progress && !progress(done, work)) cancelled = true;
            return !cancelled;
        },
        unlimited);
    bool same = check.ok() && check.entries.size() == written.size();
    for (qsizetype i = 0; same && i < written.size(); ++i)
        same = check.entries[i].name == written[i].name && check.entries[i].size == written[i].size;
    if (!same) {
        QFile::remove(zipPath);
        if (cancelled) {
            Result r;
            r.outcome = Outcome::Cancelled;
            return r;
        }
        return failed(Failure::ReadBack, check.detail, native(zipPath), check.file);
    }
    Result result;
    result.outcome = Outcome::Done;
    result.files = int(written.size());
    result.bytes = QFileInfo(zipPath).size();
    if (stored == Replacement::FolderNotSynced) result.notSynced << native(zipPath);
    return result;
}

// ---- Verify ----

class CheckedZip {
  public:
    Posix::Descriptor fd;
    QString path;
    struct stat st {};
    RestoreBounds bounds;
};

namespace {

Check refusal(Refusal r, const QString& file = {}, const QString& detail = {}) {
    Check check;
    check.refusal = r;
    check.file = file;
    check.detail = detail;
    return check;
}

// The directory of the zip: names, kinds and declared sizes, nothing unpacked; then the
// bounds. The entries of an acceptable zip, or why it is refused.
Check checkHeaders(ZipSource& src, const QString& targetFolder, const RestoreBounds& bounds) {
    QString error;
    ReadHandle a = openZip(src, &error);
    if (!a) return refusal(Refusal::Unreadable, {}, error);
    Check check;
    QSet<QString> seen;
    qint64 total = 0;
    qint64 ratioBytes = 0;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK) return refusal(Refusal::Unreadable, {}, archiveError(a.get()));
        const QString name = decodedName(e);
        if (name.isEmpty()) {
            const char* raw = archive_entry_pathname(e);
            return refusal(Refusal::ForeignName, raw ? QString::fromLatin1(raw) : QString());
        }
        const auto type = archive_entry_filetype(e);
        const bool link = archive_entry_symlink(e) || archive_entry_hardlink(e) || type == AE_IFLNK;
        if (type == AE_IFDIR && !link) {
            if (ProgramFolder::isBackedUpFolder(name)) continue;
            QString bare = name;
            while (bare.endsWith(u'/'))
                bare.chop(1);
            return refusal(ProgramFolder::isBackedUp(bare) ? Refusal::NotAFile : Refusal::ForeignName, name);
        }
        if (link || type != AE_IFREG)
            return refusal(ProgramFolder::isBackedUp(name) ? Refusal::NotAFile : Refusal::ForeignName, name);
        if (!ProgramFolder::isBackedUp(name)) return refusal(Refusal::ForeignName, name);
        if (seen.contains(name)) return refusal(Refusal::Duplicate, name);
        seen.insert(name);
        if (!archive_entry_size_is_set(e) || archive_entry_size(e) < 0)
            return refusal(Refusal::SizeMismatch, name);
        const qint64 size = archive_entry_size(e);
        const int record = ProgramFolder::recordSizeOf(name);
        if (record && size % record != 0) return refusal(Refusal::WrongRecordSize, name);
        // Declared sizes are the zip's word: their sum never overflows, it only grows too large.
        total = addCapped(total, size);
        if (!record) ratioBytes = addCapped(ratioBytes, size);
        CopyEntry entry;
        entry.name = name;
        entry.size = size;
        if (archive_entry_mtime_is_set(e))
            entry.modified = QDateTime::fromSecsSinceEpoch(archive_entry_mtime(e));
        check.entries.append(entry);
        if (archive_read_data_skip(a.get()) != ARCHIVE_OK)
            return refusal(Refusal::Unreadable, name, archiveError(a.get()));
    }
    if (check.entries.isEmpty()) return refusal(Refusal::Empty);

    // Nothing unpacked may fill the disk: archives are bounded by the total, the
    // other files also by the size of the zip.
    if (bounds.maxTotal > 0 && total > bounds.maxTotal) return refusal(Refusal::TooLarge);
    if (bounds.ratio > 0 && ratioBytes > std::max(bounds.floor, timesCapped(bounds.ratio, src.size)))
        return refusal(Refusal::TooLarge);
    if (!targetFolder.isEmpty()) {
        const QStorageInfo disk(targetFolder);
        qint64 replaced = 0;
        for (const CopyEntry& e : std::as_const(check.entries))
            replaced = addCapped(replaced, QFileInfo(QDir(targetFolder).filePath(e.name)).size());
        if (disk.isValid() && total > addCapped(disk.bytesAvailable(), replaced))
            return refusal(Refusal::NoRoom);
    }
    check.refusal = Refusal::None;
    return check;
}

// Every byte: real sizes against declared ones, CRCs (the reader checks them at the
// end of each entry). `check` holds the entries of checkHeaders().
Check checkData(ZipSource& src, const Check& headers, const Progress& progress) {
    const QList<CopyEntry>& entries = headers.entries;
    qint64 total = 0;
    for (const CopyEntry& e : entries)
        total = addCapped(total, e.size);
    QString error;
    ReadHandle a = openZip(src, &error);
    if (!a) return refusal(Refusal::Unreadable, {}, error);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 done = 0;
    qsizetype index = 0;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK) return refusal(Refusal::Unreadable, {}, archiveError(a.get()));
        if (archive_entry_filetype(e) == AE_IFDIR) continue;
        if (index >= entries.size() || decodedName(e) != entries[index].name)
            return refusal(Refusal::Unreadable, decodedName(e));
        const CopyEntry& entry = entries[index++];
        qint64 got = 0;
        for (;;) {
            const la_ssize_t n =
                archive_read_data(a.get(), buffer.data(), static_cast<size_t>(buffer.size()));
            if (n == 0) break;
            if (n < 0) {
                const QString why = archiveError(a.get());
                if (why.contains(QStringLiteral("CRC"), Qt::CaseInsensitive))
                    return refusal(Refusal::BadCrc, entry.name, why);
                if (why.contains(QStringLiteral("size"), Qt::CaseInsensitive))
                    return refusal(Refusal::SizeMismatch, entry.name, why);
                return refusal(Refusal::Unreadable, entry.name, why);
            }
            got += n;
            // Never unpack more than was declared.
            if (got > entry.size) return refusal(Refusal::SizeMismatch, entry.name);
            done += n;
            if (progress && !progress(done, total)) return refusal(Refusal::Cancelled, entry.name);
        }
        if (got != entry.size) return refusal(Refusal::SizeMismatch, entry.name);
    }
    if (index != entries.size()) return refusal(Refusal::Unreadable);
    return headers;
}

} // namespace

Check verify(const QString& zipPath, const QString& targetFolder, const Progress& progress,
             const RestoreBounds& bounds) {
    const Utf8Names utf8;
    auto zip = std::make_shared<CheckedZip>();
    zip->path = zipPath;
    zip->bounds = bounds;
    zip->fd.reset(Posix::open(zipPath, Posix::Read));
    if (!zip->fd || ::fstat(zip->fd.get(), &zip->st) != 0)
        return refusal(Refusal::Unreadable, {}, causeOf(errno));
    ZipSource src;
    src.fd = zip->fd.get();
    src.size = zip->st.st_size;
    Check check = checkHeaders(src, targetFolder, bounds);
    if (!check.ok()) return check;
    check = checkData(src, check, progress);
    if (!check.ok()) return check;
    check.zip = std::move(zip);
    return check;
}

// ---- Restore ----

namespace {

// Restores the entries of a zip one by one into the program folder.
class Restorer {
  public:
    Restorer(archive* zip, const CheckedZip& checked, const QString& folder, int folderFd,
             const Progress& progress, HeldArchives& held)
        : m_zip(zip), m_zipPath(checked.path), m_folder(folder), m_folderFd(folderFd), m_progress(progress),
          m_total(checked.st.st_size), m_held(held) {}

    // Restores the entry the reader has just reached, which the check found as
    // `expected`; false (with `result` saying why) on a failure or a cancel.
    bool restoreEntry(archive_entry* e, const CopyEntry& expected, Result& result);

  private:
    enum class Compared { Identical, Differs, Failed, Cancelled };
    enum class Stop { None, Zip, Changed, Cancelled };

    // Reads the entry while comparing it with the file in place through `fd`:
    // at the first difference `m_got` bytes are read, of which the last
    // `m_pending` (still in m_buffer) differ.
    Compared compareWithPresent(int fd, qint64 declared, Result& result);
    // Writes into `sink` the bytes found equal (read back from `presentFd`), the
    // pending ones, then the rest of the entry, checking it as it goes.
    bool stream(FileSink& sink, int presentFd, qint64 declared, Stop& stop, QString& error);
    // Replaces the file `name` of the folder `dir` with the entry.
    bool replace(int dir, const QString& name, int presentFd, qint64 declared, Result& result);
    // Restores the archive `name` of the folder `dir` (the program folder): the one held
    // (`heldFd`) is compared and, where it differs, replaced; without one it is made.
    bool restoreArchive(archive_entry* e, Posix::Descriptor& dir, const QString& name, int heldFd,
                        qint64 declared, Result& result);
    // Writes the entry into a new file locked before it has its name and publishes it as
    // `name` (over the archive held through `presentFd`, or where there is none); the new file
    // stays locked until the restore's locks go.
    bool placeArchive(int dir, const QString& name, int presentFd, qint64 declared, Result& result);
    bool stopped(Stop stop, const QString& error, const QString& shown, Result& result) const;
    // Gives the file the date it has in the copy.
    static void keepDate(int dir, const QString& name, archive_entry* e);

    QString shown(const QString& relative) const { return native(QDir(m_folder).filePath(relative)); }
    bool changedSinceCheck(Result& result) const {
        return setFailed(result, Failure::ChangedSinceCheck, {}, native(m_zipPath));
    }
    bool zipFailed(Result& result) const {
        return setFailed(result, Failure::Zip, native(m_zipPath) + QStringLiteral(": ") + archiveError(m_zip),
                         native(m_zipPath));
    }
    bool ioFailed(const QString& relative, int err, Result& result) const {
        if (err == ELOOP) {
            const QString link = Posix::linkBeneath(m_folder, relative);
            return setFailed(result, Failure::Link, {}, link.isEmpty() ? shown(relative) : link);
        }
        return setFailed(result, Failure::Io, shown(relative) + QStringLiteral(": ") + causeOf(err),
                         shown(relative));
    }
    bool goOn() const { return !m_progress || m_progress(archive_filter_bytes(m_zip, -1), m_total); }

    archive* m_zip;
    const QString m_zipPath;
    const QString m_folder;
    const int m_folderFd;
    const Progress& m_progress;
    const qint64 m_total;
    HeldArchives& m_held;
    QSet<QString> m_seen;
    QByteArray m_buffer = QByteArray(kChunk, Qt::Uninitialized);
    qint64 m_got = 0;
    qint64 m_pending = 0;
};

bool Restorer::restoreEntry(archive_entry* e, const CopyEntry& expected, Result& result) {
    const QString name = decodedName(e);
    result.file = name;
    // Checked before, checked again on these very bytes: what is written is what was shown.
    if (name != expected.name || m_seen.contains(name) || !ProgramFolder::isBackedUp(name) ||
        archive_entry_filetype(e) != AE_IFREG || archive_entry_symlink(e) || archive_entry_hardlink(e) ||
        !archive_entry_size_is_set(e) || archive_entry_size(e) != expected.size)
        return changedSinceCheck(result);
    m_seen.insert(name);
    m_got = 0;
    m_pending = 0;
    const qint64 declared = expected.size;
    const int record = ProgramFolder::recordSizeOf(name);
    if (record && declared % record != 0) return changedSinceCheck(result);

    // The folder of the file, made where missing, never through a link.
    const qsizetype slash = name.lastIndexOf(u'/');
    const QString subfolder = slash < 0 ? QString() : name.first(slash);
    const QString base = slash < 0 ? name : name.sliced(slash + 1);
    Posix::Descriptor dir(Posix::openFolderBeneath(m_folderFd, subfolder, true));
    if (!dir) {
        if (errno == ELOOP) return ioFailed(subfolder, ELOOP, result);
        return setFailed(result, Failure::FolderNotMade, {}, shown(subfolder));
    }
    if (record) return restoreArchive(e, dir, name, m_held.fdOf(name, true), declared, result);
    Posix::Descriptor present(Posix::openAt(dir.get(), base, Posix::Read | Posix::NoFollow));
    if (!present && errno != ENOENT) return ioFailed(name, errno, result);
    // A history is replaced under its archive's lock, as it is appended: the one the restore
    // holds, or, for an archive that came after the restore locked the others, taken here.
    Posix::FileLock lock;
    Posix::Descriptor archive;
    if (const QString a = ProgramFolder::archiveOfHistory(name); !a.isEmpty() && !m_held.locked(a)) {
        archive.reset(Posix::openBeneath(m_folderFd, a, Posix::Read | Posix::Write));
        if (archive) lock.acquire(archive.get(), Posix::FileLock::Kind::Exclusive);
    }

    // A file that already holds exactly the copy's bytes is left as it is (a restore after
    // one damaged card rewrites that archive only).
    Compared compared = Compared::Differs;
    struct stat st {};
    if (present && ::fstat(present.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == declared)
        compared = compareWithPresent(present.get(), declared, result);
    if (compared == Compared::Failed) return false;
    if (compared == Compared::Cancelled) {
        result.outcome = Outcome::Cancelled;
        return false;
    }
    if (compared == Compared::Identical) ++result.unchanged;
    if (compared == Compared::Differs && !replace(dir.get(), base, present.get(), declared, result))
        return false;
    lock.release();
    keepDate(dir.get(), base, e);
    return true;
}

bool Restorer::restoreArchive(archive_entry* e, Posix::Descriptor& dir, const QString& name, int heldFd,
                              qint64 declared, Result& result) {
    const qsizetype slash = name.lastIndexOf(u'/');
    const QString base = slash < 0 ? name : name.sliced(slash + 1);
    if (heldFd < 0) {
        // Not in the folder when the restore locked the archives: made now, locked before it
        // has its name, so a card another copy saves into it waits and lands after the copy's.
        if (!placeArchive(dir.get(), base, -1, declared, result)) return false;
    } else {
        // Read through the descriptor locked since before the automatic copy.
        Compared compared = Compared::Differs;
        struct stat st {};
        if (::fstat(heldFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == declared)
            compared = compareWithPresent(heldFd, declared, result);
        if (compared == Compared::Failed) return false;
        if (compared == Compared::Cancelled) {
            result.outcome = Outcome::Cancelled;
            return false;
        }
        if (compared == Compared::Identical) {
            ++result.unchanged;
        } else if (!placeArchive(dir.get(), base, heldFd, declared, result)) {
            return false;
        }
    }
    keepDate(dir.get(), base, e);
    // The new file is named in this folder: open as long as the file is held.
    m_held.folders.push_back(std::move(dir));
    return true;
}

Restorer::Compared Restorer::compareWithPresent(int fd, qint64 declared, Result& result) {
    QByteArray mine(kChunk, Qt::Uninitialized);
    for (;;) {
        const la_ssize_t n = archive_read_data(m_zip, m_buffer.data(), static_cast<size_t>(m_buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            zipFailed(result);
            return Compared::Failed;
        }
        m_got += n;
        if (m_got > declared) {
            changedSinceCheck(result);
            return Compared::Failed;
        }
        if (!Posix::readAt(fd, mine.data(), n, m_got - n) ||
            std::memcmp(mine.constData(), m_buffer.constData(), static_cast<size_t>(n)) != 0) {
            m_pending = n;
            return Compared::Differs;
        }
        if (!goOn()) return Compared::Cancelled;
    }
    if (m_got != declared) {
        changedSinceCheck(result);
        return Compared::Failed;
    }
    return Compared::Identical;
}

bool Restorer::stream(FileSink& sink, int presentFd, qint64 declared, Stop& stop, QString& error) {
    // What was compared and found equal, then the entry bytes that differed.
    const qint64 equalPrefix = m_got - m_pending;
    QByteArray chunk;
    for (qint64 at = 0; at < equalPrefix;) {
        chunk.resize(std::min(kChunk, equalPrefix - at));
        if (!Posix::readAt(presentFd, chunk.data(), chunk.size(), at)) {
            error = causeOf(errno);
            return false;
        }
        if (!sink.write(chunk)) return false;
        at += chunk.size();
    }
    if (m_pending > 0 && !sink.write(m_buffer.constData(), m_pending)) return false;
    for (;;) {
        const la_ssize_t n = archive_read_data(m_zip, m_buffer.data(), static_cast<size_t>(m_buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            // The check read these bytes whole: a CRC or size that fails now is a changed file.
            const QString why = archiveError(m_zip);
            stop = why.contains(QStringLiteral("CRC"), Qt::CaseInsensitive) ||
                           why.contains(QStringLiteral("size"), Qt::CaseInsensitive)
                       ? Stop::Changed
                       : Stop::Zip;
            return false;
        }
        if (!sink.write(m_buffer.constData(), n)) return false;
        m_got += n;
        if (m_got > declared) {
            stop = Stop::Changed;
            return false;
        }
        if (!goOn()) {
            stop = Stop::Cancelled;
            return false;
        }
    }
    if (m_got != declared) {
        stop = Stop::Changed;
        return false;
    }
    return true;
}

bool Restorer::stopped(Stop stop, const QString& error, const QString& shownPath, Result& result) const {
    switch (stop) {
    case Stop::Zip:
        return zipFailed(result);
    case Stop::Changed:
        return changedSinceCheck(result);
    case Stop::Cancelled:
        result.outcome = Outcome::Cancelled;
        return false;
    case Stop::None:
        break;
    }
    return setFailed(result, Failure::Io, error, shownPath);
}

bool Restorer::replace(int dir, const QString& name, int presentFd, qint64 declared, Result& result) {
    Stop stop = Stop::None;
    QString error;
    const QString target = shown(result.file);
    const Replacement r = replaceFileAt(
        dir, name, target,
        [&](FileSink& sink) {
            QString cause;
            const bool ok = stream(sink, presentFd, declared, stop, cause);
            if (!cause.isEmpty()) error = target + QStringLiteral(": ") + cause;
            return ok;
        },
        &error);
    if (r == Replacement::FolderNotSynced) result.notSynced << result.file;
    if (r != Replacement::Failed) return true;
    return stopped(stop, error, target, result);
}

bool Restorer::placeArchive(int dir, const QString& name, int presentFd, qint64 declared, Result& result) {
    const QString target = shown(result.file);
    QString error;
    struct stat present {};
    const bool replacing = presentFd >= 0 && ::fstat(presentFd, &present) == 0;
    auto file = std::make_unique<NewFile>(dir, name, target);
    if (!file->open(&error, replacing ? int(present.st_mode & 07777) : -1))
        return stopped(Stop::None, error, target, result);
    // Locked before it has a name: whoever opens the archive once it is there waits for the
    // restore to finish (its history included), and then appends after the copy's cards.
    auto lock = std::make_unique<Posix::FileLock>(file->fd(), Posix::FileLock::Kind::Exclusive);
    Stop stop = Stop::None;
    QString cause;
    if (!stream(file->sink(), presentFd, declared, stop, cause) || file->sink().failed()) {
        if (stop == Stop::None)
            error = target + QStringLiteral(": ") + (cause.isEmpty() ? file->sink().error() : cause);
        return stopped(stop, error, target, result);
    }
    if (!file->finish(&error)) return stopped(Stop::None, error, target, result);
    NewFile::Published published = file->publish(presentFd >= 0, &error);
    if (published == NewFile::Published::Exists) {
        // Another copy of the program made the archive after the restore found none: every card
        // in it was saved meanwhile. They stay, after the copy's, once its save is over.
        Posix::Descriptor other(Posix::openAt(dir, name, Posix::Read | Posix::Write | Posix::NoFollow));
        if (!other) return ioFailed(result.file, errno, result);
        const Posix::FileLock otherLock(other.get(), Posix::FileLock::Kind::Exclusive);
        const int record = ProgramFolder::recordSizeOf(result.file);
        qint64 size = Posix::size(other.get());
        if (size < 0) return ioFailed(result.file, errno, result);
        size -= size % record;
        for (qint64 at = 0; at < size;) {
            const qint64 n = std::min(kChunk, size - at);
            if (!Posix::readAt(other.get(), m_buffer.data(), n, at))
                return ioFailed(result.file, errno, result);
            if (!file->sink().write(m_buffer.constData(), n)) break;
            at += n;
        }
        if (file->sink().failed())
            return stopped(Stop::None, target + QStringLiteral(": ") + file->sink().error(), target, result);
        if (!file->finish(&error)) return stopped(Stop::None, error, target, result);
        if (size > 0) result.keptNewCards << result.file;
        published = file->publish(true, &error);
    }
    if (published == NewFile::Published::Failed || published == NewFile::Published::Exists)
        return stopped(Stop::None, error, target, result);
    if (published == NewFile::Published::FolderNotSynced) result.notSynced << result.file;
    m_held.keep(result.file, std::move(file), std::move(lock));
    return true;
}

void Restorer::keepDate(int dir, const QString& name, archive_entry* e) {
    if (!archive_entry_mtime_is_set(e)) return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = archive_entry_mtime(e);
    times[1].tv_nsec = archive_entry_mtime_nsec(e);
    ::utimensat(dir, QFile::encodeName(name).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

Result restore(const Check& check, const QString& folder, const Progress& progress, RestoreLocks* locks) {
    const Utf8Names utf8;
    if (!check.ok() || !check.zip) return failed(Failure::ChangedSinceCheck, {}, QString());
    const CheckedZip& zip = *check.zip;
    const QString zipShown = native(zip.path);
    // The very file that was checked, unchanged since: not written to (its size, its time of
    // change; a name taken away or added changes that time too, and nothing else).
    struct stat now {};
    if (::fstat(zip.fd.get(), &now) != 0 || now.st_size != zip.st.st_size ||
        now.st_mtim.tv_sec != zip.st.st_mtim.tv_sec || now.st_mtim.tv_nsec != zip.st.st_mtim.tv_nsec ||
        (now.st_nlink == zip.st.st_nlink &&
         (now.st_ctim.tv_sec != zip.st.st_ctim.tv_sec || now.st_ctim.tv_nsec != zip.st.st_ctim.tv_nsec)))
        return failed(Failure::ChangedSinceCheck, {}, zipShown);
    // Every check of the verification again, on the same bytes, before anything is written:
    // the same entries, the bounds, the free space of the folder now.
    ZipSource src;
    src.fd = zip.fd.get();
    src.size = zip.st.st_size;
    const Check again = checkHeaders(src, folder, zip.bounds);
    if (again.refusal == Refusal::NoRoom) return failed(Failure::NoRoom, {}, native(folder));
    bool same = again.ok() && again.entries.size() == check.entries.size();
    for (qsizetype i = 0; same && i < again.entries.size(); ++i)
        same =
            again.entries[i].name == check.entries[i].name && again.entries[i].size == check.entries[i].size;
    if (!same) return failed(Failure::ChangedSinceCheck, {}, zipShown);
    // A link where a file of the copy goes is refused before anything is written.
    for (const CopyEntry& e : check.entries) {
        const QString link = Posix::linkBeneath(folder, e.name);
        if (!link.isEmpty()) return failed(Failure::Link, {}, link, e.name);
    }

    // Every archive the copy replaces is held from here (or since before the automatic copy) to
    // the end, and its history replaced under the same hold.
    RestoreLocks own;
    if (!locks) {
        const Result locked = lockForRestore(check, folder, own);
        if (!locked.ok()) return locked;
        locks = &own;
    }
    // The other archives were held for the automatic copy only.
    locks->held().releaseShared();

    Posix::Descriptor folderFd(Posix::open(folder, Posix::Read | Posix::Directory));
    if (!folderFd)
        return failed(Failure::Io, native(folder) + QStringLiteral(": ") + causeOf(errno), native(folder));
    QString error;
    ReadHandle a = openZip(src, &error);
    if (!a) return failed(Failure::Zip, zipShown + QStringLiteral(": ") + error, zipShown);
    Restorer restorer(a.get(), zip, folder, folderFd.get(), progress, locks->held());
    Result result;
    qsizetype index = 0;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK)
            return failed(Failure::Zip, zipShown + QStringLiteral(": ") + archiveError(a.get()), zipShown);
        if (archive_entry_filetype(e) == AE_IFDIR) continue;
        if (index >= check.entries.size()) return failed(Failure::ChangedSinceCheck, {}, zipShown);
        if (!restorer.restoreEntry(e, check.entries[index++], result)) return result;
        ++result.files;
    }
    if (index != check.entries.size()) return failed(Failure::ChangedSinceCheck, {}, zipShown);
    result.file.clear();
    result.outcome = Outcome::Done;
    return result;
}

Result restore(const QString& zipPath, const QString& folder, const Progress& progress) {
    const Check check = verify(zipPath, folder);
    if (!check.ok())
        return failed(Failure::Zip, native(zipPath) + QStringLiteral(": ") + check.detail, native(zipPath),
                      check.file);
    return restore(check, folder, progress);
}

} // namespace campionix::Backup
