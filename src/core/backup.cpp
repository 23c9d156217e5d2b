#include "core/backup.h"

#include "storage/durablefile.h"
#include "storage/records.h"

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

const QString kAllegati = QStringLiteral("Documenti_Allegati");
const QString kPdf = QStringLiteral("Rapporti_PDF");
constexpr qint64 kChunk = qint64(1) << 20;

bool isYear(QStringView s) {
    if (s.size() != 4) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A file name with no folder in it that a copy may carry.
bool isBareName(QStringView s) {
    if (s.isEmpty() || s == u"." || s == u"..") return false;
    if (s.startsWith(durableTempPrefix())) return false;
    for (QChar c : s)
        if (c == u'/' || c == u'\\' || c.unicode() < 32 || c.unicode() == 127) return false;
    return true;
}

// Names of the program folder itself, the archives first.
const QStringList& topNames() {
    static const QStringList names = {kClientiFile, kModelliFile, QStringLiteral("Campionix.ini"),
                                      QStringLiteral("unins000.dll"), QStringLiteral("Logo.bmp")};
    return names;
}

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

QString causeOf(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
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

// The append lock of the archives (a byte-range lock on the whole file): the
// shared form for reading, the exclusive one for replacing. Without lock
// support on the file system the work goes ahead unlocked, like an append.
bool lockWhole(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    int rc;
    do
        rc = ::fcntl(fd, F_SETLKW, &fl);
    while (rc == -1 && errno == EINTR);
    return rc == 0;
}

void unlockWhole(int fd) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &fl);
}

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

bool isFolderEntry(const QString& name) {
    QString n = name;
    while (n.endsWith(u'/'))
        n.chop(1);
    if (n == kAllegati || n == kPdf) return true;
    return n.startsWith(kPdf + u'/') && isYear(QStringView(n).sliced(kPdf.size() + 1));
}

// Sorted file names of a folder: regular files only, never links.
QStringList filesIn(const QString& folder) {
    QStringList out;
    const QFileInfoList list =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : list)
        if (!f.isSymLink() && f.isFile() && isBareName(f.fileName())) out.append(f.fileName());
    return out;
}

} // namespace

bool isDataName(const QString& name) {
    if (topNames().contains(name)) return true;
    if (name.endsWith(QStringLiteral(".rap")) && isYear(QStringView(name).chopped(4))) return true;
    const QStringList parts = name.split(u'/');
    if (parts.size() == 2) return (parts[0] == kAllegati || parts[0] == kPdf) && isBareName(parts[1]);
    if (parts.size() == 3) return parts[0] == kPdf && isYear(parts[1]) && isBareName(parts[2]);
    return false;
}

int recordSizeOf(const QString& name) {
    if (name == kClientiFile) return TSchedaCliente::Size;
    if (name == kModelliFile) return TSchedaModello::Size;
    if (name.endsWith(QStringLiteral(".rap")) && isYear(QStringView(name).chopped(4)))
        return TSchedaRapporto::Size;
    return 0;
}

QStringList dataFiles(const QString& folder) {
    const QDir dir(folder);
    const QStringList present = filesIn(folder);
    QStringList out;
    for (const QString& n : topNames().mid(0, 2))
        if (present.contains(n)) out.append(n);
    for (const QString& n : present)
        if (recordSizeOf(n) == TSchedaRapporto::Size) out.append(n);
    for (const QString& n : topNames().mid(2))
        if (present.contains(n)) out.append(n);
    for (const QString& n : filesIn(dir.filePath(kAllegati)))
        out.append(kAllegati + u'/' + n);
    for (const QString& n : filesIn(dir.filePath(kPdf)))
        out.append(kPdf + u'/' + n);
    const QFileInfoList years =
        QDir(dir.filePath(kPdf)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& y : years) {
        if (y.isSymLink() || !isYear(y.fileName())) continue;
        for (const QString& n : filesIn(y.absoluteFilePath()))
            out.append(kPdf + u'/' + y.fileName() + u'/' + n);
    }
    return out;
}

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

