#include "reports/reportpdf.h"

#include "core/programfolder.h"
#include "output/pageengine.h"
#include "output/printing.h"
#include "reports/frmstamparap.h"
#include "storage/appendfile.h"
#include "storage/codepage.h"
#include "storage/durablefile.h"
#include "storage/posixfile.h"
#include "storage/record.h"
#include "ui/appcontext.h"
#include "ui/formats.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <exception>
#include <thread>

namespace campionix {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFileColumn = 5;
constexpr int kPdfHashColumn = 6;
constexpr int kCardHashColumn = 7;

bool isHexDigest(const QByteArray& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

std::optional<QString> reportPdfName(const QString& number) {
    const QString n = trimmed(number);
    if (n.isEmpty()) return std::nullopt;
    QString name = u"RdP_"_s;
    for (QChar c : n) {
        const char16_t u = c.unicode();
        const bool kept = c.isLetter() || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        name += kept ? c : QChar(u'-');
    }
    return name + u".pdf"_s;
}

QString reportPdfFolder(const QString& archivePath) {
    return app().path(kReportPdfFolder) + u'/' + QFileInfo(archivePath).completeBaseName();
}

QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray fileSha256Hex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return {};
    return hash.result().toHex();
}

// ---- The register ----

ReportRegister::ReportRegister(QString folder) : m_folder(std::move(folder)) {}

QString ReportRegister::path() const {
    return m_folder + u'/' + kReportRegisterFile;
}

QByteArray ReportRegister::header() {
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           csvLine({u"Data e ora"_s, u"Numero"_s, u"Committente"_s, u"Analisi"_s, u"Campione"_s, u"File"_s,
                    u"SHA-256 file"_s, u"SHA-256 scheda"_s});
}

QByteArray ReportRegister::csvLine(const QStringList& cells) {
    QStringList out;
    for (QString cell : cells) {
        // One line per PDF, and a spreadsheet never reads a name as a formula.
        for (QChar& c : cell)
            if (c.unicode() < 0x20) c = u' ';
        if (!cell.isEmpty() && QStringView(u"=+-@").contains(cell.front())) cell.prepend(u'\'');
        const bool quote = cell.contains(u';') || cell.contains(u'"') || cell.contains(u'\r') ||
                           cell.contains(u'\n') || cell != cell.trimmed();
        out << (quote ? u'"' + QString(cell).replace(u"\""_s, u"\"\""_s) + u'"' : cell);
    }
    return (out.join(u';') + u"\r\n"_s).toUtf8();
}

QStringList ReportRegister::splitCsvLine(QStringView line) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

void ReportRegister::load() {
    m_last.clear();
    QFile file(path());
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(u"il registro %1 non può essere letto (%2)."_s.arg(path(), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EngineError(u"il registro %1 non può essere letto (%2)."_s.arg(path(), file.errorString()));
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // A cell never holds a line break of its own: our cells are single lines.
    const QString text = QString::fromUtf8(bytes);
    bool header = true;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty()) continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList cells = splitCsvLine(line);
        if (cells.size() <= kCardHashColumn) continue; // an append cut short
        const QByteArray pdf = cells[kPdfHashColumn].toLatin1();
        const QByteArray card = cells[kCardHashColumn].toLatin1();
        if (!isHexDigest(pdf) || !isHexDigest(card)) continue;
        m_last[cells[kFileColumn]] = Entry{pdf, card};
    }
}

const ReportRegister::Entry* ReportRegister::last(const QString& fileName) const {
    const auto it = m_last.find(fileName);
    return it == m_last.end() ? nullptr : &it->second;
}

bool ReportRegister::upToDate(const QString& fileName, const QByteArray& cardHash) const {
    const Entry* e = last(fileName);
    if (!e || e->cardHash != cardHash) return false;
    return fileSha256Hex(m_folder + u'/' + fileName) == e->pdfHash;
}

void ReportRegister::append(const QDateTime& when, const Record& card, const QString& fileName,
                            const QByteArray& pdfHash) {
    const QByteArray cardHash = sha256Hex(card.bytes());
    const QByteArray line = csvLine({when.toString(u"dd/MM/yyyy HH:mm:ss"_s), trimmed(card.text(u"NumRap")),
                                     trimmed(card.text(u"Cliente")), trimmed(card.text(u"Analisi")),
                                     trimmed(card.text(u"Campione")), fileName, QString::fromLatin1(pdfHash),
                                     QString::fromLatin1(cardHash)});
    QString error;
    if (!appendLineSynced(path(), header(), line, &error))
        throw EngineError(u"il registro dei PDF non può essere aggiornato (%1)."_s.arg(error));
    m_last[fileName] = Entry{pdfHash, cardHash};
}

// ---- The documents ----

namespace {

// Runs `work` on a thread of its own while this one keeps taking its events, so a
// progress window repaints and sees Annulla while a slow disk syncs; what `work`
// throws is thrown here once it is over.
void whileResponsive(const std::function<void()>& work) {
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace

ReportPdfMaker::ReportPdfMaker(QImage logo) : m_template(reportTemplate()), m_logo(std::move(logo)) {
    m_template->setPortrait();
    // An archival PDF holds no transparency: a logo with alpha is laid on the white of the page once.
    if (m_logo.hasAlphaChannel()) {
        QImage flat(m_logo.size(), QImage::Format_RGB32);
        flat.setDotsPerMeterX(m_logo.dotsPerMeterX());
        flat.setDotsPerMeterY(m_logo.dotsPerMeterY());
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, m_logo);
        painter.end();
        m_logo = flat;
    }
}

ReportPdfMaker::~ReportPdfMaker() = default;

QByteArray ReportPdfMaker::document(const Record& card, const QDateTime& when) {
    fillReportTemplate(*m_template, card, m_logo);
    m_template->prepare();
    Printing::PdfInfo info{.title = u"Rapporto di prova n. "_s + trimmed(card.text(u"NumRap")),
                           .subject = trimmed(card.text(u"Analisi")),
                           .author = trimmed(card.text(u"Laboratorio")),
                           .creator = u"Campionix"_s,
                           .archival = true,
                           .created = when};
    return Printing::pdfDocument(*m_template, info);
}

QString ReportPdfMaker::write(const Record& card, const QString& fileName, ReportRegister& reg,
                              const QDateTime& when, const std::function<void()>& between) {
    const QByteArray pdf = document(card, when);
    if (between) between();
    const QString folder = reg.folder();
    // Made where missing, never through a symbolic link of the program folder.
    if (!Posix::Descriptor(Posix::openFolder(folder, true)))
        throw EngineError(
            u"la cartella %1 non può essere creata (%2)."_s.arg(folder, Posix::errorText(folder, errno)));
    const QString path = folder + u'/' + fileName;
    const auto store = [&] {
        QString error;
        if (!replaceFileDurably(path, pdf, &error))
            throw EngineError(u"il file %1 non può essere scritto (%2)."_s.arg(path, error));
        reg.append(when, card, fileName, sha256Hex(pdf));
    };
    // In a long run the window stays alive while the file and its register line reach the disk.
    if (between)
        whileResponsive(store);
    else
        store();
    return path;
}

} // namespace campionix
