/*
 * Defines the export of the analysis-model archive: the list of columns, and a constructor that
 * hands that list to ExportWindow together with the models file path, the model record layout and
 * the export file name.
 */
#include "models/frmexpparametri.h"

#include "core/programfolder.h"
#include "storage/records.h"
#include "ui/appcontext.h"

using namespace Qt::StringLiterals;

namespace campionix {

// Name and sample type, then parameter and method of lines 1 to 10 in turn.
QList<ExportColumn> TfrmExpParametri::columns() {
    // The two name columns come first; the loop then adds two columns per line, 22 in all.
    QList<ExportColumn> out = {
        {u"Nome analisi"_s, 250, u"Analisi"_s, {}, u"Nome analisi"_s, 250},
        {u"Tipo campione"_s, 300, u"Campione"_s, {}, u"Tipo campione"_s, 300},
    };
    for (int n = 1; n <= 10; ++n) {
        const QString line = QString::number(n);
        const QString field = line.rightJustified(2, u'0');
        out.push_back({u"Parametro "_s + line, 250, u"Parametro"_s + field, {}, u"Parametro "_s + line, 250});
        out.push_back(
            {u"Metodo di prova "_s + line, 250, u"Metodo"_s + field, {}, u"Metodo di prova "_s + line, 250});
    }
    return out;
}

TfrmExpParametri::TfrmExpParametri(QWidget* owner)
    : ExportWindow({u"frmExpParametri"_s, u" Esporta archivio modelli di analisi in Microsoft Excel"_s,
                    u"Esportazione archivio modelli di analisi in Microsoft Excel."_s,
                    app().path(kModelliFile), &TSchedaModello::layoutDef(), kModelsExportFile,
                    u"Modelli Analisi"_s, columns()},
                   owner) {}

} // namespace campionix
