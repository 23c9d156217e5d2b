// Saving one report into a yearly archive of 100,000 reports, as the report card does
// (open, append or overwrite, synced write, close): median and worst of 200 saves each.
//   cmake -DCAMPIONIX_BENCH=ON … && ./bench/bench_cardsave [folder on the disk to measure]
#include "storage/archivio.h"
#include "storage/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace campionix;

namespace {

constexpr int kCards = 100000;
constexpr int kSaves = 200;

// Taken by value so the sort leaves the caller's vector alone; the median is element size / 2, the
// 101st of 200, and the worst is the last.
void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-36s median %7.2f ms   worst %7.2f ms   (%zu saves)\n", what, ms[ms.size() / 2], ms.back(),
                ms.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    // With a folder given, the archive goes on that disk; QTemporaryDir replaces the XXXXXX and
    // removes the folder on exit.
    QTemporaryDir dir(argc > 1
                          ? QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("cardsave-XXXXXX"))
                          : QDir::tempPath() + QStringLiteral("/cardsave-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("2025.rap"));
    {
        // The archive written whole (no sparse file), 64 MB at a time, and synced once.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        TSchedaRapporto r;
        r.setText(u"Laboratorio", QStringLiteral("Laboratorio Alfa"));
        r.setText(u"Cliente", QStringLiteral("Rossi & Figli S.r.l."));
        r.setText(u"Analisi", QStringLiteral("Analisi chimica acque potabili"));
        QByteArray chunk;
        for (int i = 0; i < kCards; ++i) {
            chunk += r.bytes();
            // The index test makes the last, partial chunk be written too, so the file ends up
            // exactly kCards cards long.
            if (chunk.size() > (64 << 20) || i == kCards - 1) {
                if (f.write(chunk) != chunk.size()) return 1;
                chunk.clear();
            }
        }
        // The flush moves QFile's buffer to the descriptor; without it fdatasync could leave the
        // tail of the file unsynced.
        f.flush();
        ::fdatasync(f.handle());
    }
    std::printf("archive: %d reports, %.0f MB, in %s\n", kCards,
                double(qint64(kCards) * TSchedaRapporto::Size) / (1 << 20), qPrintable(dir.path()));

    TSchedaRapporto card;
    card.setText(u"Cliente", QStringLiteral("Bianchi Anna"));
    using Clock = std::chrono::steady_clock;
    // Each timing covers the whole save: constructing the archive, positioning, writing and
    // closing.
    auto save = [&](bool append, qint64 index) {
        const auto t0 = Clock::now();
        TArchivioSchede a(path, TSchedaRapporto::Size);
        if (append)
            a.seekEnd();
        else
            a.seek(index);
        a.writeNext(card);
        a.close();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    std::vector<double> appends, changes;
    for (int i = 0; i < kSaves; ++i) {
        // NumRap continues after the existing cards, so each appended card differs from the
        // others.
        card.setText(u"NumRap", QString::number(kCards + i + 1));
        appends.push_back(save(true, 0));
    }
    for (int i = 0; i < kSaves; ++i) {
        card.setText(u"NumRap", QString::number(i * 499 + 1));
        // Card indices 0, 499, ..., 99,301 spread the overwrites across the whole file while
        // staying inside its 100,000 cards.
        changes.push_back(save(false, qint64(i) * 499));
    }
    report("new report (append, synced)", appends);
    report("changed report (overwrite, synced)", changes);
    return 0;
}
