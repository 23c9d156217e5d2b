// The report as a document: one archival PDF (page with a 1000 x 500 logo and 30 lines, register
// line included) and the whole year of 1,000 reports through the report card's own command, with
// the longest gap between two repaints of the progress window and the memory used along the run;
// then the same signed with a certificate of a throwaway NSS database (certutil must be installed).
//   cmake -DCAMPIONIX_BENCH=ON … && QT_QPA_PLATFORM=offscreen ./bench/bench_reportpdf [reports]
#include "output/pdfsignature.h"
#include "reports/frmrapporti.h"
#include "reports/reportpdf.h"
#include "storage/records.h"
#include "ui/appcontext.h"
#include "ui/logofile.h"
#include "ui/messages.h"
#include "ui/progress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace campionix;

namespace {

// Report k has 30 result lines. Each result is the line number, a comma and k % 10, so the results
// differ from report to report.
TSchedaRapporto card(int k) {
    TSchedaRapporto r;
    r.setText(u"Laboratorio", QStringLiteral("Laboratorio Analisi Alfa"));
    r.setText(u"IndirizzoLab", QStringLiteral("Via dei Mille 4"));
    r.setText(u"CittaLab", QStringLiteral("00100 Roma (RM)"));
    r.setText(u"Cliente", QStringLiteral("Cliente numero %1 S.r.l.").arg(k));
    r.setText(u"NumRap", QStringLiteral("%1/2026").arg(k));
    r.setText(u"Data", QStringLiteral("03/02/2026"));
    r.setText(u"Analisi", QStringLiteral("ANALISI CHIMICA DELLE ACQUE"));
    r.setText(u"Campione", QStringLiteral("Acqua prelevata dal pozzo nord, bottiglia sterile da un litro"));
    r.setText(u"Osservazioni", QStringLiteral("Nessuna anomalia riscontrata durante le prove."));
    for (int n = 1; n <= 30; ++n) {
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
        r.setText(QStringLiteral("Parametro") + nn, QStringLiteral("Parametro chimico numero %1").arg(n));
        r.setText(QStringLiteral("Metodo") + nn,
                  QStringLiteral("APAT CNR IRSA %1 Man 29 2003").arg(2000 + n));
        r.setText(QStringLiteral("UM") + nn, QStringLiteral("mg/l"));
        r.setText(QStringLiteral("Risultato") + nn, QStringLiteral("%1,%2").arg(n).arg(k % 10));
        r.setText(QStringLiteral("Limite") + nn, QStringLiteral("< 50"));
    }
    return r;
}

// A photograph-like logo: smooth colours with some grain, as a scanned logo has.
QImage logo() {
    // Red is a ramp across the width plus a grain of (x * y) % 7. The & 255 wraps the few sums
    // over 255; for example, 254 + 6 gives 4. Green is a ramp down the height, and blue repeats
    // every 97 pixels up to 192.
    QImage img(1000, 500, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(
                x, y, qRgb((x * 255 / 1000 + (x * y) % 7) & 255, (y * 255 / 500) & 255, ((x + y) % 97) * 2));
    return img;
}

// The current resident size in kB from /proc/self/status. It returns 0 when the file or the line
// is missing.
long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

// A throwaway NSS database with one self-signed certificate "Banco di prova"; false when certutil fails.
bool makeCertificate(const QString& folder) {
    // A seed file of 64 bytes plus the current time, given to certutil as its source of
    // randomness.
    QFile noise(folder + QStringLiteral("/noise"));
    noise.open(QIODevice::WriteOnly);
    noise.write(QByteArray(64, 'n') + QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    noise.close();
    // The "sql:" prefix selects NSS's SQLite database format in the given folder.
    const QString db = QStringLiteral("sql:") + folder;
    QProcess p;
    // Creates the database with an empty password. If that fails, the certificate step is not
    // tried.
    p.start(QStringLiteral("certutil"),
            {QStringLiteral("-N"), QStringLiteral("-d"), db, QStringLiteral("--empty-password")});
    p.waitForFinished();
    if (p.exitCode() != 0) return false;
    // Creates and self-signs a 2048-bit RSA certificate in the database just made. Its nickname,
    // "Banco di prova", is the one saveChoice names for the signed run.
    p.start(QStringLiteral("certutil"), {QStringLiteral("-S"), QStringLiteral("-x"),
                                         QStringLiteral("-d"), db,
                                         QStringLiteral("-z"), noise.fileName(),
                                         QStringLiteral("-n"), QStringLiteral("Banco di prova"),
                                         QStringLiteral("-s"), QStringLiteral("CN=Banco di prova"),
                                         QStringLiteral("-t"), QStringLiteral("CTu,Cu,Cu"),
                                         QStringLiteral("-k"), QStringLiteral("rsa"),
                                         QStringLiteral("-g"), QStringLiteral("2048"),
                                         QStringLiteral("-v"), QStringLiteral("24"),
                                         QStringLiteral("-w"), QStringLiteral("-1")});
    p.waitForFinished();
    return p.exitCode() == 0;
}

// Runs twice from main(), once per year. Each year has its own archive, register and PDF folder,
// so the unsigned and signed runs do not mix.
void measure(const QTemporaryDir& dir, const QString& logoFile, int reports, const QString& year, bool sign) {
    const char* what = sign ? "signed " : "";

    // One PDF, register line included: the median of 40.
    {
        // The register path joins "1" and the year, for example "Rapporti_PDF/12026". This keeps
        // it apart from the "Rapporti_PDF/2026" folder counted later.
        ReportRegister reg(dir.filePath(QStringLiteral("Rapporti_PDF/1") + year));
        reg.load();
        ReportPdfMaker maker(readLogo(logoFile));
        PdfSignature::Outcome outcome;
        // The signer comes from the saved choice. In the signed run, a missing signer ends the
        // measurement with a message.
        maker.setSigner(PdfSignature::chosenSigner(QDateTime::currentDateTime(), &outcome));
        if (sign && !maker.signer()) {
            std::printf("no certificate to sign with\n");
            return;
        }
        const TSchedaRapporto r = card(1);
        std::vector<double> ms;
        qint64 size = 0;
        // Forty writes to distinct file names. After sorting, the middle entry, ms[20], is printed
        // as the median.
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer t;
            t.start();
            const QString path = maker.write(r, {.fileName = QStringLiteral("RdP_%1.pdf").arg(i)}, reg,
                                             QDateTime::currentDateTime());
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            size = QFileInfo(path).size();
        }
        std::sort(ms.begin(), ms.end());
        std::printf(
            "one %sPDF (1000x500 logo, 30 lines, register line): median %.1f ms, best %.1f ms, worst %.1f "
            "ms, %lld bytes\n",
            what, ms[ms.size() / 2], ms.front(), ms.back(), static_cast<long long>(size));
    }

    // The year through the report card's command.
    {
        QFile archive(dir.filePath(year + QStringLiteral(".rap")));
        archive.open(QIODevice::WriteOnly);
        // The archive is rewritten on every call, holding reports 1 to `reports`.
        for (int k = 1; k <= reports; ++k)
            archive.write(card(k).bytes());
        archive.close();
        TfrmRapporti window;
        window.lblFile->setText(archive.fileName());
        QString summary;
        // Captures the text of each message shown. The last one is printed as the summary of the
        // run.
        Messages::setHook([&](const ShownMessage& m) {
            summary = m.text;
            return true;
        });
        QElapsedTimer gap;
        double worstGap = 0;
        int slowGaps = 0;
        std::vector<long> rss;
        // Measures the time between successive progress steps. It records resident memory at step
        // 1 and at every hundredth step.
        ProgressSteps::setHook([&](QProgressDialog&, int n) {
            if (gap.isValid()) {
                const double ms = double(gap.nsecsElapsed()) / 1e6;
                worstGap = std::max(worstGap, ms);
                if (ms > 250) ++slowGaps;
            }
            gap.start();
            if (n == 1 || n % 100 == 0) rss.push_back(rssKb());
        });
        // The window's responsiveness: a 10 ms timer fires whenever events are taken.
        QTimer ticker;
        QElapsedTimer sinceTick;
        double worstTick = 0;
        int slowTicks = 0;
        // A timer only fires when the event loop runs, so the longest time between ticks is the
        // longest stretch without taking events.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (sinceTick.isValid()) {
                const double ms = double(sinceTick.nsecsElapsed()) / 1e6;
                worstTick = std::max(worstTick, ms);
                if (ms > 250) ++slowTicks;
            }
            sinceTick.start();
        });
        ticker.start(10);
        QElapsedTimer t;
        t.start();
        // Runs the whole year synchronously. The ticker is stopped as soon as the command returns.
        window.cmdPDFAnnoClick();
        ticker.stop();
        const double seconds = double(t.elapsed()) / 1000.0;
        std::printf("year of %d %sreports: %.1f s (%.1f ms a report), longest gap between repaints %.0f ms, "
                    "%d gaps over 250 ms\n",
                    reports, what, seconds, seconds * 1000.0 / reports, worstGap, slowGaps);
        std::printf("  longest time without taking events %.0f ms, %d times over 250 ms\n", worstTick,
                    slowTicks);
        std::printf("  summary: %s\n",
                    qPrintable(QString(summary).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        std::printf("  resident memory (kB) at report 1, 100, 200, ...:");
        for (long kb : rss)
            std::printf(" %ld", kb);
        std::printf("\n");
        qint64 bytes = 0;
        // Counts and sizes the PDFs the command left in the year's folder.
        const QDir pdfs(dir.filePath(QStringLiteral("Rapporti_PDF/") + year));
        for (const QFileInfo& f : pdfs.entryInfoList(QDir::Files))
            bytes += f.size();
        std::printf("  folder: %lld files, %lld MB\n",
                    static_cast<long long>(pdfs.entryList(QDir::Files).size()),
                    static_cast<long long>(bytes >> 20));
        QElapsedTimer again;
        again.start();
        // A second run over the same year. The summary is the one the message hook captured during
        // this run.
        window.cmdPDFAnnoClick();
        std::printf("second run (all up to date): %.1f s; %s\n", double(again.elapsed()) / 1000.0,
                    qPrintable(QString(summary).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        // The hooks are cleared before the locals they capture go out of scope.
        Messages::setHook({});
        ProgressSteps::setHook({});
    }
}

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    // The number of reports in the year comes from the first argument, or 1000 if there is none.
    const int reports = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir dir;
    QTemporaryDir user;
    QTemporaryDir nss;
    app().setProgramFolder(dir.path());
    app().setUserConfigFolder(user.path());
    // The first run is unsigned. The saved choice already points at the NSS folder, where the
    // certificate is created later.
    PdfSignature::saveChoice({QString(), QString(), false, QStringLiteral("sql:") + nss.path()});
    const QString logoFile = dir.filePath(QStringLiteral("Logo.bmp"));
    logo().save(logoFile, "BMP");
    measure(dir, logoFile, reports, QStringLiteral("2026"), false);
    // The certificate is created only after the unsigned run, which therefore cannot find one.
    if (!makeCertificate(nss.path())) {
        std::printf("certutil failed: no signed figures\n");
        return 1;
    }
    PdfSignature::saveChoice({QStringLiteral("Banco di prova"), QStringLiteral("Banco di prova"), true,
                              QStringLiteral("sql:") + nss.path()});
    // The signed run uses the year 2027, so its archive, register and PDFs are kept apart from the
    // unsigned ones.
    measure(dir, logoFile, reports, QStringLiteral("2027"), true);
    return 0;
}
