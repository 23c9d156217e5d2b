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

ReadHandle openZip(const QString& path, QString* error) {
    ReadHandle a(archive_read_new());
    archive_read_support_format_zip_seekable(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 1 << 20) != ARCHIVE_OK) {
        *error = archiveError(a.get());
        return {};
    }
    return a;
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

// ---- Create ----

namespace {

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

// Writes the data files into the zip, one entry each.
class ZipWriter {
  public:
    ZipWriter(FileSink& sink, const QDir& folder, const std::function<bool(qint64)>& tick)
        : m_sink(sink), m_folder(folder), m_tick(tick), m_zip(archive_write_new()) {}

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

    // Adds one data file. An archive is read whole under the shared lock: no
    // append or overwrite is half done meanwhile, so every card is in the copy as
    // it was before a write or after it. Writers of other copies wait until this
    // file is in the zip.
    // The files the copy holds: an archive's history goes in right after it, under its lock.
    void setListed(const QStringList& files) { m_listed = QSet<QString>(files.begin(), files.end()); }

    bool add(const QString& name, bool archiveLocked = false) {
        for (const CopyEntry& done : std::as_const(m_written))
            if (done.name == name) return true;
        m_file = name;
        const QString path = m_folder.filePath(name);
        Posix::Descriptor fd(Posix::open(path, Posix::Read));
        if (!fd) return ioFailed(path, errno);
        const int record = ProgramFolder::recordSizeOf(name);
        Posix::FileLock lock;
        if (record) lock.acquire(fd.get(), Posix::FileLock::Kind::Shared);
        // A history is appended under its archive's lock: held, no entry is half written.
        const QString archive = ProgramFolder::archiveOfHistory(name);
        Posix::Descriptor archiveFd;
        if (!archive.isEmpty() && !archiveLocked) {
            archiveFd.reset(Posix::open(m_folder.filePath(archive), Posix::Read));
            if (archiveFd) lock.acquire(archiveFd.get(), Posix::FileLock::Kind::Shared);
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return ioFailed(path, errno);
        qint64 size = st.st_size;
        // A fragment after the last whole card (an append cut short) is no card.
        if (record) size -= size % record;
        // Nor is an entry cut short at the end of a history.
        if (!archive.isEmpty()) {
            size = History::wholeSize(fd.get());
            if (size < 0) return ioFailed(path, errno);
        }

        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), size);
        archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        if (isCompressedKind(name))
            archive_write_zip_set_compression_store(m_zip.get());
        else
            archive_write_zip_set_compression_deflate(m_zip.get());
        if (archive_write_header(m_zip.get(), entry.get()) != ARCHIVE_OK) return zipFailed();
        for (qint64 offset = 0; offset < size;) {
            const qint64 n = std::min(kChunk, size - offset);
            if (!Posix::readAt(fd.get(), m_buffer.data(), n, offset)) {
                if (errno != EIO || Posix::size(fd.get()) >= size) return ioFailed(path, errno);
                m_failure = Failure::FileShrank;
                m_path = native(path);
                return false;
            }
            if (archive_write_data(m_zip.get(), m_buffer.constData(), static_cast<size_t>(n)) != n)
                return zipFailed();
            offset += n;
            if (!m_tick(n)) return false;
        }
        if (archive_write_finish_entry(m_zip.get()) != ARCHIVE_OK) return zipFailed();
        CopyEntry e;
        e.name = name;
        e.size = size;
        m_written.append(e);
        // The archive and its history as one: no save of another copy comes between them.
        if (record) {
            const QString history = historyFileName(name);
            if (m_listed.contains(history)) return add(history, true);
        }
        return true;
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
    bool zipFailed() {
        // A failed write of the sink is the replacement's to report.
        if (!m_sink.failed()) {
            m_failure = Failure::Zip;
            m_error = archiveError(m_zip.get());
        }
        return false;
    }
    bool ioFailed(const QString& path, int err) {
        m_failure = Failure::Io;
        m_error = native(path) + QStringLiteral(": ") + causeOf(err);
        return false;
    }

    FileSink& m_sink;
    const QDir& m_folder;
    const std::function<bool(qint64)>& m_tick;
    WriteHandle m_zip;
    QByteArray m_buffer = QByteArray(kChunk, Qt::Uninitialized);
    QList<CopyEntry> m_written;
    QSet<QString> m_listed;
    Failure m_failure = Failure::None;
    QString m_error;
    QString m_path;
    QString m_file;
};

} // namespace

