// The printouts: preparing and painting the full test report page at 300 dpi, and writing the
// client card PDF with its rewrite.
//   cmake -DCAMPIONIX_BENCH=ON … && QT_QPA_PLATFORM=offscreen ./bench/bench_printing
#include "clients/clientprint.h"
#include "core/programfolder.h"
#include "output/printing.h"
#include "reports/frmstamparap.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace campionix;

namespace {

// Every filled box of the report page, the thirty result lines and a 1000 x 500 logo.
void fillReport(PageReport& report, const QImage& logo) {
    // The logo is set first. Each named text box below gets "Testo di prova per" followed by its
    // own name.
    report.picture(QStringLiteral("imgLogo")).setPicture(logo);
    for (const char* name :
         {"txtNumRap", "txtData", "txtLaboratorio", "txtIndirizzoLab", "txtFiscale", "txtEmail", "txtLibero",
          "txtAnalisi", "txtCliente", "txtIndirizzoCli", "txtFiscaleCli", "txtLuogoPrel", "txtDataPrel",
          "txtCura", "txtContenitore", "txtDataRic", "txtOraRic", "txtDataInizio", "txtDataFine"})
        report.text(QString::fromLatin1(name))
            .setText(QStringLiteral("Testo di prova per %1").arg(QLatin1StringView(name)));
    report.text(QStringLiteral("txtCampione"))
        .setText(QStringLiteral(
            "CAMPIONE ANALIZZATO:  acqua prelevata dal pozzo nord del comune, in bottiglia sterile "
            "da un litro, conservata a quattro gradi fino all'arrivo in laboratorio"));
    report.text(QStringLiteral("txtOsservazioni"))
        .setText(QString(QStringLiteral("Nessuna anomalia riscontrata durante le prove. ")).repeated(5));
    // Thirty result lines with two-digit suffixes from 01 to 30, five boxes each.
    for (int n = 1; n <= 30; ++n) {
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
        report.text(QStringLiteral("txtParametro") + nn)
            .setText(QStringLiteral("Parametro chimico numero %1").arg(n));
        report.text(QStringLiteral("txtMetodo") + nn)
            .setText(QStringLiteral("APAT CNR IRSA %1 Man 29 2003").arg(2000 + n));
        report.text(QStringLiteral("txtUM") + nn).setText(QStringLiteral("mg/l"));
        report.text(QStringLiteral("txtRisultato") + nn).setText(QStringLiteral("%1,5").arg(n));
        report.text(QStringLiteral("txtLimite") + nn).setText(QStringLiteral("< 50"));
    }
}

void BM_ReportPage300dpi(benchmark::State& state) {
    QImage logo(1000, 500, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    // An A4 page at 300 dpi: 2480 x 3508 pixels, with 11811 dots per metre, which is 300 per inch.
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    // Each iteration builds a fresh template, fills it, prepares it and paints its first page onto
    // the cleared image. Template construction is therefore part of the time.
    for (auto _ : state) {
        auto report = reportTemplate();
        fillReport(*report, logo);
        report->prepare();
        page.fill(Qt::white);
        QPainter painter(&page);
        paintPage(painter, report->pages().front());
        painter.end();
        // Keeps the painted pixels in use, so the painting cannot be optimised away.
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_ReportPage300dpi)->Unit(benchmark::kMillisecond);

// The template is made once, outside the loop. Each iteration refills it, prepares it again and
// writes the PDF over the same file.
void BM_ClientPdf(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(kClientPdfFile);
    auto report = clientSheetTemplate();
    for (auto _ : state) {
        report->text(QStringLiteral("txtTitolo")).setText(QStringLiteral("SCHEDA ANAGRAFICA CLIENTE"));
        for (int n = 1; n <= 24; ++n) {
            const QString nn = QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
            report->text(QStringLiteral("titCampo") + nn).setText(QStringLiteral("Campo %1:").arg(n));
            report->text(QStringLiteral("txtCampo") + nn)
                .setText(QStringLiteral("Valore del campo numero %1").arg(n));
        }
        report->text(QStringLiteral("txtCalce"))
            .setText(QStringLiteral("Stampa eseguita in data 07/03/2021 alle ore 09:05:03"));
        report->prepare();
        Printing::exportPdf(*report, file,
                            {QStringLiteral("Scheda informativa"), QStringLiteral("Scheda informativa"),
                             QStringLiteral("Velmaris Software"), QStringLiteral("Velmaris Software")});
    }
}
BENCHMARK(BM_ClientPdf)->Unit(benchmark::kMillisecond);

} // namespace

// The QApplication is created before the benchmarks run, because they build images, fonts and
// painters.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
