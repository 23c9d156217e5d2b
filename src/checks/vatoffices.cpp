/*
 * Turns a three-character VAT office code into the office's name. Codes 1 to 102 index a table of
 * names, and two later codes, 120 and 121, are handled apart. Any other input gives an empty
 * string.
 */
#include "checks/identifiers.h"

#include <array>

namespace campionix::Identifiers {

namespace {

// The provincial VAT offices 001 to 102, in order of their code.
constexpr std::array<const char16_t*, 102> kOffices = {
    u"Torino",          u"Vercelli",         u"Novara",        u"Cuneo",          u"Asti",
    u"Alessandria",     u"Aosta",            u"Imperia",       u"Savona",         u"Genova 1",
    u"La Spezia",       u"Varese",           u"Como",          u"Sondrio",        u"Milano 1",
    u"Bergamo",         u"Brescia 1",        u"Pavia",         u"Cremona",        u"Mantova",
    u"Bolzano",         u"Trento",           u"Verona",        u"Vicenza",        u"Belluno",
    u"Treviso",         u"Venezia",          u"Padova",        u"Rovigo",         u"Udine",
    u"Gorizia",         u"Trieste",          u"Piacenza",      u"Parma",          u"Reggio Emilia",
    u"Modena",          u"Bologna 1",        u"Ferrara",       u"Ravenna",        u"Forlì",
    u"Pesaro",          u"Ancona",           u"Macerata",      u"Ascoli Piceno",  u"Massa Carrara",
    u"Lucca",           u"Pistoia",          u"Firenze 1",     u"Livorno",        u"Pisa",
    u"Arezzo",          u"Siena",            u"Grosseto",      u"Perugia",        u"Terni",
    u"Viterbo",         u"Rieti",            u"Roma 1",        u"Latina",         u"Frosinone",
    u"Caserta",         u"Benevento",        u"Napoli 1",      u"Avellino",       u"Salerno",
    u"Aquila",          u"Teramo",           u"Pescara",       u"Chieti",         u"Campobasso",
    u"Foggia",          u"Bari",             u"Taranto",       u"Brindisi",       u"Lecce",
    u"Potenza",         u"Matera",           u"Cosenza",       u"Catanzaro",      u"Reggio Calabria",
    u"Trapani",         u"Palermo",          u"Messina",       u"Agrigento",      u"Caltanissetta",
    u"Enna",            u"Catania",          u"Ragusa",        u"Siracusa",       u"Sassari",
    u"Nuoro",           u"Cagliari",         u"Pordenone",     u"Isernia",        u"Oristano",
    u"Monza (Milano 2)", u"Prato (Firenze 2)", u"Brescia 2",   u"Chiavari (Genova 2)", u"Roma 2",
    u"Bologna 2",       u"Napoli 2"};

} // namespace

QString vatOffice(QStringView code) {
    // Anything other than exactly three characters is unknown and gives an empty string.
    if (code.size() != 3) return {};
    int n = 0;
    for (QChar c : code) {
        // A non-digit anywhere, e.g. "12a", ends the lookup with an empty string; the digits build
        // the decimal value, so "058" gives 58.
        if (c < u'0' || c > u'9') return {};
        n = n * 10 + (c.unicode() - u'0');
    }
    // Codes start at 1, so 58 reads kOffices[57], "Roma 1"; "000" falls through to the empty
    // result.
    if (n >= 1 && n <= 102) return QString::fromUtf16(kOffices[n - 1]);
    // Two later codes of the second offices of Bologna and Napoli.
    if (n == 120) return QStringLiteral("Bologna 2");
    if (n == 121) return QStringLiteral("Napoli 2");
    // Every other number, such as 103 or 119, is unknown, and the VAT check reports it as an
    // office missing from the list.
    return {};
}

} // namespace campionix::Identifiers