Result create(const QString& folder, const QString& zipPath, const Progress& progress) {
    const Utf8Names utf8;
    const QDir dir(folder);
    const QStringList files = ProgramFolder::backedUpFiles(folder);
    qint64 total = 0;
    for (const QString& f : files)
        total += QFileInfo(dir.filePath(f)).size();
    // Writing, then reading back.
    const qint64 work = 2 * total;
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
    const bool stored = replaceFileDurably(
        zipPath,
        [&](FileSink& sink) -> bool {
            ZipWriter zip(sink, dir, tick);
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
    if (!stored) {
        if (cancelled) {
            Result r;
            r.outcome = Outcome::Cancelled;
            return r;
        }
        // A failure of the replacement itself (the zip's own file) is an I/O failure.
        if (failure == Failure::None) failure = Failure::Io;
        return failed(failure, failure == Failure::FileShrank ? QString() : error, path, failedFile);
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
    return result;
}

// ---- Verify ----

Check verify(const QString& zipPath, const QString& targetFolder, const Progress& progress,
             const RestoreBounds& bounds) {
    const Utf8Names utf8;
    Check check;
    auto refuse = [&](Refusal r, const QString& file = {}, const QString& detail = {}) {
        check.refusal = r;
        check.file = file;
        check.detail = detail;
        check.entries.clear();
        return check;
    };

    // First the directory of the zip: names, kinds and declared sizes, nothing unpacked.
    QString error;
    ReadHandle a = openZip(zipPath, &error);
    if (!a) return refuse(Refusal::Unreadable, {}, error);
    QSet<QString> seen;
    qint64 total = 0;
    qint64 ratioBytes = 0;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK) return refuse(Refusal::Unreadable, {}, archiveError(a.get()));
        const QString name = decodedName(e);
        if (name.isEmpty()) {
            const char* raw = archive_entry_pathname(e);
            return refuse(Refusal::ForeignName, raw ? QString::fromLatin1(raw) : QString());
        }
        const auto type = archive_entry_filetype(e);
        const bool link = archive_entry_symlink(e) || archive_entry_hardlink(e) || type == AE_IFLNK;
        if (type == AE_IFDIR && !link) {
            if (ProgramFolder::isBackedUpFolder(name)) continue;
            QString bare = name;
            while (bare.endsWith(u'/'))
                bare.chop(1);
            return refuse(ProgramFolder::isBackedUp(bare) ? Refusal::NotAFile : Refusal::ForeignName, name);
        }
        if (link || type != AE_IFREG)
            return refuse(ProgramFolder::isBackedUp(name) ? Refusal::NotAFile : Refusal::ForeignName, name);
        if (!ProgramFolder::isBackedUp(name)) return refuse(Refusal::ForeignName, name);
        if (seen.contains(name)) return refuse(Refusal::Duplicate, name);
        seen.insert(name);
        if (!archive_entry_size_is_set(e) || archive_entry_size(e) < 0)
            return refuse(Refusal::SizeMismatch, name);
        const qint64 size = archive_entry_size(e);
        const int record = ProgramFolder::recordSizeOf(name);
        if (record && size % record != 0) return refuse(Refusal::WrongRecordSize, name);
        total += size;
        if (!record) ratioBytes += size;
        CopyEntry entry;
        entry.name = name;
        entry.size = size;
        if (archive_entry_mtime_is_set(e))
            entry.modified = QDateTime::fromSecsSinceEpoch(archive_entry_mtime(e));
        check.entries.append(entry);
        if (archive_read_data_skip(a.get()) != ARCHIVE_OK)
            return refuse(Refusal::Unreadable, name, archiveError(a.get()));
    }
    if (check.entries.isEmpty()) return refuse(Refusal::Empty);

    // Nothing unpacked may fill the disk: archives are bounded by the total, the
    // other files also by the size of the zip.
    const qint64 zipSize = QFileInfo(zipPath).size();
    if (bounds.maxTotal > 0 && total > bounds.maxTotal) return refuse(Refusal::TooLarge);
    if (bounds.ratio > 0 && ratioBytes > std::max(bounds.floor, bounds.ratio * zipSize))
        return refuse(Refusal::TooLarge);
    if (!targetFolder.isEmpty()) {
        const QStorageInfo disk(targetFolder);
        qint64 replaced = 0;
        for (const CopyEntry& e : std::as_const(check.entries))
            replaced += QFileInfo(QDir(targetFolder).filePath(e.name)).size();
        if (disk.isValid() && total > disk.bytesAvailable() + replaced) return refuse(Refusal::NoRoom);
    }

    // Then every byte: real sizes against declared ones, CRCs (the reader checks
    // them at the end of each entry).
    const QList<CopyEntry> entries = check.entries;
    a = openZip(zipPath, &error);
    if (!a) return refuse(Refusal::Unreadable, {}, error);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 done = 0;
    qsizetype index = 0;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK) return refuse(Refusal::Unreadable, {}, archiveError(a.get()));
        if (archive_entry_filetype(e) == AE_IFDIR) continue;
        if (index >= entries.size() || decodedName(e) != entries[index].name)
            return refuse(Refusal::Unreadable, decodedName(e));
        const CopyEntry& entry = entries[index++];
        qint64 got = 0;
        for (;;) {
            const la_ssize_t n =
                archive_read_data(a.get(), buffer.data(), static_cast<size_t>(buffer.size()));
            if (n == 0) break;
            if (n < 0) {
                const QString why = archiveError(a.get());
                if (why.contains(QStringLiteral("CRC"), Qt::CaseInsensitive))
                    return refuse(Refusal::BadCrc, entry.name, why);
                if (why.contains(QStringLiteral("size"), Qt::CaseInsensitive))
                    return refuse(Refusal::SizeMismatch, entry.name, why);
                return refuse(Refusal::Unreadable, entry.name, why);
            }
            got += n;
            // Never unpack more than was declared.
            if (got > entry.size) return refuse(Refusal::SizeMismatch, entry.name);
            done += n;
            if (progress && !progress(done, total)) return refuse(Refusal::Cancelled, entry.name);
        }
        if (got != entry.size) return refuse(Refusal::SizeMismatch, entry.name);
    }
    if (index != entries.size()) return refuse(Refusal::Unreadable);
    check.entries = entries;
    check.refusal = Refusal::None;
    return check;
}

