// Exporting the client archive of 100,000 cards: filling the grid, writing
// Clienti.xls against writing the same number of bytes plainly, scrolling the
// grid, and the peak memory of the whole run.
//   cmake -DCAMPIONIX_BENCH=ON … && ./bench/bench_export
#include "clients/frmexpclienti.h"
#include "core/programfolder.h"
#include "output/exportgrid.h"
#include "output/xlswriter.h"
#include "storage/records.h"
#include "ui/appcontext.h"
#include "ui/messages.h"
#include "ui/services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include <sys/resource.h>

using namespace campionix;

namespace {

constexpr int kCards = 100000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Clienti.pro with every exported field filled, written in chunks.
void writeClients() {
    QFile f(QDir(folder().path()).filePath(kClientiFile));
    // The folder stays the same for the whole run, so the archive is written only once.
    if (f.exists()) return;
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    TSchedaCliente c;
    for (int i = 0; i < kCards; ++i) {
        c.setText(u"Cliente", QStringLiteral("Rossi & Figli S.r.l. n. %1").arg(i));
        c.setText(u"DataNasc", QStringLiteral("01/02/1970"));
        c.setText(u"ComuneNasc", QStringLiteral("Città di Castello"));
        c.setText(u"ProvNasc", QStringLiteral("PG"));
        c.setText(u"Recapito", QStringLiteral("Sede legale"));
        c.setText(u"IndirizzoRes", QStringLiteral("Via Roma %1").arg(i % 300));
        c.setText(u"ComuneRes", QStringLiteral("Perugia"));
        c.setText(u"ProvRes", QStringLiteral("PG"));
        c.setText(u"Estremi", QStringLiteral("Bonifico bancario a 30 giorni, € 1.200,00 di fido"));
        c.setText(u"TelCasa", QStringLiteral("075 1234567"));
        c.setText(u"TelUff", QStringLiteral("075 7654321"));
        c.setText(u"TelCel", QStringLiteral("333 1234567"));
        c.setText(u"Email", QStringLiteral("cliente%1@esempio.it").arg(i));
        c.setText(u"CodFisc", QStringLiteral("RSSMRA70B01G478X"));
        c.setText(u"PartitaIva", QStringLiteral("12345678903"));
        c.setText(u"Iban", QStringLiteral("IT60X0542811101000000123456"));
        c.setText(u"Documento", QStringLiteral("Carta d'identità AB1234567"));
        c.setText(u"Occupazione", QStringLiteral("Chimico"));
        c.setText(u"Prodotti", QStringLiteral("Analisi acque potabili e reflue"));
        c.setText(u"Zona", QStringLiteral("Centro"));
        c.setText(u"Note", QStringLiteral("Cliente dal 2015; preferisce la posta elettronica."));
        chunk += c.bytes();
        // Writing every 8 MB bounds memory; the final write sends the remainder.
        if (chunk.size() > (8 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

void fillGrid(benchmark::State& state) {
    for (auto _ : state) {
        // Each pass builds and shows a new window, so the whole fill is timed; hiding it is kept
        // out of the timing.
        TfrmExpClienti w;
        w.show();
        benchmark::DoNotOptimize(w.grid()->rows());
        state.PauseTiming();
        w.hide();
        state.ResumeTiming();
    }
    state.counters["cards"] = kCards;
}

// Set by exportFile and read by writeSameBytes, so the plain write matches the export's size only
// when exportFile has run first; otherwise it is 0 and the plain write writes nothing.
qint64 g_exportBytes = 0;

void exportFile(benchmark::State& state) {
    TfrmExpClienti w;
    w.show();
    // Each click runs a full export; the hooks installed in main answer its messages and its file
    // opening without user input.
    for (auto _ : state)
        w.cmdEsportaClick();
    // Measured after the last pass, from the file the window exported to.
    g_exportBytes = QFileInfo(w.exportPath()).size();
    state.counters["MB"] = double(g_exportBytes) / (1 << 20);
}

// The same number of bytes written to the same folder in 1 MB blocks, through QSaveFile as the export.
void writeSameBytes(benchmark::State& state) {
    const QByteArray block(1 << 20, 'x');
    const QString path = QDir(folder().path()).filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        // The last block is trimmed: for 2.5 MB this writes 1 MB, 1 MB and 0.5 MB.
        for (qint64 left = g_exportBytes; left > 0; left -= block.size())
            f.write(block.constData(), std::min<qint64>(left, block.size()));
        // commit replaces the target file the way the export's QSaveFile does.
        f.commit();
    }
    state.counters["MB"] = double(g_exportBytes) / (1 << 20);
}

// The export as it was written before the durable replacement (XlsWriter on a QSaveFile, no
// checked sync) against saveXls today, on the same grid: the cost of the checked sync.
std::unique_ptr<TfrmExpClienti> g_grid;

// Only the title and width of each export column are passed on to the writer.
QList<XlsColumn> clientColumns() {
    QList<XlsColumn> columns;
    for (const ExportColumn& c : TfrmExpClienti::columns())
        columns.push_back({c.title, c.width});
    return columns;
}

bool oldSaveXls(const QString& path, QStringView worksheet, std::span<const XlsColumn> columns, qint64 rows,
                const std::function<QByteArrayView(qint64 row, int column)>& cell) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    XlsWriter writer(file, worksheet, columns);
    const int n = static_cast<int>(columns.size());
    // Rows stop as soon as the writer reports a failure; finish() then fails and cancelWriting
    // leaves any earlier file in place.
    for (qint64 r = 0; r < rows && writer.ok(); ++r) {
        writer.beginRow();
        for (int c = 0; c < n; ++c)
            writer.cell(cell(r, c));
        writer.endRow();
    }
    if (!writer.finish()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

template <bool Durable> void exportWriter(benchmark::State& state) {
    if (!g_grid) {
        g_grid = std::make_unique<TfrmExpClienti>();
        g_grid->show();
    }
    const ExportGridModel* grid = g_grid->grid();
    const QList<XlsColumn> columns = clientColumns();
    const QString path = QDir(folder().path()).filePath(QStringLiteral("Clienti_confronto.xls"));
    // Grid column 0 is not exported: XLS column c reads grid column c + 1.
    auto cell = [grid](qint64 row, int column) { return grid->cellBytes(row, column + 1); };
    for (auto _ : state) {
        // Durable is a template argument, so both variants write the same grid, columns and path
        // and differ only in the function that writes the file.
        const bool ok = Durable ? saveXls(path, u"Clienti", columns, grid->rows(), cell)
                                : oldSaveXls(path, u"Clienti", columns, grid->rows(), cell);
        if (!ok) state.SkipWithError("export failed");
    }
    state.counters["MB"] = double(QFileInfo(path).size()) / (1 << 20);
}

// Jumping through the grid 500 pages at a time, drawing the rows in view each time.
void scrollGrid(benchmark::State& state) {
    TfrmExpClienti w;
    w.show();
    QScrollBar* bar = w.grdRecords->verticalScrollBar();
    for (auto _ : state) {
        // Each pass jumps 500 pages and grab() forces the visible rows to be painted; at the
        // bottom the bar returns to the top so later passes keep moving.
        bar->setValue(bar->value() + bar->pageStep() * 500);
        benchmark::DoNotOptimize(w.grdRecords->viewport()->grab());
        if (bar->value() >= bar->maximum()) bar->setValue(0);
    }
}

} // namespace

BENCHMARK(fillGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(exportFile)->Unit(benchmark::kMillisecond);
BENCHMARK(writeSameBytes)->Unit(benchmark::kMillisecond);
// Five repetitions of each variant, so the two exports can be compared over several runs.
BENCHMARK(exportWriter<false>)->Name("exportBeforeQSaveFile")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(exportWriter<true>)
    ->Name("exportDurableReplacement")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(scrollGrid)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Set before QApplication is built, so the windows render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    // The program folder is the temporary folder where writeClients puts the client archive.
    app().setProgramFolder(folder().path());
    // Yes to the question, no to opening the file.
    Messages::setHook([](const ShownMessage& m) { return !m.text.startsWith(QStringLiteral("Le schede")); });
    TMisc::setOpenHook([](const QString&) { return true; });
    writeClients();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shared window is destroyed here, while QApplication still exists; as a global it would
    // otherwise be destroyed after it.
    g_grid.reset();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak of the whole run, in kilobytes on Linux, hence the division by 1024.
    std::printf("peak memory: %.0f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
