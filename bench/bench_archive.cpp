// Archive scans and text conversions on archives of tens of thousands of cards.
//   cmake -DCAMPIONIX_BENCH=ON … && ./bench/bench_archive
#include "storage/archivio.h"
#include "storage/records.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace campionix;

namespace {

// A model archive of `cards` records, written once per size.
QString modelArchive(QTemporaryDir& dir, int cards) {
    // The file name carries the card count (m10000.pro, m50000.pro), so each size gets its own
    // archive and a later request for the same size reuses it.
    const QString path = dir.filePath(QStringLiteral("m%1.pro").arg(cards));
    if (QFile::exists(path)) return path;
    QByteArray all;
    // The product is taken in qsizetype so that 50,000 cards times the card size is not computed
    // in int.
    all.reserve(qsizetype(cards) * TSchedaModello::Size);
    // One card is reused: each pass overwrites both fields and appends a copy of its bytes.
    TSchedaModello m;
    for (int i = 0; i < cards; ++i) {
        m.setText(QStringLiteral("Analisi"), QStringLiteral("Analisi acque potabili n. %1").arg(i));
        m.setText(QStringLiteral("Campione"), QStringLiteral("Acqua di rete"));
        all += m.bytes();
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(all);
    return path;
}

// Created on first call and removed at program exit; both scans share it, so each size is written
// only once per run.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void scanInBlocks(benchmark::State& state) {
    const QString path = modelArchive(folder(), static_cast<int>(state.range(0)));
    // Index 0 of kModelloFields is the field scanRecordByRecord reads through text(); here its
    // offset and capacity pick it out of the raw block.
    const FieldDef& analisi = kModelloFields[0];
    for (auto _ : state) {
        // The archive is opened inside the timed loop, so opening counts in every pass.
        TArchivioSchede a(path, TSchedaModello::Size);
        QByteArray block;
        qint64 names = 0;
        // Each call returns how many cards it put into block, at most 256; zero ends the scan.
        while (const qint64 n = a.readBlock(block, 256))
            for (qint64 i = 0; i < n; ++i)
                names += readShortText(block.constData() + i * TSchedaModello::Size + analisi.offset,
                                       analisi.capacity)
                             .size();
        benchmark::DoNotOptimize(names);
    }
    // Counting cards per pass makes the reported rate cards per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(scanInBlocks)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void scanRecordByRecord(benchmark::State& state) {
    const QString path = modelArchive(folder(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TArchivioSchede a(path, TSchedaModello::Size);
        TSchedaModello m;
        qint64 names = 0;
        while (!a.atEnd()) {
            a.readNext(m);
            names += m.text(kModelloFields[0]).size();
        }
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(scanRecordByRecord)->Arg(10000)->Unit(benchmark::kMillisecond);

void storeWholeModel(benchmark::State& state) {
    TSchedaModello m;
    const QString text = QStringLiteral("  Determinazione dei nitrati è € ");
    for (auto _ : state) {
        for (const FieldDef& f : kModelloFields)
            m.setText(f, text);
        benchmark::DoNotOptimize(m.data());
    }
}
BENCHMARK(storeWholeModel);

} // namespace

BENCHMARK_MAIN();
