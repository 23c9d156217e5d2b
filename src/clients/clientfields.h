#pragma once

#include "storage/records.h"
#include "ui/look.h"

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <string_view>

namespace campionix {

// The client card, declared once: its fields, the small buttons beside them,
// its sections and its commands. The window builds itself from these tables.

enum class ClientControl { Text, Province, Check };

// What a field does while the user types.
enum class ClientAid {
    None,
    Province,       // code typed or picked; trimmed and upper-cased; list selection cleared on entry
    UpperOnRelease, // whole text upper-cased on each key release
    TrimUpper,      // trimmed and upper-cased after each change typed
    Email,          // trimmed after each change typed and on leaving
    Digits,         // only digits and the editing keys get through
};

struct ClientField {
    std::string_view name; // record field; the control is txt<name>, chk<name> for the check box
    ClientControl control;
    std::u16string_view caption;
    int maxLength; // the record field's capacity; 0 for the check box
    int section;   // 1 to 5
    ClientAid aid;
    int row;   // row inside its section
    int share; // share of the row's width; 0 for the narrow fields that keep a fixed width
    std::u16string_view sentence = {};
    std::u16string_view spoken = {}; // accessible name where the caption alone is ambiguous
};

// In tab order.
// clang-format off
inline constexpr std::array<ClientField, 30> kClientFields = {{
    {"Cliente", ClientControl::Text, u"Cognome e nome o ragione sociale:", 50, 1, ClientAid::None, 0, 34},
    {"DataNasc", ClientControl::Text, u"Data di nascita:", 30, 1, ClientAid::None, 0, 16},
    {"ComuneNasc", ClientControl::Text, u"Comune di nascita:", 50, 1, ClientAid::None, 0, 26},
    {"ProvNasc", ClientControl::Province, u"Prov.", 2, 1, ClientAid::Province, 0, 0, {},
     u"Provincia di nascita"},
    {"Sesso", ClientControl::Text, u"Sesso:", 1, 1, ClientAid::UpperOnRelease, 0, 0},
    {"Recapito", ClientControl::Text, u"Recapito preferenziale:", 50, 1, ClientAid::None, 1, 22},
    {"IndirizzoRes", ClientControl::Text, u"Residente in Via / Piazza e numero civico:", 50, 1,
     ClientAid::None, 1, 34},
    {"ProvRes", ClientControl::Province, u"Prov.", 2, 1, ClientAid::Province, 1, 0, {},
     u"Provincia di residenza"},
    {"ComuneRes", ClientControl::Text, u"Comune di residenza:", 50, 1, ClientAid::None, 1, 20},
    {"CapRes", ClientControl::Text, u"CAP:", 5, 1, ClientAid::UpperOnRelease, 1, 0},
    {"Estremi", ClientControl::Text, u"Modalità di pagamento:", 250, 1, ClientAid::None, 2, 1},
    {"TelCasa", ClientControl::Text, u"Tel. casa:", 30, 2, ClientAid::None, 0, 1},
    {"TelUff", ClientControl::Text, u"Tel. ufficio:", 30, 2, ClientAid::None, 0, 1},
    {"TelCel", ClientControl::Text, u"Tel. cellulare:", 30, 2, ClientAid::None, 1, 1},
    {"Fax", ClientControl::Text, u"Fax:", 30, 2, ClientAid::None, 1, 1},
    {"Email", ClientControl::Text, u"E-mail:", 50, 2, ClientAid::Email, 2, 1},
    {"CodFisc", ClientControl::Text, u"Codice fiscale:", 16, 3, ClientAid::TrimUpper, 0, 1},
    {"Carta", ClientControl::Text, u"Carta di credito n.", 30, 3, ClientAid::Digits, 0, 1},
    {"ScadeCarta", ClientControl::Text, u"Scadenza:", 30, 3, ClientAid::None, 1, 1},
    {"PartitaIva", ClientControl::Text, u"Partita IVA:", 11, 3, ClientAid::Digits, 1, 1},
    {"Iban", ClientControl::Text, u"IBAN:", 27, 3, ClientAid::TrimUpper, 2, 1},
    {"Documento", ClientControl::Text, u"Estremi documento:", 120, 4, ClientAid::None, 0, 3},
    {"Occupazione", ClientControl::Text, u"Occupazione:", 50, 4, ClientAid::None, 0, 2},
    {"Civile", ClientControl::Text, u"Stato civile:", 50, 4, ClientAid::None, 1, 2},
    {"Titoli", ClientControl::Text, u"Titoli e qualifiche:", 120, 4, ClientAid::None, 1, 3},
    {"Prodotti", ClientControl::Text, u"Prodotti o servizi di interesse:", 120, 4, ClientAid::None, 2, 3},
    {"Zona", ClientControl::Text, u"Zona di appartenenza:", 50, 4, ClientAid::None, 2, 2},
    {"Questioni", ClientControl::Text, u"Questioni in sospeso:", 250, 5, ClientAid::None, 0, 1},
    {"Ricontatta", ClientControl::Check, u"Da ricontattare", 0, 5, ClientAid::None, 1, 1,
     u"Annota che il cliente è da ricontattare per questioni in sospeso."},
    {"Note", ClientControl::Text, u"Note:", 250, 5, ClientAid::None, 2, 1},
}};
// clang-format on

// The framed sections, each with its picture on the left.
struct ClientSection {
    std::string_view name; // shp<name> for the frame, img<name> for its picture
    std::string_view art;
};

inline constexpr std::array<ClientSection, 5> kClientSections = {{
    {"Anagrafica", "sez_anagrafica"},
    {"Telefoni", "sez_telefoni"},
    {"Fiscali", "sez_fiscali"},
    {"Documenti", "sez_documenti"},
    {"Note", "sez_note"},
}};

// The small picture buttons beside fields.
struct ClientFieldButton {
    std::string_view name;
    std::string_view beside; // record field of the box it sits beside
    std::string_view art;
    std::u16string_view sentence;
};

inline constexpr std::array<ClientFieldButton, 5> kClientFieldButtons = {{
    {"btnEmail", "Email", "btn_email", u"Invia una e-mail all'indirizzo indicato."},
    {"btnCodFisc", "CodFisc", "btn_codfisc", u"Controlla il codice fiscale."},
    {"btnCarta", "Carta", "btn_carta", u"Controlla il numero di carta di credito."},
    {"btnPartitaIva", "PartitaIva", "btn_partitaiva", u"Controlla il numero di partita IVA."},
    {"btnIban", "Iban", "btn_iban", u"Controlla l'IBAN."},
}};

// The command column, top to bottom, then the navigation arrows (no label).
struct ClientCommand {
    std::string_view name;
    std::string_view art;
    std::u16string_view label;
    std::u16string_view sentence;
};

inline constexpr std::array<ClientCommand, 13> kClientCommands = {{
    {"cmdNuovo", "cmd_nuovo", u"Nuovo", u"Prepara la schermata per la registrazione di una nuova scheda."},
    {"cmdDuplica", "cmd_duplica", u"Duplica",
     u"Prepara la schermata per la registrazione di una nuova scheda duplicando i dati correnti."},
    {"cmdFile", "cmd_file", u"Allega file", u"Allega file alla scheda corrente."},
    {"cmdSalva", "cmd_salva", u"Salva", u"Salva la scheda corrente in archivio."},
    {"cmdTrova", "cmd_trova", u"Trova", u"Trova una scheda in archivio."},
    {"cmdStorico", "cmd_storico", u"Storico", u"Mostra lo storico delle modifiche della scheda."},
    {"cmdAnteprima", "cmd_anteprima", u"Anteprima", u"Visualizza l'anteprima di stampa."},
    {"cmdStampa", "cmd_stampa", u"Stampa", u"Stampa la scheda corrente."},
    {"cmdPDF", "cmd_pdf", u"Crea PDF", u"Esporta la scheda in formato PDF."},
    {"cmdRicontatta", "cmd_ricontatta", u"Da ricontattare",
     u"Visualizza il riepilogo dei clienti da ricontattare."},
    {"cmdEsporta", "cmd_esporta", u"Esporta archivio",
     u"Esporta le schede in archivio in un file di Microsoft Excel."},
    {"cmdGuida", "cmd_guida", u"Guida", u"Visualizza la guida in linea."},
    {"cmdEsci", "cmd_esci", u"Esci", u"Esci dalla schermata di lavoro corrente."},
}};

inline constexpr std::array<ClientCommand, 4> kClientNavigation = {{
    {"cmdPrimo", "nav_primo", u"", u"Visualizza la prima scheda in archivio."},
    {"cmdIndietro", "nav_indietro", u"", u"Visualizza la scheda precedente in archivio."},
    {"cmdAvanti", "nav_avanti", u"", u"Visualizza la scheda successiva in archivio."},
    {"cmdUltimo", "nav_ultimo", u"", u"Visualizza l'ultima scheda in archivio."},
}};

// Both province boxes offer these codes, in this order.
inline constexpr std::array<std::string_view, 112> kProvinceCodes = {
    "AG", "AL", "AN", "AO", "AP", "AQ", "AR", "AT", "AV", "BA", "BG", "BI", "BL", "BN", "BO", "BR",
    "BS", "BT", "BZ", "CA", "CB", "CE", "CH", "CI", "CL", "CN", "CO", "CR", "CS", "CT", "CZ", "EE",
    "EN", "FC", "FE", "FG", "FI", "FM", "FO", "FR", "GE", "GO", "GR", "IM", "IS", "KR", "LC", "LE",
    "LI", "LO", "LT", "LU", "MB", "MC", "MD", "ME", "MI", "MN", "MO", "MS", "MT", "NA", "NO", "NU",
    "OG", "OR", "OT", "PA", "PC", "PD", "PE", "PG", "PI", "PN", "PO", "PR", "PT", "PU", "PV", "PZ",
    "RA", "RC", "RE", "RG", "RI", "RM", "RN", "RO", "SA", "SI", "SO", "SP", "SR", "SS", "SV", "TA",
    "TE", "TN", "TO", "TP", "TR", "TS", "TV", "UD", "VA", "VB", "VC", "VE", "VI", "VR", "VT", "VV",
};

// The name of a field's control: chk<name> for the check box, txt<name> otherwise.
inline QString controlName(const ClientField& f) {
    return (f.control == ClientControl::Check ? QStringLiteral("chk") : QStringLiteral("txt")) +
           QLatin1StringView(f.name.data(), static_cast<qsizetype>(f.name.size()));
}

namespace detail {

// Every field of the card is one of the first 30 record fields, each shown
// once, and every box takes exactly as many characters as its record field holds.
constexpr bool clientFieldsMatchRecord() {
    for (size_t i = 0; i < kClientFields.size(); ++i) {
        const ClientField& f = kClientFields[i];
        int found = 0;
        for (size_t j = 0; j < kClientFields.size(); ++j) {
            const FieldDef& d = kClienteFields[j];
            if (d.prefix != f.name || d.number != 0) continue;
            ++found;
            if (f.control != ClientControl::Check && d.capacity != f.maxLength) return false;
        }
        if (found != 1) return false;
        for (size_t k = i + 1; k < kClientFields.size(); ++k)
            if (kClientFields[k].name == f.name) return false;
    }
    return true;
}

constexpr bool clientButtonsBesideFields() {
    for (const ClientFieldButton& b : kClientFieldButtons) {
        bool found = false;
        for (const ClientField& f : kClientFields)
            found = found || (f.name == b.beside);
        if (!found) return false;
    }
    return true;
}

} // namespace detail

static_assert(detail::clientFieldsMatchRecord());
static_assert(detail::clientButtonsBesideFields());

} // namespace campionix
