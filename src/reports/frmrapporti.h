#pragma once

#include "storage/records.h"

#include <QDate>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace campionix {

class CardArchive;
class LimitFlags;
class PictureButton;
struct ReportField;
class StatusHover;
class TArchivioSchede;
namespace CardIndex {
class View;
}

// The test report card: one TSchedaRapporto of the open year's archive on two
// panels (general data; results with thirty lines on two pages), and the
// archive commands. The archive chooser sets `lblFile` and the caption, then
// shows the window.
class TfrmRapporti : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmRapporti(QWidget* parent = nullptr);
    ~TfrmRapporti() override;

    // The record on screen (the one mapping of the report archive) and its 1-based position.
    void showRecord(const Record& record, qint64 position);
    void collect(Record& record);
    // The open year's archive file (the text of lblFile, trimmed), and its year (0 when the file is
    // not named by one).
    QString archivePath() const;
    int archiveYear() const;

    // Clearing the screen for a new card (the laboratory fields, the number and the date stay).
    void SvuotaScheda();
    void FormCreate();
    void FormShow();
    void FormClose();

    void cmdNuovoClick();
    void cmdSalvaClick();
    void cmdPrimoClick();
    void cmdIndietroClick();
    void cmdAvantiClick();
    void cmdUltimoClick();
    void cmdEsportaClick();
    void cmdNumerazioneClick();
    void cmdFileClick();
    void cmdTrovaClick();
    void cmdStoricoClick();
    void cmdImportaClick();
    void cmdNonConsegnatiClick();
    void cmdFuoriLimiteClick();
    void cmdAndamentoClick();
    // Results from an instrument's file (the results panel's command).
    void cmdImportaRisultatiClick();
    void impClienteClick();
    void cmdGuidaClick();
    void cmdEsciClick();
    void cmdAnteprimaClick();
    void cmdStampaClick();
    // The documents that leave the laboratory: the stored card's archival PDF, the same sent
    // by e-mail, and the PDFs of the whole open year.
    void cmdPDFClick();
    void cmdEmailClick();
    void cmdPDFAnnoClick();
    // The certificate that signs the PDFs (the signature window), and the check of the card's latest
    // PDF: its bytes against the register, and its signature.
    void cmdFirmaClick();
    void cmdVerificaPDFClick();
    void btnLogoClick();
    void btnOraRicClick();
    void btnPartitaIvaLabClick();
    void btnCodFiscLabClick();
    void btnPartitaIvaClick();
    void btnCodFiscClick();
    void btnRisultati_AClick();
    void btnDatiGen_BClick();
    void btnAvantiClick();
    void btnIndietro_BClick();
    // A key in a date field: Delete/Backspace empty it, any other key opens the date picker; a
    // digit (its `text`) is the first of a date typed there.
    void dateFieldKey(QLineEdit* field, int key, const QString& text = {});
    // Up or Down in a result line box: the same column of the line above or below, across the pages.
    void lineBoxKey(QLineEdit* box, int key);

    // The box of `column` (index into kReportLineColumns) on `line` (1-30).
    QLineEdit* lineBox(int line, int column) const;
    QLineEdit* txtParametro(int line) const { return lineBox(line, 0); }
    QLineEdit* txtMetodo(int line) const { return lineBox(line, 1); }
    QLineEdit* txtUM(int line) const { return lineBox(line, 2); }
    QLineEdit* txtRisultato(int line) const { return lineBox(line, 3); }
    QLineEdit* txtLimite(int line) const { return lineBox(line, 4); }
    // The general data box of a record field ("Cliente" -> txtCliente).
    QLineEdit* field(const QString& name) const;
    QString statusSentence(QWidget* control) const;

    // Toolbar.
    PictureButton* cmdNuovo;
    PictureButton* cmdSalva;
    PictureButton* cmdTrova;
    PictureButton* cmdStorico;
    PictureButton* cmdFile;
    PictureButton* cmdImporta;
    PictureButton* cmdNonConsegnati;
    PictureButton* cmdFuoriLimite;
    PictureButton* cmdAndamento;
    PictureButton* cmdAnteprima;
    PictureButton* cmdStampa;
    PictureButton* cmdPDF;
    PictureButton* cmdEmail;
    PictureButton* cmdPDFAnno;
    PictureButton* cmdFirma;
    PictureButton* cmdVerificaPDF;
    PictureButton* cmdPrimo;
    PictureButton* cmdIndietro;
    QLabel* lblPosizione;
    PictureButton* cmdAvanti;
    PictureButton* cmdUltimo;
    PictureButton* cmdEsporta;
    PictureButton* cmdNumerazione;
    PictureButton* cmdGuida;
    PictureButton* cmdEsci;

    // General data panel.
    QWidget* panDatiGen;
    PictureButton* btnLogo;
    QLineEdit* txtLaboratorio;
    QLineEdit* txtIndirizzoLab;
    QLineEdit* txtCittaLab;
    QLineEdit* txtPartitaIvaLab;
    PictureButton* btnPartitaIvaLab;
    QLineEdit* txtCodFiscLab;
    PictureButton* btnCodFiscLab;
    QLineEdit* txtEmailLab;
    QLineEdit* txtTelLab;
    QLineEdit* txtLiberoLab;
    QLineEdit* txtCliente;
    PictureButton* impCliente;
    QLineEdit* txtIndirizzoRes;
    QLineEdit* txtCapRes;
    QLineEdit* txtProvRes;
    QLineEdit* txtComuneRes;
    QLineEdit* txtPartitaIva;
    PictureButton* btnPartitaIva;
    QLineEdit* txtCodFisc;
    PictureButton* btnCodFisc;
    QLineEdit* txtNumRap;
    QLineEdit* txtData;
    QLineEdit* txtAnalisi;
    QLineEdit* txtCampione;
    QLineEdit* txtLuogoPrel;
    QLineEdit* txtDataPrel;
    QLineEdit* txtCura;
    QLineEdit* txtContenitore;
    QLineEdit* txtDataRic;
    QLineEdit* txtOraRic;
    PictureButton* btnOraRic;
    QLineEdit* txtDataInizio;
    QLineEdit* txtDataFine;
    QLineEdit* txtResponsabile;
    QCheckBox* chkConsegnato;
    QPushButton* btnDatiGen_A;
    QPushButton* btnRisultati_A;

    // Results panel.
    QWidget* panRisultati;
    QWidget* panPagina01;
    QWidget* panPagina02;
    QLabel* lblPag_A;
    QLabel* titPag_B;
    QPushButton* btnIndietro_A;
    QPushButton* btnAvanti;
    QPushButton* btnIndietro_B;
    QPushButton* btnAvanti_B;
    QLineEdit* txtOsservazioni;
    QPushButton* btnDatiGen_B;
    QPushButton* btnRisultati_B;
    QLabel* lblFuoriLimite; // "Risultati fuori limite: N", hidden when none
    QLabel* shpFuoriLimite; // red mark beside btnRisultati_A when a result is out of limit
    PictureButton* cmdImportaRisultati;

    QLabel* panInfo;

    // State kept in hidden labels.
    QLabel* lblFile;
    QLabel* lblFile01;
    QLabel* lblFile02;
    QLabel* lblFile03;
    QLabel* lblDesc01;
    QLabel* lblDesc02;
    QLabel* lblDesc03;
    QLabel* lblInizio;
    QLabel* lblSolare;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void build();
    QWidget* buildToolbar(QWidget* parent);
    QWidget* buildGeneralPanel(QWidget* parent);
    QWidget* buildGroup(QWidget* parent, int group);
    QWidget* buildResultsPanel(QWidget* parent);
    QWidget* buildPage(QWidget* parent, int page);
    void bindMembers();
    void wireFields();
    void wireCommands();
    void showGeneral();
    void showResults(int page);
    void showFields(const Record& record);
    // The PDF of the card on screen when it is a stored card just as stored (otherwise a warning
    // and nothing): its latest PDF when the card has not changed since, else a new one (a revision,
    // with its reason asked, when an earlier PDF exists). Never over an issued PDF.
    struct IssuedPdf {
        QString path;
        TSchedaRapporto card;
        bool made = false; // false: the latest PDF, unchanged
        int revision = 0;
    };
    std::optional<IssuedPdf> issuePdf();
    // The control of a general data field ("Consegnato" -> chkConsegnato, else txt + name).
    static QString controlName(const ReportField& f);
    // New's refusal when the settings file is there but cannot be read; it names the file.
    static QString settingsReadMessage();

    // At Save, under the archive's append lock: a proposed number another copy
    // took meanwhile is proposed again; a number another card holds gives the question.
    QString checkNumber(const CardIndex::View& view, qint64 index);

    // What New proposed for the card on screen, and from what.
    struct Proposal {
        QString path;
        QString number;
        qint64 cards = 0;
        qint64 start = 1;
        bool yearSuffix = false;
        QDate day;
    };
    std::optional<Proposal> m_proposal;
    QString m_renumbered; // the number this Save proposed again, if any

    std::array<std::array<QLineEdit*, 5>, 30> m_lines{};
    StatusHover* m_status = nullptr;
    LimitFlags* m_limitFlags = nullptr;
    std::unique_ptr<CardArchive> m_archive;
};

} // namespace campionix
