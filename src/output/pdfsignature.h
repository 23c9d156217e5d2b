#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace campionix::PdfSignature {

// Digital signatures of the PDFs the program issues: a standard PDF signature added by poppler as an
// incremental update, with a certificate NSS finds (a database folder, and through it smart cards
// and tokens). The certificate's password or the token's PIN is asked in a password box when NSS
// needs it and never kept by the program: NSS stays logged in for the rest of the run.

// A certificate with its private key, as NSS lists it.
struct Certificate {
    QString nickname; // NSS's name of the certificate: how a signature asks for it
    QString holder;   // the subject's common name
    QString issuer;   // the issuer's common name
    QDateTime validFrom;
    QDateTime validUntil;
};

// The workstation user's choice, kept in the user's own configuration (never in the program folder).
struct Choice {
    QString nickname; // empty: the PDFs are not signed
    QString holder;   // shown when the certificate cannot be found
    bool visible = false;
    QString nssFolder; // empty: the usual database of the user (sql:~/.pki/nssdb)
};
QString choiceFile();
Choice choice();
// Writes the choice; false with `*error` when the file cannot be written.
bool saveChoice(const Choice& c, QString* error = nullptr);

// The NSS database folder this run uses; NSS reads it once, at the first use of a signature.
QString nssFolderInUse();
bool nssStarted();
// The folder used where the user chose none (tests set a private one).
void setDefaultNssFolder(const QString& folder);

// Why a signature could not be made (or a certificate listed).
enum class Problem {
    None,
    Unavailable, // the chosen certificate is not among those NSS finds (a token removed)
    Expired,     // past its end of validity
    NotYetValid, // before its start of validity
    WrongPassword,
    NoPassword, // the password box was cancelled
    Failed,     // anything else; `detail` says what
};
struct Outcome {
    Problem problem = Problem::None;
    QString detail;
};

// Every certificate with a private key; may ask for the password. `outcome` tells a wrong or missing
// password from an empty database.
QList<Certificate> certificates(Outcome* outcome = nullptr);

// A certificate ready to sign with, for the documents of one action.
struct Signer {
    Certificate certificate;
    bool visible = false;
};
// The user's chosen certificate checked at `when` (listed, valid): none when the user signs nothing,
// or the problem.
std::optional<Signer> chosenSigner(const QDateTime& when, Outcome* outcome);

// What a signature says of its document.
struct Request {
    QRectF box =
        {}; // the visible signature on page 1 in mm from the paper's top-left corner; empty: invisible
    QSizeF paper = {};   // the page's size in mm
    QString reason = {}; // the signature's Reason
    QString location = {};
};
// The signed document (`pdf` and an incremental update holding the signature), checked to carry one
// valid signature over the whole file; nothing on failure.
std::optional<QByteArray> sign(const QByteArray& pdf, const Signer& signer, const Request& request,
                               const QDateTime& when, Outcome* outcome);

// The signatures of a document, as a reader checks them.
struct Verdict {
    enum class Status { Unsigned, Valid, Changed, Invalid, Unreadable };
    Status status = Status::Unsigned;
    QString holder;
    QDateTime signedAt;
    bool wholeDocument = false; // the signature covers every byte of the file
    enum class CertificateStatus { Trusted, UnknownIssuer, Revoked, Expired, NotVerified };
    CertificateStatus certificate = CertificateStatus::NotVerified;
};
// The last signature of the document; its certificate checked too unless `certificate` is false (no
// network is used: revocation lists are not fetched).
Verdict verify(const QByteArray& pdf, bool certificate = true);

} // namespace campionix::PdfSignature
