// The report card on a yearly archive of 100,000 reports (1.35 GB): New (count +
// proposal) must not read the rest of the file; Save reads only the number of
// each card (the check that no other card holds the number), goal < 150 ms.
//   cmake -DCAMPIONIX_BENCH=ON … && QT_QPA_PLATFORM=offscreen ./bench/bench_reports
#include "app/windows.h"
#include "reports/frmrapporti.h"
#include "storage/archivio.h"
#include "storage/records.h"
#include "storage/scanner.h"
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
    qint64 n = kCards;
    for (auto _ : state) {
        w->lblPosizione->clear();
        // A number no other card holds: no question.
        w->txtNumRap->setText(QString::number(++n));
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

// An archive of `cards` reports numbered 1/2025, 2/2025, ...
QString numberedArchive(qint64 cards) {
    const QString path = folder().filePath(QStringLiteral("numerati-%1.rap").arg(cards));
    if (QFile::exists(path)) return path;
    TSchedaRapporto r;
    r.setText(u"Laboratorio", QStringLiteral("Laboratorio analisi"));
    r.setText(u"Cliente", QStringLiteral("Rossi Srl"));
    r.setText(u"Analisi", QStringLiteral("Analisi chimica acque"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block;
    for (qint64 i = 0; i < cards; ++i) {
        r.setText(u"NumRap", QStringLiteral("%1/2025").arg(i + 1));
        block += r.bytes();
        if (block.size() > (8 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return path;
}

// The check alone: the lock, then the number of every card against a free number.
void numberCheck(benchmark::State& state) {
    const qint64 cards = state.range(0);
    const QString path = numberedArchive(cards);
    const FieldDef& numRap = *TSchedaRapporto::layoutDef().find(u"NumRap");
    const QByteArray mine = QByteArrayLiteral("0/2025");
    qint64 seen = 0;
    for (auto _ : state) {
        TArchivioSchede a(path, TSchedaRapporto::Size);
        TArchivioSchede::AppendLock lock(a);
        seen = 0;
        scanField(a, numRap, [&](QByteArrayView bytes, qint64) { seen += bytes == mine ? 1000000 : 1; });
    }
    if (seen != cards) state.SkipWithError("wrong scan");
}
BENCHMARK(numberCheck)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Save of a new card from New, the check included, as the user meets it.
void saveNewChecked(benchmark::State& state) {
    const qint64 cards = state.range(0);
    const QString path = numberedArchive(cards);
    card();
    TfrmRapporti w;
    w.lblFile->setText(path);
    for (auto _ : state) {
        state.PauseTiming();
        QFile(path).resize(cards * TSchedaRapporto::Size);
        w.cmdNuovoClick();
        w.txtLaboratorio->setText(QStringLiteral("Laboratorio analisi"));
        w.txtCliente->setText(QStringLiteral("Rossi Srl"));
        w.txtAnalisi->setText(QStringLiteral("Chimica"));
        w.txtCampione->setText(QStringLiteral("Acqua"));
        state.ResumeTiming();
        w.cmdSalvaClick();
    }
    if (w.lblPosizione->text() != QString::number(cards + 1)) state.SkipWithError("not stored");
    QFile(path).resize(cards * TSchedaRapporto::Size);
}
BENCHMARK(saveNewChecked)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    shutDown();
    return 0;
}
