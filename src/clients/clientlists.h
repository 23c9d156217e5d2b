#pragma once

#include "output/listwindow.h"
#include "output/searchwindow.h"

namespace campionix {

// Client search: up to ten filters used together over Clienti.pro. A pick loads
// the card into the client card (mode "clienti") or copies the client's name,
// address and fiscal identifiers into the report card (mode "rapporti").
class TfrmTrovaClienti : public SearchWindow {
    Q_OBJECT
  public:
    explicit TfrmTrovaClienti(QWidget* owner);

    QLineEdit* txtCliente;
    QLineEdit* txtComuneRes;
    QLineEdit* txtPartitaIva;
    QLineEdit* txtCodFisc;
    QLineEdit* txtDocumento;
    QLineEdit* txtOccupazione;
    QLineEdit* txtProdotti;
    QLineEdit* txtZona;
    QLineEdit* txtQuestioni;
    QLineEdit* txtNote;

    // The report card controls a pick in mode "rapporti" fills, with their client fields.
    static const std::array<std::pair<const char16_t*, const char16_t*>, 7>& reportFields();

  protected:
    void take(const Found& found) override;
};

// The clients to call back: every card whose recontact flag is "Sì". A pick
// loads the card into the client card.
class TfrmRicontatta : public ListWindow {
    Q_OBJECT
  public:
    explicit TfrmRicontatta(QWidget* owner);

    void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;
    void take(const Found& found) override;
};

// Opens each window as the client card's commands do.
void openClientSearch(QWidget* owner, const QString& mode);
void openRecontactList(QWidget* owner);

} // namespace campionix