Result create(const QString& folder, const QString& zipPath, const Progress& progress) {
    const Utf8Names utf8;
    Result result;
    const QDir dir(folder);
    const QStringList files = dataFiles(folder);
    qint64 total = 0;
    for (const QString& f : files)
        total += QFileInfo(dir.filePath(f)).size();
    // Writing, then reading back.
    const qint64 work = 2 * total;
    qint64 done = 0;
    bool cancelled = false;
    auto tick = [&](qint64 n) {
        done += n;
        if (progress && !progress(done, work)) cancelled = true;
        return !cancelled;
    };

    QList<CopyEntry> written;
    QString error;
    QString failedFile;
    const bool stored = replaceFileDurably(
        zipPath,
        [&](FileSink& sink) -> bool {
            WriteHandle a(archive_write_new());
            archive_write_set_format_zip(a.get());
            archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8");
            archive_write_set_options(a.get(), "zip:compression-level=1");
            archive_write_set_bytes_per_block(a.get(), 1 << 16);
            archive_write_set_bytes_in_last_block(a.get(), 1);
            if (archive_write_open2(a.get(), &sink, nullptr, writeToSink, nullptr, nullptr) != ARCHIVE_OK) {
                error = archiveError(a.get());
                return false;
            }
            QByteArray buffer(kChunk, Qt::Uninitialized);
            for (const QString& name : files) {
                failedFile = name;
                const QByteArray native = QFile::encodeName(dir.filePath(name));
                int fd;
                do
                    fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
                while (fd < 0 && errno == EINTR);
                if (fd < 0) {
                    error =
                        QDir::toNativeSeparators(dir.filePath(name)) + QStringLiteral(": ") + causeOf(errno);
                    return false;
                }
                const auto closeFd = qScopeGuard([fd] { ::close(fd); });
                struct stat st {};
                const int record = recordSizeOf(name);
                // An archive is read whole under the shared lock: no append or
                // overwrite is half done meanwhile, so every card is in the copy as
                // it was before a write or after it. Writers of other copies wait
                // until this file is in the zip.
                const bool locked = record && lockWhole(fd, F_RDLCK);
                const auto unlock = qScopeGuard([fd, locked] {
                    if (locked) unlockWhole(fd);
                });
                if (::fstat(fd, &st) != 0) {
                    error =
                        QDir::toNativeSeparators(dir.filePath(name)) + QStringLiteral(": ") + causeOf(errno);
                    return false;
                }
                qint64 size = st.st_size;
                // A fragment after the last whole card (an append cut short) is no card.
                if (record) size -= size % record;

                std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
                archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_perm(entry.get(), 0644);
                archive_entry_set_size(entry.get(), size);
                archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
                if (isCompressedKind(name))
                    archive_write_zip_set_compression_store(a.get());
                else
                    archive_write_zip_set_compression_deflate(a.get());
                if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) {
                    if (!sink.failed()) error = archiveError(a.get());
                    return false;
                }
                qint64 offset = 0;
                while (offset < size) {
                    const ssize_t n =
                        ::pread(fd, buffer.data(), static_cast<size_t>(std::min(kChunk, size - offset)),
                                static_cast<off_t>(offset));
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) {
                        error = QDir::toNativeSeparators(dir.filePath(name)) + QStringLiteral(": ") +
                                (n < 0 ? causeOf(errno)
                                       : QStringLiteral("il file si è accorciato durante la copia"));
                        return false;
                    }
                    if (archive_write_data(a.get(), buffer.constData(), static_cast<size_t>(n)) != n) {
                        if (!sink.failed()) error = archiveError(a.get());
                        return false;
                    }
                    offset += n;
                    if (!tick(n)) return false;
                }
                if (archive_write_finish_entry(a.get()) != ARCHIVE_OK) {
                    if (!sink.failed()) error = archiveError(a.get());
                    return false;
                }
                CopyEntry e;
                e.name = name;
                e.size = size;
                written.append(e);
            }
            failedFile.clear();
            if (archive_write_close(a.get()) != ARCHIVE_OK) {
                if (!sink.failed()) error = archiveError(a.get());
                return false;
            }
            return true;
        },
        &error);
    if (!stored) {
        result.outcome = cancelled ? Outcome::Cancelled : Outcome::Failed;
        result.error = error;
        result.file = failedFile;
        return result;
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
        result.outcome = cancelled ? Outcome::Cancelled : Outcome::Failed;
        result.error = QDir::toNativeSeparators(zipPath) + QStringLiteral(": ") +
                       QStringLiteral("la verifica della copia scritta non è riuscita") +
                       (check.detail.isEmpty() ? QString() : QStringLiteral(" (") + check.detail + u')');
        result.file = check.file;
        return result;
    }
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
            if (isFolderEntry(name)) continue;
            QString bare = name;
            while (bare.endsWith(u'/'))
                bare.chop(1);
            return refuse(isDataName(bare) ? Refusal::NotAFile : Refusal::ForeignName, name);
        }
        if (link || type != AE_IFREG)
            return refuse(isDataName(name) ? Refusal::NotAFile : Refusal::ForeignName, name);
        if (!isDataName(name)) return refuse(Refusal::ForeignName, name);
        if (seen.contains(name)) return refuse(Refusal::Duplicate, name);
        seen.insert(name);
        if (!archive_entry_size_is_set(e) || archive_entry_size(e) < 0)
            return refuse(Refusal::SizeMismatch, name);
        const qint64 size = archive_entry_size(e);
        const int record = recordSizeOf(name);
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
        if (disk.isValid() && total > disk.bytesAvailable() + replaced)
            return refuse(Refusal::TooLarge, {}, QStringLiteral("disk"));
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
            if (progress && !progress(done, total))
                return refuse(Refusal::Unreadable, entry.name, QStringLiteral("cancel"));
        }
        if (got != entry.size) return refuse(Refusal::SizeMismatch, entry.name);
    }
    if (index != entries.size()) return refuse(Refusal::Unreadable);
    check.entries = entries;
    check.refusal = Refusal::None;
    return check;
}

