// Backup and restore of a large program folder: 100,000 clients (337 MB), ten
// years of 5,000 reports (675 MB) and 200 MB of attachments.
//   cmake -DCAMPIONIX_BENCH=ON … && ./bench/bench_backup [scale]
// `scale` (default 1) shrinks or grows every part of the folder alike.
#include "core/backup.h"
#include "core/programfolder.h"
#include "storage/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace campionix;

namespace {

// Processor seconds of this process so far (user and system): on a busy machine the
// wall-clock figure depends on the other work, this one does not.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed separately for user and system time, then the
    // microseconds are scaled to seconds.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes; it is the peak so
    // far, so a later call never reports less.
    return u.ru_maxrss / 1024;
}

// Cards filled like real ones: a few hundred characters of text, the rest blank.
void writeArchive(const QString& path, int cards, int size, int seed) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block;
    for (int i = 0; i < cards; ++i) {
        // Each card starts as size zero bytes, so whatever the text does not cover stays blank.
        QByteArray card(size, '\0');
        // The number seed * 1000000 + i makes each card differ from the others in its file and
        // from the cards of files made with another seed.
        const QByteArray text =
            QByteArray("ROSSI MARIO ") + QByteArray::number(seed * 1000000 + i) + " VIA GARIBALDI " +
            QByteArray::number(i % 300) + " 42121 REGGIO EMILIA RE 0522 " + QByteArray::number(100000 + i) +
            " mario.rossi@esempio.it RSSMRA80A01H223X Analisi acque potabili pH 7,4 nitrati 18 mg/l";
        // The text is copied at offsets 0, 250 and 500, but only where it fits before the end of
        // the card; a card shorter than the text stays all zeros.
        for (int at = 0; at + text.size() < size && at < 700; at += 250)
            card.replace(at, text.size(), text);
        block += card;
        // Writing whenever the buffer passes 4 MB keeps memory bounded; the final write sends the
        // remainder, which may be empty.
        if (block.size() > (4 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

void writeNoise(const QString& path, qint64 size) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += block.size()) {
        // block.size() / 4 words fill the whole buffer with fresh random data on every pass.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        // The last write is trimmed to what is left: for 2 << 20 bytes two full blocks are
        // written, for 1.5 MB the second write is half a block.
        f.write(block.constData(), std::min<qint64>(block.size(), size - done));
    }
}

qint64 folderSize(const QString& folder) {
    qint64 total = 0;
    // Only the files backedUpFiles names are counted, as paths relative to the folder.
    for (const QString& f : ProgramFolder::backedUpFiles(folder))
        total += QFileInfo(QDir(folder).filePath(f)).size();
    return total;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // With scale 0.5 the folder gets 50,000 clients, 2,500 reports a year and 50 attachments; the
    // 200 model cards do not scale.
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    // Source folder, backup destination and restore target, each removed when main returns.
    QTemporaryDir program, copies, target;
    QElapsedTimer t;
    t.start();
    writeArchive(program.filePath(QStringLiteral("Clienti.pro")), int(100000 * scale), TSchedaCliente::Size,
                 1);
    writeArchive(program.filePath(QStringLiteral("Parametri_Chimici.pro")), 200, TSchedaModello::Size, 2);
    for (int year = 2015; year < 2025; ++year)
        writeArchive(program.filePath(QStringLiteral("%1.rap").arg(year)), int(5000 * scale),
                     TSchedaRapporto::Size, year);
    QDir(program.path()).mkpath(QStringLiteral("Documenti_Allegati"));
    // 200 MB of attachments: scans as PDF and photos, neither compressible.
    const int attachments = std::max(1, int(100 * scale));
    for (int i = 0; i < attachments; ++i)
        writeNoise(program.filePath(QStringLiteral("Documenti_Allegati/documento %1.%2")
                                        .arg(i)
                                        .arg(i % 2 ? QStringLiteral("pdf") : QStringLiteral("jpg"))),
                   2 << 20);
    const qint64 bytes = folderSize(program.path());
    std::printf("folder: %.0f MB, %d files, written in %.1f s; peak memory %ld MB\n", double(bytes) / 1e6,
                int(ProgramFolder::backedUpFiles(program.path()).size()), double(t.elapsed()) / 1000,
                peakMegabytes());

    const QString zip = copies.filePath(QStringLiteral("copia.zip"));
    t.restart();
    // Processor time is taken as a difference from this snapshot; here it covers only
    // Backup::create.
    double cpu = cpuSeconds();
    const Backup::Result made = Backup::create(program.path(), zip);
    const double createSeconds = double(t.elapsed()) / 1000;
    std::printf("backup (write, sync, read back, check): %.1f s (processor %.1f s), %s, zip %.0f MB; peak "
                "memory %ld MB\n",
                createSeconds, cpuSeconds() - cpu, made.ok() ? "ok" : qPrintable(made.error),
                double(made.bytes) / 1e6, peakMegabytes());

    // A restore over a folder holding data: check, automatic copy, replacement.
    QDir().mkpath(target.path());
    // The target gets a copy of every backed-up file, so the restore replaces existing data rather
    // than filling an empty folder.
    for (const QString& f : ProgramFolder::backedUpFiles(program.path())) {
        QDir().mkpath(QFileInfo(target.filePath(f)).absolutePath());
        QFile::copy(program.filePath(f), target.filePath(f));
    }
    t.restart();
    // This one snapshot spans the check, the automatic copy and the restore, so the printed
    // processor time is their sum.
    cpu = cpuSeconds();
    const Backup::Check check = Backup::verify(zip, target.path());
    const double checkSeconds = double(t.elapsed()) / 1000;
    t.restart();
    const Backup::Result safety = Backup::create(target.path(), copies.filePath(QStringLiteral("prima.zip")));
    const double safetySeconds = double(t.elapsed()) / 1000;
    t.restart();
    const Backup::Result back = Backup::restore(zip, target.path());
    const double restoreSeconds = double(t.elapsed()) / 1000;
    std::printf("restore: check %.1f s (%s) + automatic copy %.1f s (%s) + replacement %.1f s (%s) = %.1f s "
                "(processor %.1f s); peak memory %ld MB\n",
                checkSeconds, check.ok() ? "ok" : "refused", safetySeconds, safety.ok() ? "ok" : "failed",
                restoreSeconds, back.ok() ? "ok" : qPrintable(back.error),
                checkSeconds + safetySeconds + restoreSeconds, cpuSeconds() - cpu, peakMegabytes());
    // The exit status is 0 only when the backup, the check, the automatic copy and the restore all
    // succeeded.
    return made.ok() && check.ok() && safety.ok() && back.ok() ? 0 : 1;
}
