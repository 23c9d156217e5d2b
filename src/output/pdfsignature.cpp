/*
 * Signs and verifies PDF documents through Poppler's NSS-based signing, and keeps the user's
 * signing choice in a small ini-style file in the user config folder. One process-wide Session
 * holds the NSS folder and what happened to password requests during one step. startNss fixes the
 * folder and registers the password callback once, beginStep clears the counters before each NSS
 * operation, and stepOutcome turns a wrong or refused password into the result. sign first gives
 * the document a blank Type3 form font with qpdf, lets Poppler write the signed copy into a
 * temporary folder, then reads it back and checks it with verify.
 */
#include "output/pdfsignature.h"

#include "storage/durablefile.h"
#include "ui/appcontext.h"
#include "ui/textquestion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace campionix::PdfSignature {

using namespace Qt::StringLiterals;

namespace {

const QString kChoiceFile = u"firma.ini"_s;
// Matched case-insensitively by lineValue, so "[firma]" also opens the section.
const QString kSection = u"[Firma]"_s;

// What NSS is doing with the password during one listing or signature.
struct Session {
    // Once true, the NSS folder stays fixed for the process; a later change of CartellaNSS in the
    // file is not applied.
    bool started = false;
    QString folder;
    QString defaultFolder;
    // Reset by beginStep; passwordFor counts with it to tell a first request from a repeated one.
    int asked = 0;      // password requests in the current step
    bool wrong = false; // NSS asked again: the password given was not right
    bool refused = false;
};

// A function-local static: one session per process, created on first use.
Session& session() {
    static Session s;
    return s;
}

// NSS asks for the password of a token: once per step; asked again in the same step, the password
// was wrong, and NSS is told to stop (it would ask for ever).
char* passwordFor(const char* token) {
    Session& s = session();
    // Post-increment: the first call sees 0 and goes on to ask; a second call in the same step
    // sees 1, marks the password wrong and returns null.
    if (s.asked++ > 0) {
        s.wrong = true;
        return nullptr;
    }
    // A null token gives an empty name, and the label then has no part in parentheses.
    const QString name = QString::fromUtf8(token ? token : "").trimmed();
    const std::optional<QString> typed = askText(
        QApplication::activeWindow(), {.name = u"frmPasswordFirma"_s,
                                       .title = u" Firma digitale"_s,
                                       .label = u"Password del certificato o PIN della smart card%1:"_s.arg(
                                           name.isEmpty() ? QString() : u" (%1)"_s.arg(name)),
                                       .password = true});
    // Cancelling the question yields no value: the step is marked refused and NSS gets null.
    if (!typed) {
        s.refused = true;
        return nullptr;
    }
    QByteArray bytes = typed->toUtf8();
    // NSS frees it; nothing of the program keeps it.
    char* out = ::strdup(bytes.constData());
    // Overwrites this local UTF-8 copy once strdup has made the one handed to NSS.
    bytes.fill('\0');
    return out;
}

// Must run right before each NSS operation, or a request from an earlier step would make the first
// new one look repeated.
void beginStep() {
    Session& s = session();
    s.asked = 0;
    s.wrong = false;
    s.refused = false;
}

// A wrong password wins over a refused one, and both win over the caller's problem. For example,
// two requests during sign give WrongPassword even though the converter reported a plain failure.
Outcome stepOutcome(Problem otherwise = Problem::None, const QString& detail = {}) {
    const Session& s = session();
    if (s.wrong) return {Problem::WrongPassword, {}};
    if (s.refused) return {Problem::NoPassword, {}};
    return {otherwise, detail};
}

// Folder order: the one in the choice file, then the one from setDefaultNssFolder, then sql: plus
// the home folder's .pki/nssdb.
void startNss() {
    Session& s = session();
    if (s.started) return;
    s.started = true;
    s.folder = choice().nssFolder;
    if (s.folder.isEmpty()) s.folder = s.defaultFolder;
    if (s.folder.isEmpty()) s.folder = u"sql:"_s + QDir::homePath() + u"/.pki/nssdb"_s;
    Poppler::setNSSPasswordCallback(passwordFor);
    Poppler::setNSSDir(s.folder);
}

Certificate fromPoppler(const Poppler::CertificateInfo& info) {
    return {info.nickName(), info.subjectInfo(Poppler::CertificateInfo::CommonName),
            info.issuerInfo(Poppler::CertificateInfo::CommonName), info.validityStart(), info.validityEnd()};
}

// Poppler draws the text of a signature's box with a font of the form's resources named after
// Helvetica, and embeds a whole system font (not an archival one) when there is none. The box of our
// signatures shows nothing of its own (the page draws the visible box), so the form gets a font of
// one blank glyph: the document stays PDF/A.
QByteArray withSignatureFont(const QByteArray& pdf) {
    QPDF doc;
    doc.setSuppressWarnings(true);
    // qpdf throws on unreadable input; sign catches it as std::exception and reports Failed.
    doc.processMemoryFile("document.pdf", pdf.constData(), size_t(pdf.size()));
    auto fonts = QPDFObjectHandle::newDictionary();
    // The name poppler 22 looks for ("Helvetica " with a blank), and the one later versions look for.
    int n = 0;
    // Each pass builds one font and files it under /popplerfont, then /popplerfont1.
    for (const char* base : {"/Helvetica#20", "/Helvetica"}) {
        // The glyph procedure only sets a width of 278 glyph units (0.278 em with the font matrix
        // below) and draws nothing.
        auto blank = QPDFObjectHandle::newStream(&doc, "278 0 d0\n");
        auto procs = QPDFObjectHandle::newDictionary();
        procs.replaceKey("/space", blank);
        auto font = doc.makeIndirectObject(QPDFObjectHandle::parse(
            std::string("<< /Type /Font /Subtype /Type3 /BaseFont ") + base +
            " /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 32 /LastChar 32"
            " /Widths [278] /Encoding << /Type /Encoding /Differences [32 /space] >> >>"));
        font.replaceKey("/CharProcs", procs);
        fonts.replaceKey(n++ == 0 ? "/popplerfont" : "/popplerfont1", font);
    }
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    auto form = QPDFObjectHandle::newDictionary();
    form.replaceKey("/Fields", QPDFObjectHandle::newArray());
    form.replaceKey("/DR", resources);
    // Any form the document had is replaced, so the field list starts empty for Poppler's new
    // signature field.
    doc.getRoot().replaceKey("/AcroForm", doc.makeIndirectObject(form));
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.setNewlineBeforeEndstream(true);
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setPreserveEncryption(false);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    // Copies the writer's buffer, so the result does not depend on the writer's memory.
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
}

// Scans every line; each line starting with '[' switches the section on or off. Returns the text
// after the first '=' of the first matching key, or an empty string. Example: "Titolare = Rossi"
// matches key Titolare and gives " Rossi".
QString lineValue(const QStringList& lines, const QString& key) {
    bool inSection = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inSection = line.compare(kSection, Qt::CaseInsensitive) == 0;
        } else if (inSection && line.section(u'=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            return line.section(u'=', 1);
        }
    }
    return {};
}

