/*
 * Sets up the client archive export window: a fixed table of columns, each naming a client card
 * field, and a constructor that hands ExportWindow the window's name and title, the client
 * archive's path, the card layout, the output file, the sheet title and those columns.
 */
#include "clients/frmexpclienti.h"

#include "core/programfolder.h"
#include "storage/records.h"
#include "ui/appcontext.h"

using namespace Qt::StringLiterals;

namespace campionix {

const QList<ExportColumn>& TfrmExpClienti::columns() {
    // Built once, on the first call, and kept for the life of the program, so returning it by
    // reference stays valid. The 25 entries name card fields by their layout names; only the two
    // comune columns give a second field, the matching province, and the rest leave it empty.
    static const QList<ExportColumn> kColumns = {
        {u"Cognome e nome cliente"_s, 250, u"Cliente"_s, {}, u"Cognome e nome cliente"_s, 250},
        {u"Data di nascita"_s, 120, u"DataNasc"_s, {}, u"Data di nascita"_s, 200},
        {u"Comune / Stato estero di nascita"_s, 250, u"ComuneNasc"_s, u"ProvNasc"_s, u"Comune di nascita"_s,
         250},
        {u"Recapito preferenziale"_s, 200, u"Recapito"_s, {}, u"Recapito preferenziale"_s, 250},
        {u"Indirizzo di residenza"_s, 250, u"IndirizzoRes"_s, {}, u"Indirizzo di residenza"_s, 300},
        {u"Comune di residenza"_s, 250, u"ComuneRes"_s, u"ProvRes"_s, u"Comune di residenza"_s, 250},
        {u"Modalità di pagamento"_s, 250, u"Estremi"_s, {}, u"Modalità di pagamento"_s, 250},
        {u"Tel. casa"_s, 200, u"TelCasa"_s, {}, u"Tel. casa"_s, 250},
        {u"Tel. ufficio"_s, 200, u"TelUff"_s, {}, u"Tel. ufficio"_s, 250},
        {u"Tel. cellulare"_s, 200, u"TelCel"_s, {}, u"Tel. cellulare"_s, 250},
        {u"Fax"_s, 200, u"Fax"_s, {}, u"Fax"_s, 250},
        {u"E-mail"_s, 250, u"Email"_s, {}, u"E-mail"_s, 250},
        {u"Codice fiscale"_s, 150, u"CodFisc"_s, {}, u"Codice fiscale"_s, 250},
        {u"Partita IVA"_s, 150, u"PartitaIva"_s, {}, u"Partita IVA"_s, 250},
        {u"Carta di credito n."_s, 250, u"Carta"_s, {}, u"Carta di credito n."_s, 300},
        {u"Scadenza"_s, 160, u"ScadeCarta"_s, {}, u"Scadenza"_s, 150},
        {u"IBAN"_s, 250, u"Iban"_s, {}, u"IBAN"_s, 300},
        {u"Estremi documento"_s, 280, u"Documento"_s, {}, u"Estremi documento"_s, 280},
        {u"Occupazione"_s, 250, u"Occupazione"_s, {}, u"Occupazione"_s, 250},
        {u"Stato civile"_s, 250, u"Civile"_s, {}, u"Stato civile"_s, 250},
        {u"Titoli e qualifiche"_s, 280, u"Titoli"_s, {}, u"Titoli e qualifiche"_s, 280},
        {u"Prodotti e servizi di interesse"_s,
         300,
         u"Prodotti"_s,
         {},
         u"Prodotti e servizi di interesse"_s,
         300},
        {u"Zona di appartenenza"_s, 250, u"Zona"_s, {}, u"Zona di appartenenza"_s, 250},
        {u"Questioni in sospeso"_s, 300, u"Questioni"_s, {}, u"Questioni in sospeso"_s, 300},
        {u"Note"_s, 350, u"Note"_s, {}, u"Note"_s, 300},
    };
    return kColumns;
}

// The archive path is resolved through app() when each window is built, and columns() is passed by
// reference to the shared static list rather than copied here.
TfrmExpClienti::TfrmExpClienti(QWidget* owner)
    : ExportWindow({u"frmExpClienti"_s, u" Esporta archivio clienti in Microsoft Excel"_s,
                    u"Esportazione archivio clienti in Microsoft Excel."_s, app().path(kClientiFile),
                    &TSchedaCliente::layoutDef(), kClientsExportFile, u"Riepilogo Clienti"_s, columns()},
                   owner) {}

} // namespace campionix
