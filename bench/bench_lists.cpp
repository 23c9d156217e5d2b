// Lists and searches on large archives: 100,000 clients (337 MB) and 100,000
// reports (1.35 GB), generated here. Prints, for each case, the time of `cat`
// on the same file, the scan, and the time until the sorted list is on screen.
//   cmake -DCAMPIONIX_BENCH=ON … && QT_QPA_PLATFORM=offscreen ./bench/bench_lists [folder]
#include "clients/clientlists.h"
#include "core/archiveindex.h"
#include "core/listlines.h"
#include "core/programfolder.h"
#include "reports/frmrapporti.h"
#include "reports/reportlists.h"
#include "storage/cardindex.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "ui/appcontext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace campionix;

namespace {

// The number of records written to each archive, both clients and reports.
constexpr int kCards = 100000;

const char16_t* const kSurnames[] = {u"Rossi",   u"Bianchi", u"Verdi", u"Esposito", u"Romano", u"Colombo",
                                     u"Ricci",   u"Marino",  u"Greco", u"Bruno",    u"Gallo",  u"Conti",
                                     u"De Luca", u"Mancini", u"Costa", u"Giordano", u"Rizzo",  u"Lombardi"};
const char16_t* const kNames[] = {u"Mario", u"Anna", u"Luca",  u"Giulia",
                                  u"Marco", u"Sara", u"Paolo", u"Elena"};
const char16_t* const kZones[] = {u"Nord", u"Sud", u"Centro", u"Nord-est", u"Isole"};
const char16_t* const kProducts[] = {u"Analisi vini e mosti", u"Acque potabili",        u"Olio extravergine",
                                     u"Terreni agricoli",     u"Fanghi di depurazione", u"Latte e derivati"};

// The same linear congruential step as elsewhere. The template takes the array's length as N, so
// the index always stays in range. Each pick advances the seed, so the order of the picks decides
// the content.
template <size_t N> QString pick(const char16_t* const (&items)[N], unsigned& seed) {
    seed = seed * 1103515245u + 12345u;
    return QString::fromUtf16(items[(seed >> 8) % N]);
}

// Repeats base plus a space just enough times, then cuts to capacity. For example, "ab" with a
// capacity of 5 gives "ab " twice, "ab ab ", and then "ab ab".
QString filled(const QString& base, int capacity) {
    return (base + u' ').repeated(capacity / (base.size() + 1) + 1).left(capacity);
}

void writeClients(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    // A fixed seed, so the client archive is the same on every run.
    unsigned seed = 7;
    TSchedaCliente c;
    QByteArray block;
    for (int i = 0; i < kCards; ++i) {
        // The name ends with the index, so every client name is distinct even though surname and
        // first name repeat.
        c.setText(u"Cliente", pick(kSurnames, seed) + u' ' + pick(kNames, seed) + u' ' + QString::number(i));
        c.setText(u"Recapito", QStringLiteral("06 %1").arg(1000000 + i));
        c.setText(u"ComuneRes", QStringLiteral("Comune di prova"));
        c.setText(u"Occupazione", QStringLiteral("Imprenditore agricolo"));
        c.setText(u"Prodotti", pick(kProducts, seed));
        c.setText(u"Zona", pick(kZones, seed));
        // These long text fields are filled to 250 and 200 characters.
        c.setText(u"Estremi", filled(QStringLiteral("Estremi del documento"), 250));
        c.setText(u"Questioni", filled(QStringLiteral("Questioni in sospeso con il cliente"), 250));
        c.setText(u"Note", filled(QStringLiteral("Note varie sul cliente"), 200));
        // A client is marked to be recontacted (kSi) when the index is a multiple of three, that
        // is, one client in three.
        c.setText(u"Ricontatta", i % 3 ? kNo : kSi);
        block += c.bytes();
        // Writes once the buffer passes 8 MiB, so memory stays bounded during generation.
        if (block.size() > (8 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

void writeReports(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    unsigned seed = 11;
    TSchedaRapporto r;
    // Every field of the layout is first filled with repeated "dato", up to 40 characters or the
    // field's capacity if smaller. The same record is reused, so fields not set in the loop keep
    // this filler in every report.
    for (const FieldDef& fd : kRapportoFields)
        r.setText(fd, filled(QStringLiteral("dato"), std::min(fd.capacity, 40)));
    QByteArray block;
    for (int i = 0; i < kCards; ++i) {
        r.setText(u"Cliente", pick(kSurnames, seed) + u' ' + pick(kNames, seed));
        r.setText(u"NumRap", QStringLiteral("%1/2025").arg(i + 1));
        // The day cycles from 1 to 28 and the month from 1 to 12, each zero-padded to two digits.
        // Day 28 fits every month.
        r.setText(u"Data", QStringLiteral("%1/%2/2025")
                               .arg(i % 28 + 1, 2, 10, QChar(u'0'))
                               .arg(i % 12 + 1, 2, 10, QChar(u'0')));
        r.setText(u"Analisi", pick(kProducts, seed));
        r.setText(u"Campione", QStringLiteral("Campione %1").arg(i));
        // Every fifth report, where i is a multiple of 5, is not delivered.
        r.setText(u"Consegnato", i % 5 ? kSi : kNo);
        block += r.bytes();
        if (block.size() > (8 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

// Runs `cat` twice and times only the second, so the figure is for a warm page cache. It returns
// -1 if either run fails; report() then prints the ratio as 0.
double catMs(const QString& path) {
    const QByteArray cmd = "cat '" + QFile::encodeName(path) + "' > /dev/null";
    if (std::system(cmd.constData()) != 0) return -1; // warm the page cache
    QElapsedTimer t;
    t.start();
    if (std::system(cmd.constData()) != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

// The list as the list windows make it: the lines of the passing cards (read through the
// archive's index) kept as the code page's bytes, then put in order.
double scanMs(const QString& path, int size, const std::vector<std::pair<const FieldDef*, QString>>& filters,
              LineBuilder line, qsizetype* listed) {
    QElapsedTimer t;
    t.start();
    // Reads the archive through its index, with one search per filter. An empty filter list passes
    // every card.
    ArchiveIndex::IndexScan scan(path, size);
    for (const auto& [field, text] : filters)
        scan.addSearch(*field, text);
    QByteArray bytes;
    std::vector<qsizetype> starts;
    // The first callback appends each passing card's line bytes and records where the line starts.
    // The second empties what was gathered so far. The third reserves space from a card count,
    // capped at 2^22 cards times 512 bytes, which is 2 GiB; 100,000 cards reserve 51.2 MB.
    scan.run(
        [&](const char* r, qint64) {
            starts.push_back(bytes.size());
            bytes += line(r);
        },
        [&] {
            bytes.clear();
            starts.clear();
        },
        [&](qint64 cards) {
            bytes.reserve(static_cast<qsizetype>(std::min<qint64>(cards, qint64(1) << 22) * 512));
        });
    // Puts the gathered lines in order. The count reported is the number of entries in that order.
    std::vector<qint32> order = listOrder(bytes, starts);
    *listed = static_cast<qsizetype>(order.size());
    return double(t.nsecsElapsed()) / 1e6;
}

// From the click on Cerca to the list painted.
double shownMs(SearchWindow& w, const QList<std::pair<QString, QString>>& filters, qsizetype* listed) {
    // Types each filter into the window's line edit, found by its object name.
    for (const auto& [box, text] : filters)
        w.findChild<QLineEdit*>(box)->setText(text);
    QElapsedTimer t;
    t.start();
    // The window's own search runs on the click. repaint() and processEvents() make the list paint
    // before the clock is read.
    w.btnCerca->click();
    w.lstRecords->viewport()->repaint();
    QApplication::processEvents();
    *listed = w.lstRecords->model()->rowCount();
    return double(t.nsecsElapsed()) / 1e6;
}

// The process's peak resident memory since the last resetPeak() (Linux: VmHWM).
long peakMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Each case's peak is its own: what the program holds then, plus what the case adds.
void resetPeak() {
    // On Linux, writing "5" to clear_refs resets the peak resident size that VmHWM reports. If the
    // file cannot be opened, nothing is reset.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The ratio compares the scan and sort with plain reading of the same file. fflush makes each line
// appear at once when the output goes to a pipe.
void report(const char* what, double cat, double scan, double shown, qsizetype listed) {
    std::printf("%-44s cat %7.1f ms   scan+sort %7.1f ms (%.2f x cat)   list shown %7.1f ms   %lld lines   "
                "peak %ld MB\n",
                what, cat, scan, cat > 0 ? scan / cat : 0.0, shown, static_cast<long long>(listed), peakMb());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // With a folder argument, the archives go in a new bench-XXXXXX folder inside it, removed with
    // `dir` at exit.
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                               : QString());
    app().setProgramFolder(dir.path());
    // The client archive sits where the program folder puts it, because the client search window
    // is built with no file of its own.
    const QString clients = app().path(kClientiFile);
    const QString reports = dir.filePath(QStringLiteral("2025.rap"));
    writeClients(clients);
    std::printf("clients: %lld bytes (peak so far %ld MB)\n", static_cast<long long>(QFile(clients).size()),
                peakMb());

    const auto& cl = TSchedaCliente::layoutDef();
    qsizetype listed = 0;
    // Measured once and used as the reference for every client case.
    const double catClients = catMs(clients);
    // The client list with no filter: on a
    // workstation that meets the archive with no index (the index made in the same pass), again on
    // the same workstation, and on another one that reads the index file.
    const QString clientIndex = QDir(dir.path()).filePath(cardIndexName(kClientiFile));
    const char* const steps[] = {"100,000 clients, no filter, index made",
                                 "100,000 clients, no filter, again",
                                 "100,000 clients, no filter, index file read"};
    // Step 0 removes the index file and forgets the index catalog, so the scan has to build the
    // index. Step 1 keeps both. Step 2 keeps the file but forgets the catalog, so the file is
    // read. The same reset is repeated after the scan so the window's search meets the same state.
    for (int step = 0; step < 3; ++step) {
        resetPeak();
        if (step == 0) QFile::remove(clientIndex);
        if (step != 1) CardIndex::Catalog::forgetAll();
        const double scan = scanMs(clients, TSchedaCliente::Size, {}, clientLineBytes, &listed);
        if (step == 0) QFile::remove(clientIndex);
        if (step != 1) CardIndex::Catalog::forgetAll();
        TfrmTrovaClienti w(nullptr);
        w.show();
        const double shown = shownMs(w, {}, &listed);
        report(steps[step], catClients, scan, shown, listed);
    }
    {
        // Three filters at once. The case differs from the stored text ("ross", "NORD", "vin") so
        // that partial, case-varying text is searched.
        resetPeak();
        const double scan = scanMs(clients, TSchedaCliente::Size,
                                   {{cl.find(u"Cliente"), QStringLiteral("ross")},
                                    {cl.find(u"Zona"), QStringLiteral("NORD")},
                                    {cl.find(u"Prodotti"), QStringLiteral("vin")}},
                                   clientLineBytes, &listed);
        TfrmTrovaClienti w(nullptr);
        w.show();
        const double shown = shownMs(w,
                                     {{QStringLiteral("txtCliente"), QStringLiteral("ross")},
                                      {QStringLiteral("txtZona"), QStringLiteral("NORD")},
                                      {QStringLiteral("txtProdotti"), QStringLiteral("vin")}},
                                     &listed);
        report("100,000 clients, three filters", catClients, scan, shown, listed);
    }
    // Removes the client archive before the 1.35 GB report archive is written.
    QFile::remove(clients);

    writeReports(reports);
    std::printf("reports: %lld bytes\n", static_cast<long long>(QFile(reports).size()));
    {
        // Measured before resetPeak(), so the case's peak covers only the scan and the window.
        const double cat = catMs(reports);
        resetPeak();
        const auto& rl = TSchedaRapporto::layoutDef();
        const double scan =
            scanMs(reports, TSchedaRapporto::Size, {{rl.find(u"Cliente"), QStringLiteral("rossi")}},
                   reportLineBytes, &listed);
        // The report search window takes its archive from the card's lblFile.
        TfrmRapporti card;
        card.lblFile->setText(reports);
        TfrmTrovaRapporti w(&card);
        w.show();
        const double shown = shownMs(w, {{QStringLiteral("txtCliente"), QStringLiteral("rossi")}}, &listed);
        report("100,000 reports, one filter", cat, scan, shown, listed);
    }
    return 0;
}