// Control characters, newlines included, become spaces, so a value cannot break the
// one-key-per-line format.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20) c = u' ';
    return text;
}

} // namespace

QString choiceFile() {
    return QDir(app().userConfigFolder()).filePath(kChoiceFile);
}

// A missing or unreadable file gives a default Choice. The signature is visible only when the
// value is exactly "Sì", as saveChoice writes it.
Choice choice() {
    QFile file(choiceFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    return {lineValue(lines, u"Certificato"_s), lineValue(lines, u"Titolare"_s),
            lineValue(lines, u"FirmaVisibile"_s) == u"Sì"_s, lineValue(lines, u"CartellaNSS"_s)};
}

bool saveChoice(const Choice& c, QString* error) {
    const QString folder = app().userConfigFolder();
    // On failure the error names the folder that could not be made.
    if (!QDir().mkpath(folder)) {
        if (error) *error = QDir::toNativeSeparators(folder);
        return false;
    }
    const QString text = kSection + u"\nCertificato="_s + oneLine(c.nickname) + u"\nTitolare="_s +
                         oneLine(c.holder) + u"\nFirmaVisibile="_s + (c.visible ? u"Sì"_s : u"No"_s) +
                         u"\nCartellaNSS="_s + oneLine(c.nssFolder) + u'\n';
    return replaceFileDurably(choiceFile(), text.toUtf8(), error);
}

// Follows startNss's order without starting NSS; once started, the folder fixed then is returned.
QString nssFolderInUse() {
    const Session& s = session();
    if (s.started) return s.folder;
    const QString chosen = choice().nssFolder;
    if (!chosen.isEmpty()) return chosen;
    return s.defaultFolder.isEmpty() ? u"sql:"_s + QDir::homePath() + u"/.pki/nssdb"_s : s.defaultFolder;
}

bool nssStarted() {
    return session().started;
}

void setDefaultNssFolder(const QString& folder) {
    session().defaultFolder = folder;
}

// Listing may make NSS ask for the password, so the outcome reports a wrong or refused one;
// outcome may be null.
QList<Certificate> certificates(Outcome* outcome) {
    startNss();
    beginStep();
    QList<Certificate> out;
    for (const Poppler::CertificateInfo& info : Poppler::getAvailableSigningCertificates())
        out << fromPoppler(info);
    if (outcome) *outcome = stepOutcome();
    return out;
}

std::optional<Signer> chosenSigner(const QDateTime& when, Outcome* outcome) {
    *outcome = {};
    const Choice c = choice();
    if (c.nickname.isEmpty()) return std::nullopt;
    const QList<Certificate> list = certificates(outcome);
    if (outcome->problem != Problem::None) return std::nullopt;
    // The first certificate with the chosen nickname decides; validity dates that are invalid are
    // not checked.
    for (const Certificate& cert : list) {
        if (cert.nickname != c.nickname) continue;
        if (cert.validUntil.isValid() && when > cert.validUntil) {
            *outcome = {Problem::Expired, cert.holder};
            return std::nullopt;
        }
        if (cert.validFrom.isValid() && when < cert.validFrom) {
            *outcome = {Problem::NotYetValid, cert.holder};
            return std::nullopt;
        }
        return Signer{cert, c.visible};
    }
    *outcome = {Problem::Unavailable, c.holder.isEmpty() ? c.nickname : c.holder};
    return std::nullopt;
}

std::optional<QByteArray> sign(const QByteArray& pdf, const Signer& signer, const Request& request,
                               const QDateTime& when, Outcome* outcome) {
    *outcome = {};
    const Certificate& cert = signer.certificate;
    // Only the end of validity is checked before NSS is used.
    if (cert.validUntil.isValid() && when > cert.validUntil) {
        *outcome = {Problem::Expired, cert.holder};
        return std::nullopt;
    }
    startNss();
    QByteArray prepared;
    try {
        prepared = withSignatureFont(pdf);
    } catch (const std::exception& e) {
        *outcome = {Problem::Failed, QString::fromUtf8(e.what())};
        return std::nullopt;
    }
    // Poppler writes the signed file by name: a private folder of this user, removed at once.
    QTemporaryDir work;
    if (!work.isValid()) {
        *outcome = {Problem::Failed, work.errorString()};
        return std::nullopt;
    }
    const QString output = work.filePath(u"firmato.pdf"_s);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(prepared);
    if (!doc) {
        *outcome = {Problem::Failed, u"documento non leggibile"_s};
        return std::nullopt;
    }
    std::unique_ptr<Poppler::PDFConverter> converter = doc->pdfConverter();
    converter->setOutputFileName(output);
    converter->setPDFOptions(converter->pdfOptions() | Poppler::PDFConverter::WithChanges);
    Poppler::PDFConverter::NewSignatureData data;
    data.setCertNickname(cert.nickname);
    data.setPage(0);
    // The box in mm becomes fractions of the paper: box (150, 250, 50, 30) on 210 by 297 gives
    // about (0.714, 0.842, 0.238, 0.101). An empty box or paper gives a null rectangle.
    if (!request.box.isEmpty() && !request.paper.isEmpty())
        data.setBoundingRectangle(QRectF(
            request.box.x() / request.paper.width(), request.box.y() / request.paper.height(),
            request.box.width() / request.paper.width(), request.box.height() / request.paper.height()));
    else
        data.setBoundingRectangle(QRectF());
    // One blank at size 1, with no border or background, drawn with the blank form font added by
    // withSignatureFont.
    data.setSignatureText(u" "_s);
    data.setFontSize(1);
    data.setBorderWidth(0);
    data.setBorderColor(QColor());
    data.setBackgroundColor(QColor());
    data.setFontColor(Qt::black);
    data.setFieldPartialName(u"Firma"_s);
    data.setReason(request.reason);
    data.setLocation(request.location);
    // Password requests are counted from here, so only those of this signing decide the outcome.
    beginStep();
    const bool made = converter->sign(data);
    if (!made) {
        *outcome = stepOutcome(Problem::Failed, u"la libreria di firma non ha firmato il documento"_s);
        return std::nullopt;
    }
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly)) {
        *outcome = {Problem::Failed, file.errorString()};
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    file.close();
    // An incremental update keeps the document as it was, and its one signature covers all of it.
    const Verdict check = verify(bytes, false);
    // The signed file must begin with the exact bytes given to Poppler, carry a valid signature
    // and cover the whole document.
    if (!bytes.startsWith(prepared) || check.status != Verdict::Status::Valid || !check.wholeDocument) {
        *outcome = {Problem::Failed, u"la firma apposta non risulta valida"_s};
        return std::nullopt;
    }
    return bytes;
}

