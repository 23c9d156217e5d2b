// An instrument's file of 10,000 rows brought into the report card: read (decoded, its dialect
// found, split into rows), its columns found, every row matched against the card's 30 lines, and
// the import window built, shown and painted with its preview; each step timed alone and all of it
// together (the goal: under 200 ms), with the memory it takes (the goal: under 50 MB).
//   cmake -DCAMPIONIX_BENCH=ON … && QT_QPA_PLATFORM=offscreen ./bench/bench_resultimport [rows]
#include "core/delimitedfile.h"
#include "core/resultimport.h"
#include "reports/frmimportarisultati.h"
#include "reports/frmrapporti.h"
#include "reports/resultpaste.h"
#include "ui/appcontext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace campionix;

namespace {

constexpr int kAnalytes = 40;
constexpr int kRuns = 11;

QString analyte(int i) {
    static const char* const names[] = {
        "Alluminio", "Antimonio", "Arsenico", "Bario",   "Berillio", "Boro",      "Cadmio",   "Calcio",
        "Cobalto",   "Cromo",     "Ferro",    "Litio",   "Magnesio", "Manganese", "Mercurio", "Molibdeno",
        "Nichel",    "Piombo",    "Potassio", "Rame",    "Selenio",  "Sodio",     "Stagno",   "Stronzio",
        "Tallio",    "Titanio",   "Uranio",   "Vanadio", "Zinco",    "Argento"};
    return i < 30 ? QString::fromLatin1(names[i]) : QStringLiteral("Elemento %1").arg(i);
}

// An ICP's export: a header, then each sample's analytes; decimal comma, semicolons, some quoted fields.
QByteArray instrumentFile(int rows) {
    QByteArray out = "Sample ID;Analyte;Conc.;Unit;Dilution;Acquired\r\n";
    for (int r = 0; r < rows; ++r) {
        const int sample = r / kAnalytes + 1;
        const int a = r % kAnalytes;
        out += QStringLiteral("%1/2026;%2;%3,%4;\xB5g/l;%5;\"12/03/2026 10:%6\"\r\n")
                   .arg(sample)
                   .arg(a % 3 == 0 ? analyte(a).toUpper() : analyte(a))
                   .arg((r * 37) % 500)
                   .arg(r % 100, 2, 10, QChar(u'0'))
                   .arg(1 + r % 5)
                   .arg(r % 60, 2, 10, QChar(u'0'))
                   .toUtf8();
    }
    return out;
}

long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir folder;
    app().setProgramFolder(folder.path());

    TfrmRapporti card;
    card.txtNumRap->setText(QStringLiteral("125/2026"));
    card.txtCampione->setText(QStringLiteral("Acqua di falda"));
    for (int line = 1; line <= 30; ++line) {
        card.txtParametro(line)->setText(analyte(line - 1));
        card.txtUM(line)->setText(QStringLiteral("µg/l"));
        card.txtLimite(line)->setText(QStringLiteral("200"));
    }
    const QByteArray bytes = instrumentFile(rows);
    std::printf("file: %d rows, %.0f KB\n", rows, bytes.size() / 1024.0);

    // Memory first, while nothing of the import was ever allocated: the window open on the file read.
    const long rssBefore = statusKb("VmRSS:");
    const long peakBefore = statusKb("VmHWM:");
    long rssHolding = 0;
    {
        TfrmImportaRisultati w(&card, QStringLiteral("ICP.csv"), Delimited::read(bytes));
        w.show();
        QApplication::processEvents();
        rssHolding = statusKb("VmRSS:");
    }
    const long peakAfter = statusKb("VmHWM:");

    // Each step alone, median of the runs.
    std::vector<double> reading, columns, matching, bySample, window, whole;
    const ResultImport::Card lines = cardOf(&card);
    for (int run = 0; run < kRuns; ++run) {
        Delimited::Table table;
        reading.push_back(timed([&] { table = Delimited::read(bytes); }));
        int first = 0, header = -1;
        ResultImport::Columns chosen;
        columns.push_back(timed([&] {
            first = ResultImport::firstRow(table);
            header = ResultImport::isHeader(table, first) ? first : -1;
            chosen = ResultImport::guessColumns(table, header, first + 1);
        }));
        std::vector<ResultImport::Placement> placed;
        matching.push_back(timed([&] {
            ResultImport::Columns noSample = chosen;
            noSample.sample = -1;
            placed = ResultImport::placeRows(table, first + 1, noSample, lines);
        }));
        bySample.push_back(timed([&] { placed = ResultImport::placeRows(table, first + 1, chosen, lines); }));
        if (run == 0)
            std::printf(
                "columns: parameter %d, result %d, unit %d, sample %d; this card's sample: %d placed\n",
                chosen.parameter + 1, chosen.result + 1, chosen.unit + 1, chosen.sample + 1,
                ResultImport::placedCount(placed));
        window.push_back(timed([&] {
            TfrmImportaRisultati w(&card, QStringLiteral("ICP.csv"), std::move(table));
            w.show();
            QApplication::processEvents();
        }));
    }

    // All of it, as the user meets it: the bytes read into rows, matched, the window painted.
    for (int run = 0; run < kRuns; ++run)
        whole.push_back(timed([&] {
            TfrmImportaRisultati w(&card, QStringLiteral("ICP.csv"), Delimited::read(bytes));
            w.show();
            QApplication::processEvents();
        }));

    std::printf("read (decode, dialect, rows): %7.1f ms\n", median(reading));
    std::printf("columns found:                %7.1f ms\n", median(columns));
    std::printf("matched, every row:           %7.1f ms\n", median(matching));
    std::printf("matched, this card's sample:  %7.1f ms\n", median(bySample));
    std::printf("window built, shown, painted: %7.1f ms (rows already read)\n", median(window));
    std::printf("whole import to the preview:  %7.1f ms (goal < 200 ms)\n", median(whole));
    std::printf(
        "memory while the window is open: +%.1f MB over the card alone; peak +%.1f MB (goal < 50 MB)\n",
        (rssHolding - rssBefore) / 1024.0, std::max(0L, peakAfter - peakBefore) / 1024.0);
    return 0;
}
