#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace campionix {

class CardArchive;
class PageReport;
class PictureButton;
class Record;
class StatusHover;

// The client card: one card of the client registry on screen, its typing aids,
// the identifier checks and the archive commands.
class TfrmClienti : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmClienti(QWidget* parent = nullptr);
    ~TfrmClienti() override;

    // Fields, in tab order.
    QLineEdit* txtCliente;
    QLineEdit* txtDataNasc;
    QLineEdit* txtComuneNasc;
    QComboBox* txtProvNasc;
    QLineEdit* txtSesso;
    QLineEdit* txtRecapito;
    QLineEdit* txtIndirizzoRes;
    QComboBox* txtProvRes;
    QLineEdit* txtComuneRes;
    QLineEdit* txtCapRes;
    QLineEdit* txtEstremi;
    QLineEdit* txtTelCasa;
    QLineEdit* txtTelUff;
    QLineEdit* txtTelCel;
    QLineEdit* txtFax;
    QLineEdit* txtEmail;
    QLineEdit* txtCodFisc;
    QLineEdit* txtCarta;
    QLineEdit* txtScadeCarta;
    QLineEdit* txtPartitaIva;
    QLineEdit* txtIban;
    QLineEdit* txtDocumento;
    QLineEdit* txtOccupazione;
    QLineEdit* txtCivile;
    QLineEdit* txtTitoli;
    QLineEdit* txtProdotti;
    QLineEdit* txtZona;
    QLineEdit* txtQuestioni;
    QCheckBox* chkRicontatta;
    QLineEdit* txtNote;

    // Buttons beside fields.
    PictureButton* btnEmail;
    PictureButton* btnCodFisc;
    PictureButton* btnCarta;
    PictureButton* btnPartitaIva;
    PictureButton* btnIban;

    // Command column and navigation row.
    PictureButton* cmdNuovo;
    PictureButton* cmdDuplica;
    PictureButton* cmdFile;
    PictureButton* cmdSalva;
    PictureButton* cmdTrova;
    PictureButton* cmdStorico;
    PictureButton* cmdAnteprima;
    PictureButton* cmdStampa;
    PictureButton* cmdPDF;
    PictureButton* cmdRicontatta;
    PictureButton* cmdEsporta;
    PictureButton* cmdGuida;
    PictureButton* cmdEsci;
    PictureButton* cmdPrimo;
    PictureButton* cmdIndietro;
    PictureButton* cmdAvanti;
    PictureButton* cmdUltimo;
    // 1-based position of the card on screen; empty for a card not yet stored.
    QLabel* lblPosizione;
    QLabel* panInfo;

    // The attachments of the card (never visible).
    QLabel* lblFile01;
    QLabel* lblFile02;
    QLabel* lblFile03;
    QLabel* lblDesc01;
    QLabel* lblDesc02;
    QLabel* lblDesc03;

    // Puts a stored card on screen with its 1-based position (search and recontact lists).
    void showCard(const Record& card, qint64 position);
    // Empties the card for a new one and puts the focus in txtCliente.
    void SvuotaScheda();

    void FormShow();
    void cmdNuovoClick();
    void cmdDuplicaClick();
    void cmdSalvaClick();
    void cmdTrovaClick();
    void cmdStoricoClick();
    void cmdRicontattaClick();
    void cmdPrimoClick();
    void cmdIndietroClick();
    void cmdAvantiClick();
    void cmdUltimoClick();
    void cmdEsportaClick();
    void cmdEsciClick();
    void cmdFileClick();
    void cmdGuidaClick();
    void btnEmailClick();
    void btnCodFiscClick();
    void btnPartitaIvaClick();
    void btnCartaClick();
    void btnIbanClick();
    void cmdAnteprimaClick();
    void cmdStampaClick();
    void cmdPDFClick();

    // The card printout, kept for the life of the window.
    std::unique_ptr<PageReport> repScheda;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void build();
    QWidget* buildSection(int section, QWidget* parent);
    void bindMembers();
    void wireFields();
    void wireCommands();

    std::unique_ptr<CardArchive> m_archive;
    StatusHover* m_status = nullptr;
    QWidget* m_panel = nullptr;
};

} // namespace campionix