// ---- Restore ----

Result restore(const QString& zipPath, const QString& folder, const Progress& progress) {
    const Utf8Names utf8;
    Result result;
    QString error;
    ReadHandle a = openZip(zipPath, &error);
    if (!a) {
        result.error = QDir::toNativeSeparators(zipPath) + QStringLiteral(": ") + error;
        return result;
    }
    const qint64 total = QFileInfo(zipPath).size();
    const QDir dir(folder);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    bool cancelled = false;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK) {
            result.error = QDir::toNativeSeparators(zipPath) + QStringLiteral(": ") + archiveError(a.get());
            return result;
        }
        if (archive_entry_filetype(e) == AE_IFDIR) continue;
        const QString name = decodedName(e);
        result.file = name;
        // Checked before, checked again: the zip may have changed since.
        if (!isDataName(name) || archive_entry_filetype(e) != AE_IFREG || archive_entry_symlink(e) ||
            archive_entry_hardlink(e)) {
            result.error =
                QDir::toNativeSeparators(zipPath) + QStringLiteral(": la copia è cambiata dopo la verifica");
            return result;
        }
        const qint64 declared = archive_entry_size(e);
        const QString target = dir.filePath(name);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            result.error = QDir::toNativeSeparators(QFileInfo(target).absolutePath()) +
                           QStringLiteral(": la cartella non si può creare");
            return result;
        }
        // An append of another copy is never half lost: it finishes before the
        // archive is replaced, or waits and then finds the new archive.
        int lockFd = -1;
        if (recordSizeOf(name)) {
            do
                lockFd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
            while (lockFd < 0 && errno == EINTR);
            if (lockFd >= 0) lockWhole(lockFd, F_WRLCK);
        }
        const auto unlock = qScopeGuard([lockFd] {
            if (lockFd >= 0) ::close(lockFd);
        });
        qint64 got = 0;
        error.clear();
        // A file that already holds exactly the copy's bytes is left as it is (a restore after
        // one damaged card rewrites that archive only). The entry is compared as it is read;
        // at the first difference the bytes already compared come from the file, the rest
        // from the copy. An archive is read through its locked descriptor: closing another
        // descriptor of it would drop the lock.
        int sameFd = lockFd;
        if (sameFd < 0 && QFileInfo(target).isFile()) {
            do
                sameFd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
            while (sameFd < 0 && errno == EINTR);
        }
        const auto closeSame = qScopeGuard([sameFd, lockFd] {
            if (sameFd >= 0 && sameFd != lockFd) ::close(sameFd);
        });
        struct stat present {};
        bool identical = false;
        qint64 pendingSize = 0; // entry bytes in `buffer` read but not yet written
        if (sameFd >= 0 && ::fstat(sameFd, &present) == 0 && present.st_size == declared) {
            QByteArray mine(kChunk, Qt::Uninitialized);
            identical = true;
            for (;;) {
                const la_ssize_t n =
                    archive_read_data(a.get(), buffer.data(), static_cast<size_t>(buffer.size()));
                if (n == 0) break;
                if (n < 0) {
                    result.error =
                        QDir::toNativeSeparators(zipPath) + QStringLiteral(": ") + archiveError(a.get());
                    return result;
                }
                got += n;
                if (got > declared) {
                    result.error = QDir::toNativeSeparators(zipPath) +
                                   QStringLiteral(": la copia è cambiata dopo la verifica");
                    return result;
                }
                ssize_t r;
                do
                    r = ::pread(sameFd, mine.data(), static_cast<size_t>(n), static_cast<off_t>(got - n));
                while (r < 0 && errno == EINTR);
                if (r != n ||
                    std::memcmp(mine.constData(), buffer.constData(), static_cast<size_t>(n)) != 0) {
                    identical = false;
                    pendingSize = n;
                    break;
                }
                if (progress && !progress(archive_filter_bytes(a.get(), -1), total)) {
                    result.outcome = Outcome::Cancelled;
                    return result;
                }
            }
            if (identical && got != declared) {
                result.error = QDir::toNativeSeparators(zipPath) +
                               QStringLiteral(": la copia è cambiata dopo la verifica");
                return result;
            }
        }
        const bool ok =
            identical ||
            replaceFileDurably(
                target,
                [&](FileSink& sink) {
                    // What was compared and found equal, then the entry bytes that differed.
                    const qint64 equalPrefix = got - pendingSize;
                    for (qint64 at = 0; at < equalPrefix;) {
                        QByteArray chunk(static_cast<qsizetype>(std::min(kChunk, equalPrefix - at)),
                                         Qt::Uninitialized);
                        ssize_t r;
                        do
                            r = ::pread(sameFd, chunk.data(), static_cast<size_t>(chunk.size()),
                                        static_cast<off_t>(at));
                        while (r < 0 && errno == EINTR);
                        if (r != chunk.size()) {
                            error = QDir::toNativeSeparators(target) + QStringLiteral(": ") +
                                    causeOf(r < 0 ? errno : EIO);
                            return false;
                        }
                        if (!sink.write(chunk.constData(), r)) return false;
                        at += r;
                    }
                    if (pendingSize > 0 && !sink.write(buffer.constData(), pendingSize)) return false;
                    for (;;) {
                        const la_ssize_t n =
                            archive_read_data(a.get(), buffer.data(), static_cast<size_t>(buffer.size()));
                        if (n == 0) break;
                        if (n < 0) {
                            error = QDir::toNativeSeparators(zipPath) + QStringLiteral(": ") +
                                    archiveError(a.get());
                            return false;
                        }
                        if (!sink.write(buffer.constData(), n)) return false;
                        got += n;
                        if (got > declared) {
                            error = QDir::toNativeSeparators(zipPath) +
                                    QStringLiteral(": la copia è cambiata dopo la verifica");
                            return false;
                        }
                        if (progress && !progress(archive_filter_bytes(a.get(), -1), total)) {
                            cancelled = true;
                            return false;
                        }
                    }
                    if (got != declared) {
                        error = QDir::toNativeSeparators(zipPath) +
                                QStringLiteral(": la copia è cambiata dopo la verifica");
                        return false;
                    }
                    return true;
                },
                &error);
        if (!ok) {
            result.outcome = cancelled ? Outcome::Cancelled : Outcome::Failed;
            result.error = error;
            return result;
        }
        // The file keeps the date it has in the copy.
        if (archive_entry_mtime_is_set(e)) {
            struct timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = archive_entry_mtime(e);
            times[1].tv_nsec = archive_entry_mtime_nsec(e);
            ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0);
        }
        ++result.files;
    }
    result.file.clear();
    result.outcome = Outcome::Done;
    return result;
}

} // namespace campionix::Backup
