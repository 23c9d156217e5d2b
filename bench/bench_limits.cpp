// Results against limits: judging one line, the list of reports with results
// out of limit over a 100,000-report year (1.35 GB), and a parameter's trend
// over 10 yearly archives of 5,000 reports (675 MB), generated here. Prints the
// time of `cat` on the same files beside each scan.
//   cmake -DCAMPIONIX_BENCH=ON … && QT_QPA_PLATFORM=offscreen ./bench/bench_limits [folder]
#include "core/limits.h"
#include "core/listlines.h"
#include "core/trend.h"
#include "reports/frmandamento.h"
#include "reports/frmrapporti.h"
#include "reports/reportlists.h"
#include "storage/codepage.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "ui/appcontext.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace campionix;

namespace {

// A result as a laboratory typed it and the limit it is judged against, both as UTF-16 literals
// that are turned into QString before use.
struct Pair {
    const char16_t* result;
    const char16_t* limit;
};
// What laboratories type, conforming and not, understood and not.
const Pair kLines[] = {
    {u"7,4", u"6,5 - 9,5"},  {u"62", u"50"},        {u"< 0,5", u"1"},
    {u"assente", u"0"},      {u"1.200,5", u"1500"}, {u"12", u">= 10"},
    {u"0,03", u"max 0,05"},  {u"n.r.", u"50 mg/l"}, {u"350 µS/cm", u"2500 µS/cm"},
    {u"9", u"da 6,5 a 9,5"}, {u"1.200", u"1000"},   {u"45", u"fino a 50 mg/l"},
};
// The number of lines in each generated report. It sizes the three parallel tables below, where
// field number n reads entry n - 1.
constexpr int kParameters = 12;
const char16_t* const kParameterNames[kParameters] = {
    u"pH",      u"Conducibilità", u"Torbidità", u"Nitrati",   u"Nitriti", u"Ammonio",
    u"Cloruri", u"Solfati",       u"Ferro",     u"Manganese", u"Durezza", u"Coliformi totali"};
// Each parameter's limit, at the same index as its name. The forms vary (ranges, "max", bare
// numbers, units) so the judging code meets more than one way of writing a limit.
const char16_t* const kLimits[kParameters] = {u"6,5 - 9,5", u"2500 µS/cm", u"max 1",   u"50",
                                              u"0,5",       u"0,5",        u"250",     u"250",
                                              u"200",       u"50",         u"15 - 50", u"0"};
// Conforming results; Nitrati varies and is over its limit in about one report in twenty.
const char16_t* const kResults[kParameters] = {u"7,2", u"450", u"0,4", u"",   u"< 0,02", u"0,05",
                                               u"45",  u"60",  u"35",  u"12", u"28",     u"assente"};

// Linear congruential step. It updates the caller's seed in place, so successive calls continue
// one sequence. It returns the state without its low eight bits, which in a power-of-two modulus
// have the shortest periods.
unsigned next(unsigned& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// One report: 12 lines, about one report in twenty with a result over its limit.
QByteArray report(int i, int year, unsigned& seed) {
    // One record is built per report and filled field by field. Every call draws from the same
    // seed, so the whole archive follows from the first seed.
    TSchedaRapporto r;
    r.setText(u"Laboratorio", QStringLiteral("Laboratorio Alfa"));
    // The client number is 0 to 49, so a client such as "Cliente 7" appears in about one report in
    // fifty.
    r.setText(u"Cliente", QStringLiteral("Cliente %1").arg(next(seed) % 50));
    r.setText(u"NumRap", QStringLiteral("%1/%2").arg(i + 1).arg(year));
    // Spreads the report index over the year by day offset. For example, i = 50,000 gives 50,000 *
    // 365 / 100,000 = 182 days after 1 January. With 5,000 reports the offset stays below 19, so a
    // small archive covers only the first weeks of the year.
    const QDate day = QDate(year, 1, 1).addDays(static_cast<qint64>(i) * 365 / 100000 % 365);
    r.setText(u"Data", day.toString(QStringLiteral("dd/MM/yyyy")));
    // The sampling date is two days before the report date.
    r.setText(u"DataPrel", day.addDays(-2).toString(QStringLiteral("dd/MM/yyyy")));
    r.setText(u"Analisi", QStringLiteral("Analisi chimica e microbiologica"));
    r.setText(u"Campione", QStringLiteral("Acqua destinata al consumo umano"));
    // Drawn once per report before the lines. The test is true for roughly one value in twenty,
    // and then the Nitrati line gets a result over its limit.
    const bool out = next(seed) % 20 == 0;
    for (int n = 1; n <= kParameters; ++n) {
        // A two-digit field suffix, so n = 4 becomes "04" and the keys are Parametro04,
        // Risultato04 and so on.
        const QString k = QString::number(n).rightJustified(2, u'0');
        r.setText(QStringLiteral("Parametro") + k, QString::fromUtf16(kParameterNames[n - 1]));
        r.setText(QStringLiteral("Metodo") + k, QStringLiteral("APAT CNR IRSA 2060 Man 29 2003"));
        r.setText(QStringLiteral("UM") + k, QStringLiteral("mg/l"));
        r.setText(QStringLiteral("Limite") + k, QString::fromUtf16(kLimits[n - 1]));
        // Drawn on every line, not only on Nitrati, so the seed advances twelve times per report
        // whatever the outcome. The value 0 to 399 gives "0,0" to "39,9"; for example, 123 gives
        // "12,3". All of these are under the limit of 50, so only "62" goes over.
        const int v = static_cast<int>(next(seed) % 400);
        const QString nitrati = QStringLiteral("%1,%2").arg(v / 10).arg(v % 10);
        r.setText(QStringLiteral("Risultato") + k,
                  n == 4 ? (out ? QStringLiteral("62") : nitrati) : QString::fromUtf16(kResults[n - 1]));
    }
    // The record's bytes, which the caller appends one after another to form the archive.
    return r.bytes();
}

// The seed is the year itself, so each year's archive comes out the same on every run.
void writeYear(const QString& path, int year, int cards) {
    QFile f(path);
    // Without a writable file there is nothing to measure, so the process stops.
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    unsigned seed = static_cast<unsigned>(year);
    QByteArray block;
    for (int i = 0; i < cards; ++i) {
        block += report(i, year, seed);
        // Writes once the buffer passes 8 << 20 bytes (8,388,608), so memory stays bounded however
        // many reports are generated.
        if (block.size() > (8 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    // Writes whatever is left after the last full block; this may be nothing.
    f.write(block);
}

// Runs one shell `cat` over all the files into /dev/null. The timing includes the shell's own
// start.
double catSeconds(const QStringList& files) {
    QString cmd = QStringLiteral("cat");
    for (const QString& f : files)
        cmd += QStringLiteral(" '") + f + u'\'';
    cmd += QStringLiteral(" > /dev/null");
    QElapsedTimer t;
    t.start();
    // A failed `cat` would make the reference time meaningless, so the process stops.
    if (std::system(cmd.toLocal8Bit().constData()) != 0) std::abort();
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// One untimed read, so the timed runs that follow find the files in the page cache.
void warm(const QStringList& files) {
    catSeconds(files);
}

// Returns the shortest of the runs, in seconds. The start value of 1e9 is what comes back if runs
// is 0.
double best(int runs, const std::function<void()>& f) {
    double out = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        out = std::min(out, static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTemporaryDir temp;
    // An optional folder argument keeps the generated archives. Otherwise they go in a temporary
    // folder that is removed when `temp` is destroyed.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    // Points the application's program folder at the bench folder before any window is built.
    app().setProgramFolder(folder);

    // ---- Judging one line ----
    {
        // The same lines as stored bytes. Each pair is converted to code page 1252 from the
        // QStrings just added, so both loops judge identical content.
        std::vector<std::pair<QByteArray, QByteArray>> bytes;
        std::vector<std::pair<QString, QString>> texts;
        for (const Pair& p : kLines) {
            texts.emplace_back(QString::fromUtf16(p.result), QString::fromUtf16(p.limit));
            bytes.emplace_back(toCp1252(texts.back().first), toCp1252(texts.back().second));
        }
        // The one result with a unit is in µS/cm; the others have nothing after the number.
        const QString unit = QStringLiteral("µS/cm");
        const QByteArray unitBytes = toCp1252(unit);
        // 200,000 rounds of 12 lines means 2.4 million judgments per timed loop.
        constexpr int kRounds = 200000;
        // Collects counts and sentence lengths and is printed at the end, so every loop's results
        // are used.
        int out = 0;
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < kRounds; ++r)
            for (const auto& [result, limit] : texts)
                out += Limits::judge(QStringView(result), QStringView(limit), unit).verdict ==
                       Limits::Verdict::OutOfLimit;
        // Nanoseconds per judgment: the elapsed time divided by rounds times lines.
        const double typed = static_cast<double>(t.nsecsElapsed()) / (kRounds * double(texts.size()));
        t.restart();
        for (int r = 0; r < kRounds; ++r)
            for (const auto& [result, limit] : bytes)
                out += Limits::judge(QByteArrayView(result), QByteArrayView(limit), unitBytes).verdict ==
                       Limits::Verdict::OutOfLimit;
        const double stored = static_cast<double>(t.nsecsElapsed()) / (kRounds * double(bytes.size()));
        t.restart();
        // Building the sentence runs a tenth as many rounds. The division below uses the same
        // reduced count.
        for (int r = 0; r < kRounds / 10; ++r)
            for (const auto& [result, limit] : texts)
                out += Limits::outOfLimitSentence(result, limit, unit).size();
        const double sentence = static_cast<double>(t.nsecsElapsed()) / (kRounds / 10 * double(texts.size()));
        std::printf("judging one line: %.0f ns as typed, %.0f ns on stored bytes, %.0f ns with the sentence "
                    "(goal < 2000 ns) [%d]\n",
                    typed, stored, sentence, out);
    }

    // ---- The list of reports with results out of limit, 100,000 reports ----
    {
        // A single year of 100,000 reports in one archive.
        const QString year = QDir(folder).filePath(QStringLiteral("2030.rap"));
        // Generates the archive only when it is missing or its size is not exactly 100,000
        // records.
        if (QFileInfo(year).size() != qint64(100000) * TSchedaRapporto::Size) writeYear(year, 2030, 100000);
        warm({year});
        const double cat = best(3, [&] { catSeconds({year}); });
        // The list window is built on this report card, whose lblFile names the archive to read.
        TfrmRapporti card;
        card.lblFile->setText(year);
        int lines = 0;
        const double scan = best(3, [&] {
            // The bare scan: it keeps only records with at least one out-of-limit line and counts
            // them. `lines` is reset on each run, so it holds one run's count.
            RecordScan s(year, TSchedaRapporto::Size);
            s.require([](const char* r) { return outOfLimitLines(r).count > 0; });
            lines = 0;
            s.run([&](const char*, qint64) { ++lines; });
        });
        int shown = 0;
        const double window = best(3, [&] {
            // A window is constructed on each run, so its construction, including the sorted list,
            // is what gets timed.
            TfrmFuoriLimite w(&card);
            shown = static_cast<int>(w.lines().size());
        });
        std::printf("out-of-limit list, 100,000 reports (%.2f GB): cat %.3f s, scan %.3f s, window with the "
                    "sorted list %.3f s (goal < 2 s), %d reports listed\n",
                    QFileInfo(year).size() / 1e9, cat, scan, window, shown);
        // Removes the 1.35 GB archive before the next case writes its own files.
        QFile::remove(year);
    }

    // ---- A trend over 10 years x 5,000 reports ----
    {
        QStringList files;
        qint64 size = 0;
        // Ten archives, for 2020 to 2029, each of 5,000 reports. Each one is regenerated only if
        // its size is not exactly 5,000 records.
        for (int y = 2020; y < 2030; ++y) {
            const QString path = QDir(folder).filePath(QStringLiteral("%1.rap").arg(y));
            if (QFileInfo(path).size() != qint64(5000) * TSchedaRapporto::Size) writeYear(path, y, 5000);
            files << path;
            size += QFileInfo(path).size();
        }
        warm(files);
        const double cat = best(3, [&] { catSeconds(files); });
        size_t points = 0;
        const double scan =
            best(3, [&] { points = scanTrend(folder, u"Cliente 7", u"Nitrati").points.size(); });
        // The card names the latest archive and carries the client, and parameter 4 set to
        // Nitrati, for the trend window to start from.
        TfrmRapporti card;
        card.lblFile->setText(files.back());
        card.txtCliente->setText(QStringLiteral("Cliente 7"));
        card.txtParametro(4)->setText(QStringLiteral("Nitrati"));
        QElapsedTimer open;
        open.start();
        // Only the window's construction is timed here, reported as opening.
        TfrmAndamento w(&card);
        const double opening = static_cast<double>(open.nsecsElapsed()) / 1e9;
        // The window is sized and shown so that the chart has an area to draw into.
        w.resize(1240, 700);
        w.show();
        w.cboParametro->setEditText(QStringLiteral("Nitrati"));
        const double shown = best(3, [&] {
            // grab() makes the chart paint, so each timed run covers the whole path from the click
            // to the drawn chart.
            w.btnMostraClick();
            w.chtAndamento->grab(); // the chart drawn
        });
        std::printf(
            "trend, 10 archives x 5,000 reports (%.0f MB): cat %.3f s, scan %.3f s, Mostra to the chart "
            "drawn %.3f s (goals < 1 s and <= 2x cat), %zu points; opening the window (parameter list) "
            "%.3f s\n",
            size / 1e6, cat, scan, shown, points, opening);
        // Removes the ten generated archives.
        for (const QString& f : files)
            QFile::remove(f);
    }
    return 0;
}