// ---- Restore ----

namespace {

// Restores the entries of a zip one by one into the program folder.
class Restorer {
  public:
    Restorer(archive* zip, const QString& zipPath, const QString& folder, const Progress& progress)
        : m_zip(zip), m_zipPath(zipPath), m_folder(folder), m_progress(progress),
          m_total(QFileInfo(zipPath).size()) {}

    // Restores the entry the reader has just reached; false (with `result`
    // saying why) on a failure or a cancel.
    bool restoreEntry(archive_entry* e, Result& result);

  private:
    enum class Compared { Identical, Differs, Failed, Cancelled };

    // Reads the entry while comparing it with the file in place through `fd`:
    // at the first difference `m_got` bytes are read, of which the last
    // `m_pending` (still in m_buffer) differ.
    Compared compareWithPresent(int fd, qint64 declared, Result& result);
    // Writes the new file: the bytes found equal (read back from `presentFd`),
    // the pending ones, then the rest of the entry.
    bool replace(const QString& target, int presentFd, qint64 declared, Result& result);
    // Gives the file the date it has in the copy.
    static void keepDate(const QString& target, archive_entry* e);

    bool changedSinceCheck(Result& result) const {
        result = failed(Failure::ChangedSinceCheck, {}, native(m_zipPath), result.file);
        return false;
    }
    bool zipFailed(Result& result) const {
        result = failed(Failure::Zip, native(m_zipPath) + QStringLiteral(": ") + archiveError(m_zip),
                        native(m_zipPath), result.file);
        return false;
    }
    bool goOn() const { return !m_progress || m_progress(archive_filter_bytes(m_zip, -1), m_total); }

