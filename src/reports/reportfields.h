#pragma once

#include "storage/records.h"

#include <array>
#include <string_view>

namespace campionix {

// The report card, declared once: the fields of the general data panel, the
// buttons beside them, the result columns and the toolbar. The window builds
// itself from these tables.

// Capacity of a report field (numbered fields by line), -1 when the record has no such field.
constexpr int reportCapacity(std::string_view field, int line = 0) {
    for (const FieldDef& f : kRapportoFields)
        if (f.prefix == field && f.number == line) return f.capacity;
    return -1;
}

// What a field does while the user types.
enum class ReportAid {
    None,
    Digits,    // only digits and the editing keys get through
    TrimUpper, // trimmed and upper-cased after each change typed
    Email,     // trimmed after each change typed and on leaving
    Date,      // read-only; Delete/Backspace empty it, any other key opens the date picker
};

enum class ReportGroup { Laboratory, Client, Analysis };

struct ReportField {
    std::string_view name; // record field; the control is txt<name> (chk<name> for the check box)
    std::u16string_view caption;
    ReportGroup group;
    int row;    // row inside its group
    int column; // 0 left, 1 right; a field alone on a row with `wide` spans both
    bool wide;
    int chars; // 0: the box stretches; otherwise as wide as that many characters
    ReportAid aid;
    bool whiteRest; // resting background white (else alice blue)
    bool centred;
    std::string_view enterNext;     // record field the Enter key moves to; empty: none
    std::string_view dateWord = {}; // target word of the date picker
};

// In tab order.
inline constexpr std::array<ReportField, 29> kReportFields = {{
    {"Laboratorio", u"Denominazione Laboratorio analisi:", ReportGroup::Laboratory, 0, 0, true, 0,
     ReportAid::None, false, false, "IndirizzoLab"},
    {"IndirizzoLab", u"Indirizzo e numero civico:", ReportGroup::Laboratory, 1, 0, false, 0, ReportAid::None,
     false, false, "CittaLab"},
    {"CittaLab", u"CAP, città e provincia:", ReportGroup::Laboratory, 1, 1, false, 0, ReportAid::None, false,
     false, "PartitaIvaLab"},
    {"PartitaIvaLab", u"Partita IVA:", ReportGroup::Laboratory, 2, 0, false, 12, ReportAid::Digits, false,
     false, "CodFiscLab"},
    {"CodFiscLab", u"Codice fiscale:", ReportGroup::Laboratory, 2, 1, false, 17, ReportAid::TrimUpper, false,
     false, "EmailLab"},
    {"EmailLab", u"E-mail:", ReportGroup::Laboratory, 3, 0, false, 0, ReportAid::Email, false, false,
     "TelLab"},
    {"TelLab", u"Telefono:", ReportGroup::Laboratory, 3, 1, false, 0, ReportAid::None, false, false,
     "LiberoLab"},
    {"LiberoLab", u"Campo libero:", ReportGroup::Laboratory, 4, 0, true, 0, ReportAid::None, false, false,
     "Cliente"},
    {"Cliente", u"Committente:", ReportGroup::Client, 0, 0, false, 0, ReportAid::None, false, false,
     "IndirizzoRes"},
    {"IndirizzoRes", u"Indirizzo e numero civico:", ReportGroup::Client, 1, 0, false, 0, ReportAid::None,
     false, false, "CapRes"},
    {"CapRes", u"CAP:", ReportGroup::Client, 2, 0, false, 6, ReportAid::None, false, false, "ProvRes"},
    {"ProvRes", u"Prov.", ReportGroup::Client, 2, 0, false, 3, ReportAid::TrimUpper, false, false,
     "ComuneRes"},
    {"ComuneRes", u"Comune di residenza:", ReportGroup::Client, 2, 1, false, 0, ReportAid::None, false, false,
     "PartitaIva"},
    {"PartitaIva", u"Partita IVA:", ReportGroup::Client, 3, 0, false, 12, ReportAid::Digits, false, false,
     "CodFisc"},
    {"CodFisc", u"Codice fiscale:", ReportGroup::Client, 3, 1, false, 17, ReportAid::TrimUpper, false, false,
     "NumRap"},
    {"NumRap", u"RAPPORTO DI PROVA N.", ReportGroup::Client, 0, 1, false, 0, ReportAid::None, true, true,
     "Data"},
    {"Data",
     u"DATA EMISSIONE:",
     ReportGroup::Client,
     1,
     1,
     false,
     11,
     ReportAid::Date,
     true,
     true,
     {},
     "rapporti_data"},
    {"Analisi", u"Tipologia di analisi effettuata:", ReportGroup::Analysis, 0, 0, true, 0, ReportAid::None,
     true, false, "Campione"},
    {"Campione", u"Campione analizzato:", ReportGroup::Analysis, 1, 0, true, 0, ReportAid::None, true, false,
     "LuogoPrel"},
    {"LuogoPrel", u"Luogo prelievo:", ReportGroup::Analysis, 2, 0, false, 0, ReportAid::None, true, false,
     "DataPrel"},
    {"DataPrel",
     u"Data prelievo:",
     ReportGroup::Analysis,
     2,
     1,
     false,
     11,
     ReportAid::Date,
     true,
     false,
     {},
     "rapporti_dataprel"},
    {"Cura", u"Campionamento a cura di:", ReportGroup::Analysis, 3, 0, false, 0, ReportAid::None, true, false,
     "Contenitore"},
    {"Contenitore", u"Contenitore utilizzato:", ReportGroup::Analysis, 3, 1, false, 0, ReportAid::None, true,
     false, "DataRic"},
    {"DataRic",
     u"Data ricezione:",
     ReportGroup::Analysis,
     4,
     0,
     false,
     11,
     ReportAid::Date,
     false,
     false,
     {},
     "rapporti_dataric"},
    {"OraRic", u"Ora ricezione:", ReportGroup::Analysis, 4, 1, false, 6, ReportAid::None, false, true,
     "DataInizio"},
    {"DataInizio",
     u"Data inizio analisi:",
     ReportGroup::Analysis,
     5,
     0,
     false,
     11,
     ReportAid::Date,
     false,
     false,
     {},
     "rapporti_datainizio"},
    {"DataFine",
     u"Data fine analisi:",
     ReportGroup::Analysis,
     5,
     1,
     false,
     11,
     ReportAid::Date,
     false,
     false,
     {},
     "rapporti_datafine"},
    {"Responsabile", u"Responsabile del Laboratorio:", ReportGroup::Analysis, 6, 0, false, 0, ReportAid::None,
     false, true, "Laboratorio"},
    // The delivered flag: a check box, no Enter chain.
    {"Consegnato",
     u"Consegnato al committente",
     ReportGroup::Analysis,
     6,
     1,
     false,
     0,
     ReportAid::None,
     false,
     false,
     {}},
}};

// The small picture buttons beside fields.
struct ReportFieldButton {
    std::string_view name;
    std::string_view beside; // record field of the box it sits beside
    std::string_view art;
    std::u16string_view sentence;
};

inline constexpr std::array<ReportFieldButton, 6> kReportFieldButtons = {{
    {"btnPartitaIvaLab", "PartitaIvaLab", "btn_partitaiva", u"Controlla il numero di partita IVA."},
    {"btnCodFiscLab", "CodFiscLab", "btn_codfisc", u"Controlla il codice fiscale."},
    {"impCliente", "Cliente", "imp_cliente", u"Importa i dati dall'archivio anagrafico dei clienti."},
    {"btnPartitaIva", "PartitaIva", "btn_partitaiva", u"Controlla il numero di partita IVA."},
    {"btnCodFisc", "CodFisc", "btn_codfisc", u"Controlla il codice fiscale."},
    {"btnOraRic", "OraRic", "btn_ora", u"Inserisci l'ora corrente."},
}};

// The columns of a result line, left to right; each box is txt<field><nn>.
struct ReportLineColumn {
    std::string_view field;
    std::string_view title; // tit<title>_A / _B above the column
    std::u16string_view heading;
    std::u16string_view spoken; // accessible name, with the line number after it
    int stretch;
    bool centred;
};

inline constexpr std::array<ReportLineColumn, 5> kReportLineColumns = {{
    {"Parametro", "Parametro", u"PARAMETRO", u"Parametro", 34, false},
    {"Metodo", "Metodo", u"METODO DI PROVA", u"Metodo di prova", 40, false},
    {"UM", "UM", u"U.M.", u"Unità di misura", 11, true},
    {"Risultato", "Risultato", u"RISULTATO", u"Risultato", 12, true},
    {"Limite", "Limite", u"LIMITE", u"Limite", 12, true},
}};

inline constexpr int kReportLines = 30;
inline constexpr int kReportLinesPerPage = 15;

// The sentence every date field shows in the status line.
inline constexpr std::u16string_view kDateSentence =
    u"Fai clic su questo campo e premi un tasto qualsiasi per importare una data dal calendario.";

static_assert(reportCapacity("Laboratorio") == 120 && reportCapacity("PartitaIvaLab") == 11);
static_assert(reportCapacity("CodFiscLab") == 16 && reportCapacity("LiberoLab") == 250);
static_assert(reportCapacity("NumRap") == 30 && reportCapacity("Data") == 10 &&
              reportCapacity("OraRic") == 5);
static_assert(reportCapacity("Responsabile") == 50 && reportCapacity("Osservazioni") == 250);
static_assert(reportCapacity("Parametro", 30) == 120 && reportCapacity("Limite", 30) == 30);

// Every field of the table is a field of the record.
constexpr bool reportFieldsInRecord() {
    for (const ReportField& f : kReportFields)
        if (reportCapacity(f.name) < 0) return false;
    return true;
}
static_assert(reportFieldsInRecord());

} // namespace campionix
