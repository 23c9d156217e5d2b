/*
 * Defines the byte layouts of three fixed-size record types as constexpr field tables and ties
 * each to a Record subclass. Every field takes its capacity plus one length byte, and all offsets
 * are computed at compile time. They are laid back to back, except in the analysis model, where
 * they come from a block formula. The static_asserts pin the computed offsets and total sizes to
 * the record formats, so a table change that shifts any byte fails to compile.
 */
#pragma once

#include "storage/record.h"

namespace campionix {

namespace detail {

// A field before it has an offset: prefix, number (0 for none) and capacity, as fed to sequential
// or to the add helper in rapportoFields.
struct Slot {
    std::string_view prefix;
    int number;
    int capacity;
};

// Lays out fields back to back from `start`.
template <size_t N>
constexpr std::array<FieldDef, N> sequential(const std::array<Slot, N>& items, int start = 0) {
    std::array<FieldDef, N> out{};
    int offset = start;
    for (size_t i = 0; i < N; ++i) {
        out[i] = FieldDef{items[i].prefix, items[i].number, offset, items[i].capacity};
        // The next field starts after this one's capacity and its length byte: Cliente at 0 with
        // capacity 50 puts DataNasc at 51.
        offset += items[i].capacity + 1;
    }
    return out;
}

} // namespace detail

// ---- Client card: 36 fields back to back, 3372 bytes ----

// clang-format off
inline constexpr std::array<FieldDef, 36> kClienteFields = detail::sequential<36>({{
    {"Cliente", 0, 50},      {"DataNasc", 0, 30},   {"ComuneNasc", 0, 50},   {"ProvNasc", 0, 2},
    {"Sesso", 0, 1},         {"Recapito", 0, 50},   {"IndirizzoRes", 0, 50}, {"ProvRes", 0, 2},
    {"ComuneRes", 0, 50},    {"CapRes", 0, 5},      {"Estremi", 0, 250},     {"TelCasa", 0, 30},
    {"TelUff", 0, 30},       {"TelCel", 0, 30},     {"Fax", 0, 30},          {"Email", 0, 50},
    {"CodFisc", 0, 16},      {"Carta", 0, 30},      {"ScadeCarta", 0, 30},   {"PartitaIva", 0, 11},
    {"Iban", 0, 27},         {"Documento", 0, 120}, {"Occupazione", 0, 50},  {"Civile", 0, 50},
    {"Titoli", 0, 120},      {"Prodotti", 0, 120},  {"Zona", 0, 50},         {"Questioni", 0, 250},
    {"Note", 0, 250},        {"Ricontatta", 0, 2},  {"File", 1, 250},        {"File", 2, 250},
    {"File", 3, 250},        {"Desc", 1, 250},      {"Desc", 2, 250},        {"Desc", 3, 250},
}});
// clang-format on

// ---- Analysis model: name, sample, 30 interleaved line blocks, attachments; 10868 bytes ----

namespace detail {
// Builds 2 + 30 × 4 + 6 = 128 fields at explicit offsets, because each numbered line keeps its
// four fields together in one block.
constexpr std::array<FieldDef, 128> modelloFields() {
    std::array<FieldDef, 128> out{};
    size_t i = 0;
    out[i++] = {"Analisi", 0, 0, 120};
    out[i++] = {"Campione", 0, 121, 120};
    for (int n = 1; n <= 30; ++n) {
        const int block = 242 + 304 * (n - 1);
        out[i++] = {"Parametro", n, block, 120};
        out[i++] = {"Metodo", n, block + 121, 120};
        out[i++] = {"UM", n, block + 242, 30};
        out[i++] = {"Limite", n, block + 273, 30};
    }
    int offset = 9362;
    for (std::string_view p : {std::string_view("File"), std::string_view("Desc")})
        for (int n = 1; n <= 3; ++n, offset += 251)
            out[i++] = {p, n, offset, 250};
    return out;
}

// ---- Test report: laboratory, client, sample, 30 lines column by column, closing fields; 13494 bytes ----

constexpr std::array<FieldDef, 186> rapportoFields() {
    std::array<FieldDef, 186> out{};
    size_t i = 0;
    int offset = 0;
    // i and offset are captured by reference, so each add places its field right after the
    // previous one and advances offset by capacity + 1.
    auto add = [&](std::string_view prefix, int number, int capacity) {
        out[i++] = {prefix, number, offset, capacity};
        offset += capacity + 1;
    };
    // clang-format off
    for (const Slot& s : std::array<Slot, 28>{{
             {"Laboratorio", 0, 120}, {"IndirizzoLab", 0, 120}, {"CittaLab", 0, 120}, {"PartitaIvaLab", 0, 11},
             {"CodFiscLab", 0, 16},   {"EmailLab", 0, 50},      {"TelLab", 0, 50},     {"LiberoLab", 0, 250},
             {"Cliente", 0, 50},      {"IndirizzoRes", 0, 50},  {"CapRes", 0, 5},      {"ProvRes", 0, 2},
             {"ComuneRes", 0, 50},    {"PartitaIva", 0, 11},    {"CodFisc", 0, 16},    {"NumRap", 0, 30},
             {"Data", 0, 10},         {"Analisi", 0, 120},      {"Campione", 0, 120},  {"LuogoPrel", 0, 120},
             {"DataPrel", 0, 10},     {"Cura", 0, 120},         {"Contenitore", 0, 120}, {"DataRic", 0, 10},
             {"OraRic", 0, 5},        {"DataInizio", 0, 10},    {"DataFine", 0, 10},   {"Responsabile", 0, 50},
         }})
        // clang-format on
        add(s.prefix, s.number, s.capacity);
    // clang-format off
    for (const Slot& column : std::array<Slot, 5>{{
             {"Parametro", 0, 120}, {"Metodo", 0, 120}, {"UM", 0, 30}, {"Risultato", 0, 30}, {"Limite", 0, 30}}})
        // clang-format on
        for (int n = 1; n <= 30; ++n)
            add(column.prefix, n, column.capacity);
    // The 28 header fields and then the 150 line fields are placed by now, with all 30 of one
    // column before the next column. Parametro 1 is at 1684, Metodo 1 at 1684 + 30 × 121 = 5314,
    // and Limite 30 ends at 11703 + 31 = 11734.
    add("Osservazioni", 0, 250);
    add("Consegnato", 0, 2);
    for (std::string_view p : {std::string_view("File"), std::string_view("Desc")})
        for (int n = 1; n <= 3; ++n)
            add(p, n, 250);
    // 28 + 150 + 2 + 6 = 186 fields, filling the array exactly.
    return out;
}
} // namespace detail

inline constexpr std::array<FieldDef, 128> kModelloFields = detail::modelloFields();
inline constexpr std::array<FieldDef, 186> kRapportoFields = detail::rapportoFields();

// Record types.
class TSchedaCliente : public Record {
  public:
    static constexpr int Size = 3372;
    static const RecordLayout& layoutDef();
    // Each record type builds its Record base on its shared static layout, so a new record starts
    // as Size zero bytes.
    TSchedaCliente() : Record(layoutDef()) {}
};

class TSchedaModello : public Record {
  public:
    static constexpr int Size = 10868;
    static const RecordLayout& layoutDef();
    TSchedaModello() : Record(layoutDef()) {}
};

class TSchedaRapporto : public Record {
  public:
    static constexpr int Size = 13494;
    static const RecordLayout& layoutDef();
    TSchedaRapporto() : Record(layoutDef()) {}
};

// The layouts checked against the sizes and offsets the record formats fix.
static_assert(fieldsFit(kClienteFields, TSchedaCliente::Size));
// fieldsFit keeps each field inside the record; this check also requires the last field to end
// exactly at the record's last byte.
static_assert(kClienteFields.back().end() == TSchedaCliente::Size);
// Spot checks inside the table catch an inserted, removed or resized field even when the total
// size still comes out right.
static_assert(offsetOf(kClienteFields, "DataNasc") == 51);
static_assert(offsetOf(kClienteFields, "Estremi") == 300);
static_assert(offsetOf(kClienteFields, "CodFisc") == 726);
static_assert(offsetOf(kClienteFields, "Iban") == 817);
static_assert(offsetOf(kClienteFields, "Note") == 1612);
static_assert(offsetOf(kClienteFields, "Ricontatta") == 1863);
static_assert(offsetOf(kClienteFields, "File", 1) == 1866);
static_assert(offsetOf(kClienteFields, "Desc", 1) == 2619);
static_assert(offsetOf(kClienteFields, "Desc", 3) == 3121);

static_assert(fieldsFit(kModelloFields, TSchedaModello::Size));
static_assert(kModelloFields.back().end() == TSchedaModello::Size);
static_assert(offsetOf(kModelloFields, "Parametro", 7) == 2066);
static_assert(offsetOf(kModelloFields, "Parametro", 30) == 9058);
static_assert(offsetOf(kModelloFields, "Limite", 30) + 31 == 9362);
static_assert(offsetOf(kModelloFields, "File", 1) == 9362);
static_assert(offsetOf(kModelloFields, "Desc", 1) == 10115);
static_assert(offsetOf(kModelloFields, "Desc", 3) == 10617);

static_assert(fieldsFit(kRapportoFields, TSchedaRapporto::Size));
static_assert(kRapportoFields.back().end() == TSchedaRapporto::Size);
static_assert(offsetOf(kRapportoFields, "LiberoLab") == 494);
static_assert(offsetOf(kRapportoFields, "Cliente") == 745);
static_assert(offsetOf(kRapportoFields, "CapRes") == 847);
static_assert(offsetOf(kRapportoFields, "ProvRes") == 853);
static_assert(offsetOf(kRapportoFields, "NumRap") == 936);
static_assert(offsetOf(kRapportoFields, "OraRic") == 1605);
static_assert(offsetOf(kRapportoFields, "Responsabile") == 1633);
static_assert(offsetOf(kRapportoFields, "Parametro", 1) == 1684);
// Metodo 1 lying 30 × 121 bytes after Parametro 1, and Metodo 2 only 121 bytes after Metodo 1,
// confirms the column-by-column order.
static_assert(offsetOf(kRapportoFields, "Metodo", 1) == 5314);
static_assert(offsetOf(kRapportoFields, "Metodo", 2) == 5435);
static_assert(offsetOf(kRapportoFields, "UM", 1) == 8944);
static_assert(offsetOf(kRapportoFields, "Risultato", 1) == 9874);
static_assert(offsetOf(kRapportoFields, "Risultato", 30) == 10773);
static_assert(offsetOf(kRapportoFields, "Limite", 1) == 10804);
static_assert(offsetOf(kRapportoFields, "Limite", 30) == 11703);
static_assert(offsetOf(kRapportoFields, "Osservazioni") == 11734);
static_assert(offsetOf(kRapportoFields, "Consegnato") == 11985);
static_assert(offsetOf(kRapportoFields, "File", 1) == 11988);
static_assert(offsetOf(kRapportoFields, "Desc", 1) == 12741);
static_assert(offsetOf(kRapportoFields, "Desc", 3) == 13243);

} // namespace campionix
