#include "reports/frmexprapporti.h"

#include "core/programfolder.h"
#include "storage/records.h"

using namespace Qt::StringLiterals;

namespace campionix {

QList<ExportColumn> TfrmExpRapporti::columns() {
    QList<ExportColumn> out = {
        {u"Rapporto n."_s, 180, u"NumRap"_s, {}, u"Rapporto n."_s, 200},
        {u"Data"_s, 150, u"Data"_s, {}, u"Data emissione"_s, 180},
        {u"Committente"_s, 250, u"Cliente"_s, {}, u"Committente"_s, 250},
        {u"Comune di residenza"_s, 250, u"ComuneRes"_s, {}, u"Comune di residenza"_s, 250},
        {u"Partita IVA"_s, 150, u"PartitaIva"_s, {}, u"Partita IVA"_s, 180},
        {u"Codice fiscale"_s, 180, u"CodFisc"_s, {}, u"Codice fiscale"_s, 200},
        {u"Tipo analisi"_s, 250, u"Analisi"_s, {}, u"Tipo analisi"_s, 250},
        {u"Campione analizzato"_s, 300, u"Campione"_s, {}, u"Campione analizzato"_s, 300},
        {u"Luogo prelievo"_s, 250, u"LuogoPrel"_s, {}, u"Luogo prelievo"_s, 250},
        {u"Data prelievo"_s, 150, u"DataPrel"_s, {}, u"Data prelievo"_s, 180},
        {u"Campionamento a cura di"_s, 250, u"Cura"_s, {}, u"Campionamento a cura di"_s, 250},
        {u"Contenitore utilizzato"_s, 250, u"Contenitore"_s, {}, u"Contenitore utilizzato"_s, 250},
        {u"Inizio analisi"_s, 150, u"DataInizio"_s, {}, u"Inizio analisi"_s, 180},
        {u"Fine analisi"_s, 150, u"DataFine"_s, {}, u"Fine analisi"_s, 180},
    };
    // Parameter and result of lines 1 to 5 in turn.
    for (int n = 1; n <= 5; ++n) {
        const QString line = QString::number(n);
        const QString field = line.rightJustified(2, u'0');
        out.push_back({u"Parametro "_s + line, 250, u"Parametro"_s + field, {}, u"Parametro "_s + line, 250});
        out.push_back({u"Risultato "_s + line, 180, u"Risultato"_s + field, {}, u"Risultato "_s + line, 200});
    }
    out.push_back({u"Osservazioni"_s, 350, u"Osservazioni"_s, {}, u"Osservazioni"_s, 400});
    return out;
}

// All behaviour comes from ExportWindow; columns() is rebuilt for each window.
TfrmExpRapporti::TfrmExpRapporti(const QString& archivePath, QWidget* owner)
    : ExportWindow({u"frmExpRapporti"_s, u" Esporta archivio rapporti di prova in Microsoft Excel"_s,
                    u"Esportazione archivio rapporti di prova in Microsoft Excel."_s, archivePath,
                    &TSchedaRapporto::layoutDef(), kReportsExportFile, u"Rapporti di Prova"_s, columns()},
                   owner) {}

} // namespace campionix
