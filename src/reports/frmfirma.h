#pragma once

#include "output/pdfsignature.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace campionix {

class Picture;
class StatusHover;

// The signature window: which certificate of this workstation signs the report PDFs ("Nessuna
// firma" first), whether the signature shows as a box in the page's bottom margin, and the NSS
// folder the certificates come from. The choice belongs to the workstation's user: it is kept in
// the user's own configuration, never in the shared program folder.
class TfrmFirma : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFirma(QWidget* owner = nullptr);

    // Lists the certificates (NSS may ask for the password here) and shows the saved choice.
    void FormShow();
    void btnOKClick();
    void btnCartellaClick();

    Picture* imgFirma;
    QLabel* lblTitolo;
    QLabel* lblSpiegazione;
    QLabel* lblCertificati;
    QListWidget* lstCertificati;
    QCheckBox* chkFirmaVisibile;
    QLabel* lblCartella;
    QPushButton* btnCartella;
    QPushButton* btnOK;
    QPushButton* btnAnnulla;
    QLabel* panInfo;

    // The row of a certificate in the list.
    static QString certificateRow(const PdfSignature::Certificate& c);
    // Why nothing was signed, as the warning says it ("Attenzione: …").
    static QString problemMessage(const PdfSignature::Outcome& outcome);
    // What a check of a signature found, in words.
    static QString verdictText(const PdfSignature::Verdict& verdict);

  private:
    void showFolder();

    QString m_nssFolder;
    QList<PdfSignature::Certificate> m_certificates;
    StatusHover* m_hover = nullptr;
};

} // namespace campionix
