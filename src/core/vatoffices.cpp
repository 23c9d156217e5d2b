/*
 * Maps a three-digit provincial VAT office code to the office's name by a binary search in a
 * constant table sorted by code. Any text that is not exactly three ASCII digits, and any code the
 * table lacks, gives an empty string.
 */
#include "core/identifiers.h"

#include <algorithm>
#include <array>

namespace campionix::Identifiers {

namespace {

// One table entry: the numeric code and a UTF-16 name literal with static storage, so the table
// needs no construction at run time.
struct Office {
    int code;
    const char16_t* name;
};

// The provincial VAT offices by code: 001 to 102, then 120 and 121.
// clang-format off
constexpr std::array<Office, 104> kOffices = {{
    {1, u"Torino"}, {2, u"Vercelli"}, {3, u"Novara"}, {4, u"Cuneo"},
    {5, u"Asti"}, {6, u"Alessandria"}, {7, u"Aosta"}, {8, u"Imperia"},
    {9, u"Savona"}, {10, u"Genova 1"}, {11, u"La Spezia"}, {12, u"Varese"},
    {13, u"Como"}, {14, u"Sondrio"}, {15, u"Milano 1"}, {16, u"Bergamo"},
    {17, u"Brescia 1"}, {18, u"Pavia"}, {19, u"Cremona"}, {20, u"Mantova"},
    {21, u"Bolzano"}, {22, u"Trento"}, {23, u"Verona"}, {24, u"Vicenza"},
    {25, u"Belluno"}, {26, u"Treviso"}, {27, u"Venezia"}, {28, u"Padova"},
    {29, u"Rovigo"}, {30, u"Udine"}, {31, u"Gorizia"}, {32, u"Trieste"},
    {33, u"Piacenza"}, {34, u"Parma"}, {35, u"Reggio Emilia"}, {36, u"Modena"},
    {37, u"Bologna 1"}, {38, u"Ferrara"}, {39, u"Ravenna"}, {40, u"Forlì"},
    {41, u"Pesaro"}, {42, u"Ancona"}, {43, u"Macerata"}, {44, u"Ascoli Piceno"},
    {45, u"Massa Carrara"}, {46, u"Lucca"}, {47, u"Pistoia"}, {48, u"Firenze 1"},
    {49, u"Livorno"}, {50, u"Pisa"}, {51, u"Arezzo"}, {52, u"Siena"},
    {53, u"Grosseto"}, {54, u"Perugia"}, {55, u"Terni"}, {56, u"Viterbo"},
    {57, u"Rieti"}, {58, u"Roma 1"}, {59, u"Latina"}, {60, u"Frosinone"},
    {61, u"Caserta"}, {62, u"Benevento"}, {63, u"Napoli 1"}, {64, u"Avellino"},
    {65, u"Salerno"}, {66, u"Aquila"}, {67, u"Teramo"}, {68, u"Pescara"},
    {69, u"Chieti"}, {70, u"Campobasso"}, {71, u"Foggia"}, {72, u"Bari"},
    {73, u"Taranto"}, {74, u"Brindisi"}, {75, u"Lecce"}, {76, u"Potenza"},
    {77, u"Matera"}, {78, u"Cosenza"}, {79, u"Catanzaro"}, {80, u"Reggio Calabria"},
    {81, u"Trapani"}, {82, u"Palermo"}, {83, u"Messina"}, {84, u"Agrigento"},
    {85, u"Caltanissetta"}, {86, u"Enna"}, {87, u"Catania"}, {88, u"Ragusa"},
    {89, u"Siracusa"}, {90, u"Sassari"}, {91, u"Nuoro"}, {92, u"Cagliari"},
    {93, u"Pordenone"}, {94, u"Isernia"}, {95, u"Oristano"}, {96, u"Monza (Milano 2)"},
    {97, u"Prato (Firenze 2)"}, {98, u"Brescia 2"}, {99, u"Chiavari (Genova 2)"}, {100, u"Roma 2"},
    {101, u"Bologna 2"}, {102, u"Napoli 2"}, {120, u"Bologna 2"}, {121, u"Napoli 2"},
}};
// clang-format on

static_assert(std::is_sorted(kOffices.begin(), kOffices.end(),
                             [](const Office& a, const Office& b) { return a.code < b.code; }));

} // namespace

QString vatOffice(QStringView code) {
    // Leading zeros are required: "7" fails the size check, while "007" reads as 7.
    if (code.size() != 3) return {};
    int n = 0;
    for (QChar c : code) {
        if (c < u'0' || c > u'9') return {};
        // Three digits keep the accumulated int within 0 to 999.
        n = n * 10 + (c.unicode() - u'0');
    }
    // lower_bound depends on the static_assert above that codes ascend; it returns the first entry
    // whose code is not less than n.
    const auto it = std::lower_bound(kOffices.begin(), kOffices.end(), n,
                                     [](const Office& o, int wanted) { return o.code < wanted; });
    // A miss lands on a larger code or on the end: "103" stops at 120, so the code is compared
    // again before use. Codes 101 and 120 return the same name, and so do 102 and 121.
    if (it == kOffices.end() || it->code != n) return {};
    return QString::fromUtf16(it->name);
}

} // namespace campionix::Identifiers
