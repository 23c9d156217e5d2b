// The report card on a yearly archive of 100,000 reports (1.35 GB): saving one
// card and New (count + proposal) must not read the rest of the file.
//   cmake -DCAMPIONIX_BENCH=ON … && QT_QPA_PLATFORM=offscreen ./bench/bench_reports
#include "app/windows.h"
#include "reports/frmrapporti.h"
#include "storage/records.h"
#include "ui/appcontext.h"
#include "ui/messages.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace campionix;

namespace {

constexpr qint64 kCards = 100000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The archive written whole, one block of real records at a time.
QString archive() {
    const QString path = folder().filePath(QStringLiteral("2025.rap"));
    if (QFile::exists(path)) return path;
    TSchedaRapporto r;
    r.setText(u"Laboratorio", QStringLiteral("Laboratorio analisi"));
    r.setText(u"Analisi", QStringLiteral("Analisi chimica acque"));
    QByteArray block;
    for (int i = 0; i < 1000; ++i)
        block += r.bytes();
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (qint64 i = 0; i < kCards / 1000; ++i)
        f.write(block);
    return path;
}

TfrmRapporti* card() {
    static bool started = false;
    if (!started) {
        app().setProgramFolder(folder().path());
        Messages::setHook([](const ShownMessage&) { return true; });
        startUp();
        windows().frmRapporti->lblFile->setText(archive());
        started = true;
    }
    TfrmRapporti* w = windows().frmRapporti;
    w->txtLaboratorio->setText(QStringLiteral("Laboratorio analisi"));
    w->txtCliente->setText(QStringLiteral("Rossi Srl"));
    w->txtNumRap->setText(QStringLiteral("1"));
    w->txtData->setText(QStringLiteral("03/02/2025"));
    w->txtAnalisi->setText(QStringLiteral("Chimica"));
    w->txtCampione->setText(QStringLiteral("Acqua"));
    return w;
}

void saveOverwrite(benchmark::State& state) {
    TfrmRapporti* w = card();
    for (auto _ : state) {
        w->lblPosizione->setText(QStringLiteral("50000"));
        w->cmdSalvaClick();
    }
}
BENCHMARK(saveOverwrite)->Unit(benchmark::kMillisecond);

void saveAppend(benchmark::State& state) {
    TfrmRapporti* w = card();
    for (auto _ : state) {
        w->lblPosizione->clear();
        w->cmdSalvaClick();
    }
    // Back to 100,000 cards for the other runs.
    QFile(archive()).resize(kCards * TSchedaRapporto::Size);
}
BENCHMARK(saveAppend)->Unit(benchmark::kMillisecond);

void newCard(benchmark::State& state) {
    TfrmRapporti* w = card();
    for (auto _ : state)
        w->cmdNuovoClick();
    if (w->txtNumRap->text() != QStringLiteral("100001")) state.SkipWithError("wrong proposal");
}
BENCHMARK(newCard)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    shutDown();
    return 0;
}