// Returns Unreadable when Poppler cannot load the data. Each signed field overwrites the verdict,
// so the last one decides; with no signed field the default Verdict comes back. Revocation is
// never checked online, and the certificate is verified only when asked.
Verdict verify(const QByteArray& pdf, bool certificate) {
    startNss();
    Verdict v;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc) {
        v.status = Verdict::Status::Unreadable;
        return v;
    }
    const auto fields = doc->signatures();
    for (const auto& field : fields) {
        if (field->signatureType() == Poppler::FormFieldSignature::UnsignedSignature) continue;
        const int options = (certificate ? Poppler::FormFieldSignature::ValidateVerifyCertificate : 0) |
                            Poppler::FormFieldSignature::ValidateWithoutOCSPRevocationCheck;
        const Poppler::SignatureValidationInfo info = field->validate(options, QDateTime());
        switch (info.signatureStatus()) {
        case Poppler::SignatureValidationInfo::SignatureValid:
            v.status = Verdict::Status::Valid;
            break;
        case Poppler::SignatureValidationInfo::SignatureDigestMismatch:
            v.status = Verdict::Status::Changed;
            break;
        default:
            v.status = Verdict::Status::Invalid;
            break;
        }
        v.holder = info.signerName();
        // Poppler gives the signing time in seconds since the epoch.
        v.signedAt = QDateTime::fromSecsSinceEpoch(qint64(info.signingTime()));
        v.wholeDocument = info.signsTotalDocument();
        switch (info.certificateStatus()) {
        case Poppler::SignatureValidationInfo::CertificateTrusted:
            v.certificate = Verdict::CertificateStatus::Trusted;
            break;
        case Poppler::SignatureValidationInfo::CertificateUntrustedIssuer:
        // An untrusted and an unknown issuer are reported alike.
        case Poppler::SignatureValidationInfo::CertificateUnknownIssuer:
            v.certificate = Verdict::CertificateStatus::UnknownIssuer;
            break;
        case Poppler::SignatureValidationInfo::CertificateRevoked:
            v.certificate = Verdict::CertificateStatus::Revoked;
            break;
        case Poppler::SignatureValidationInfo::CertificateExpired:
            v.certificate = Verdict::CertificateStatus::Expired;
            break;
        default:
            v.certificate = Verdict::CertificateStatus::NotVerified;
            break;
        }
    }
    return v;
}

} // namespace campionix::PdfSignature
