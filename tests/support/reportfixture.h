#pragma once

// A report card and a workstation's author for the tests of the archive's history and index.
// Header only: the tests of the rules link no window.

#include "storage/history.h"
#include "storage/records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace campionix::test {

// A report card: number as given; client, dates, analysis, sample and 1 to 6 result lines in
// mg/l against "<= 50" vary with `k` (some results are out of their limit).
inline QByteArray reportCard(int k, const QString& number) {
    using namespace Qt::StringLiterals;
    static const char16_t* const clients[] = {u"Rossi Srl", u"Bianchi Spa", u"Verdi & C.", u"Rossini Mario",
                                              u"Caffè Neri"};
    TSchedaRapporto r;
    r.setText(u"Laboratorio", u"Laboratorio Alfa"_s);
    r.setText(u"Cliente", QString::fromUtf16(clients[k % 5]));
    r.setText(u"NumRap", number);
    r.setText(u"Data",
              u"%1/%2/2026"_s.arg(k % 28 + 1, 2, 10, QChar(u'0')).arg(k % 12 + 1, 2, 10, QChar(u'0')));
    r.setText(u"DataPrel", u"0%1/01/2026"_s.arg(k % 9 + 1));
    r.setText(u"Analisi", k % 2 ? u"Chimica delle acque"_s : u"Microbiologia"_s);
    r.setText(u"Campione", k % 3 ? u"Acqua di pozzo"_s : u"Terreno"_s);
    r.setText(u"Consegnato", k % 4 ? u"Sì"_s : u"No"_s);
    r.setText(u"Osservazioni", u"Osservazione %1"_s.arg(k));
    for (int n = 1; n <= 1 + k % 6; ++n) {
        const QString two = QString::number(n).rightJustified(2, u'0');
        r.setText(u"Parametro"_s + two, u"Parametro %1"_s.arg(n));
        r.setText(u"UM"_s + two, u"mg/l"_s);
        r.setText(u"Risultato"_s + two, QString::number((k * 7 + n) % 60));
        r.setText(u"Limite"_s + two, u"<= 50"_s);
    }
    return r.bytes();
}

// The same workstation and user at a fixed time.
inline History::Author author() {
    History::Author a;
    a.when = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    a.host = QStringLiteral("postazione");
    a.user = QStringLiteral("tecnico");
    return a;
}

} // namespace campionix::test