    archive* m_zip;
    const QString& m_zipPath;
    const QDir m_folder;
    const Progress& m_progress;
    const qint64 m_total;
    QByteArray m_buffer = QByteArray(kChunk, Qt::Uninitialized);
    qint64 m_got = 0;
    qint64 m_pending = 0;
};

bool Restorer::restoreEntry(archive_entry* e, Result& result) {
    const QString name = decodedName(e);
    result.file = name;
    // Checked before, checked again: the zip may have changed since.
    if (!ProgramFolder::isBackedUp(name) || archive_entry_filetype(e) != AE_IFREG ||
        archive_entry_symlink(e) || archive_entry_hardlink(e))
        return changedSinceCheck(result);
    const qint64 declared = archive_entry_size(e);
    const QString target = m_folder.filePath(name);
    const QString targetFolder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(targetFolder)) {
        result = failed(Failure::FolderNotMade, {}, native(targetFolder), name);
        return false;
    }
    // An append of another copy is never half lost: it finishes before the
    // archive is replaced, or waits and then finds the new archive. An archive is
    // read through its locked descriptor: closing another descriptor of it would
    // drop the lock.
    Posix::Descriptor present;
    Posix::FileLock lock;
    if (ProgramFolder::recordSizeOf(name)) {
        present.reset(Posix::open(target, Posix::Read | Posix::Write));
        if (present) lock.acquire(present.get(), Posix::FileLock::Kind::Exclusive);
    } else if (QFileInfo(target).isFile()) {
        present.reset(Posix::open(target, Posix::Read));
    }
    // A history is replaced under its archive's lock, as it is appended.
    Posix::Descriptor archive;
    if (const QString a = ProgramFolder::archiveOfHistory(name); !a.isEmpty()) {
        archive.reset(Posix::open(m_folder.filePath(a), Posix::Read | Posix::Write));
        if (archive) lock.acquire(archive.get(), Posix::FileLock::Kind::Exclusive);
    }

    // A file that already holds exactly the copy's bytes is left as it is (a restore after
    // one damaged card rewrites that archive only).
    m_got = 0;
    m_pending = 0;
    Compared compared = Compared::Differs;
    if (present && Posix::size(present.get()) == declared)
        compared = compareWithPresent(present.get(), declared, result);
    if (compared == Compared::Failed) return false;
    if (compared == Compared::Cancelled) {
        result.outcome = Outcome::Cancelled;
        return false;
    }
    if (compared == Compared::Differs && !replace(target, present.get(), declared, result)) return false;
    lock.release();
    keepDate(target, e);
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

bool Restorer::replace(const QString& target, int presentFd, qint64 declared, Result& result) {
    enum class Stop { None, Zip, Changed, Cancelled } stop = Stop::None;
    QString error;
    const bool ok = replaceFileDurably(
        target,
        [&](FileSink& sink) {
            // What was compared and found equal, then the entry bytes that differed.
            const qint64 equalPrefix = m_got - m_pending;
            QByteArray chunk;
            for (qint64 at = 0; at < equalPrefix;) {
                chunk.resize(std::min(kChunk, equalPrefix - at));
                if (!Posix::readAt(presentFd, chunk.data(), chunk.size(), at)) {
                    error = native(target) + QStringLiteral(": ") + causeOf(errno);
                    return false;
                }
                if (!sink.write(chunk)) return false;
                at += chunk.size();
            }
            if (m_pending > 0 && !sink.write(m_buffer.constData(), m_pending)) return false;
            for (;;) {
                const la_ssize_t n =
                    archive_read_data(m_zip, m_buffer.data(), static_cast<size_t>(m_buffer.size()));
                if (n == 0) break;
                if (n < 0) {
                    stop = Stop::Zip;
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
        },
        &error);
    if (ok) return true;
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
    result = failed(Failure::Io, error, native(target), result.file);
    return false;
}

void Restorer::keepDate(const QString& target, archive_entry* e) {
    if (!archive_entry_mtime_is_set(e)) return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = archive_entry_mtime(e);
    times[1].tv_nsec = archive_entry_mtime_nsec(e);
    ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0);
}

} // namespace

Result restore(const QString& zipPath, const QString& folder, const Progress& progress) {
    const Utf8Names utf8;
    QString error;
    ReadHandle a = openZip(zipPath, &error);
    if (!a) return failed(Failure::Zip, native(zipPath) + QStringLiteral(": ") + error, native(zipPath));
    Restorer restorer(a.get(), zipPath, folder, progress);
    Result result;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK)
            return failed(Failure::Zip, native(zipPath) + QStringLiteral(": ") + archiveError(a.get()),
                          native(zipPath));
        if (archive_entry_filetype(e) == AE_IFDIR) continue;
        if (!restorer.restoreEntry(e, result)) return result;
        ++result.files;
    }
    result.file.clear();
    result.outcome = Outcome::Done;
    return result;
}

} // namespace campionix::Backup
