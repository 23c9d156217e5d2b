// The actions of a workstation on a program folder of a network share, through the real
// windows: start-up, opening the report card, saving a new report and a change, a report
// search with one filter, the client list with no filter. Prints the time of each action
// (median of several runs) and, on the simulated share, the requests it made.
//
//   bench_share --prepare FOLDER [REPORTS CLIENTS]   writes the archives (5,000 and 5,000)
//   bench_share FOLDER LABEL                          measures there
//
// On the simulated share (tools/netshare) set NETSHARE_PID and NETSHARE_LOG: each action
// is then counted between a reset (SIGUSR2) and a dump (SIGUSR1) of the daemon's counters.
// bench/share.sh mounts the share at 0.5 ms and 2 ms and runs everything.
#include "app/windows.h"
#include "clients/clientlists.h"
#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "reports/frmmenurapporti.h"
#include "reports/frmrapporti.h"
#include "reports/reportlists.h"
#include "storage/records.h"
#include "support/netsharelog.h"
#include "ui/appcontext.h"
#include "ui/messages.h"
#include "ui/services.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

// ---- The program folder ----

void writeBlocks(const QString& path, int count, const std::function<QByteArray(int)>& card) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        block += card(i);
        if (block.size() > (8 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

void prepare(const QString& folder, int reports, int clients) {
    const char16_t* const surnames[] = {u"Rossi", u"Bianchi", u"Verdi", u"Esposito", u"Romano", u"Colombo"};
    writeBlocks(QDir(folder).filePath(reportArchiveName(u"2026"_s)), reports, [&](int i) {
        TSchedaRapporto r;
        r.setText(u"Laboratorio", u"Laboratorio Analisi Rossi"_s);
        r.setText(u"Cliente", QString::fromUtf16(surnames[i % 6]) + u" Srl "_s + QString::number(i % 700));
        r.setText(u"NumRap", u"%1/2026"_s.arg(i + 1));
        r.setText(u"Data", u"03/02/2026"_s);
        r.setText(u"Analisi", i % 2 ? u"Analisi chimica acque"_s : u"Analisi microbiologica"_s);
        r.setText(u"Campione", u"Acqua di pozzo"_s);
        for (int n = 1; n <= 12; ++n) {
            const QString two = QString::number(n).rightJustified(2, u'0');
            r.setText(u"Parametro"_s + two, u"Parametro %1"_s.arg(n));
            r.setText(u"Risultato"_s + two, QString::number(n * 3 + i % 5));
            r.setText(u"Limite"_s + two, u"50"_s);
        }
        return r.bytes();
    });
    writeBlocks(QDir(folder).filePath(kClientiFile), clients, [&](int i) {
        TSchedaCliente c;
        c.setText(u"Cliente", QString::fromUtf16(surnames[i % 6]) + u" Srl "_s + QString::number(i));
        c.setText(u"Recapito", u"06 %1"_s.arg(1000000 + i));
        c.setText(u"Occupazione", u"Imprenditore agricolo"_s);
        c.setText(u"Prodotti", u"Acque potabili"_s);
        c.setText(u"Note", u"Cliente di prova"_s);
        return c.bytes();
    });
}

// ---- Requests of the simulated share ----

class Requests {
  public:
    Requests() {
        m_pid = qEnvironmentVariableIntValue("NETSHARE_PID");
        m_log = qEnvironmentVariable("NETSHARE_LOG");
    }
    bool available() const { return m_pid > 0 && !m_log.isEmpty(); }
    void reset() const {
        if (available()) test::resetNetshareCount(m_pid);
    }
    // The requests since the last reset, or -1 off the share.
    long long count() const { return available() ? test::netshareCount(m_pid, m_log) : -1; }

  private:
    int m_pid = 0;
    QString m_log;
};

// ---- Measuring ----

struct Figure {
    const char* action;
    double ms;
    long long requests;
};

// Runs `action` `runs` times (with `before` outside the timing) and keeps the median.
Figure measure(const char* name, int runs, const Requests& requests, const std::function<void()>& action,
               const std::function<void()>& before = {}) {
    std::vector<double> times;
    std::vector<long long> counts;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        requests.reset();
        QElapsedTimer t;
        t.start();
        action();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        counts.push_back(requests.count());
    }
    std::sort(times.begin(), times.end());
    std::sort(counts.begin(), counts.end());
    return {name, times[times.size() / 2], counts[counts.size() / 2]};
}

// Drives a search window opened by `open`: types `filter` into `box` (none: no filter), presses Cerca.
void search(const std::function<void()>& open, const char* box, const QString& filter, int& lines) {
    setModalHook([&](QDialog* d) {
        auto* w = dynamic_cast<SearchWindow*>(d);
        if (!w) return 0;
        if (box) d->findChild<QLineEdit*>(QString::fromLatin1(box))->setText(filter);
        w->btnCercaClick();
        lines = w->lstRecords && w->lstRecords->model() ? w->lstRecords->model()->rowCount() : -1;
        return 0;
    });
    open();
    setModalHook({});
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() >= 3 && args[1] == u"--prepare"_s) {
        prepare(args[2], args.size() > 3 ? args[3].toInt() : 5000, args.size() > 4 ? args[4].toInt() : 5000);
        return 0;
    }
    if (args.size() < 3) {
        std::fprintf(stderr,
                     "usage: bench_share --prepare FOLDER [REPORTS CLIENTS] | bench_share FOLDER LABEL\n");
        return 2;
    }
    const QString folder = args[1];
    const QByteArray label = args[2].toUtf8();
    const Requests requests;
    app().setProgramFolder(folder);
    Messages::setHook([](const ShownMessage&) { return true; });

    std::vector<Figure> figures;
    figures.push_back(measure("start-up", 1, requests, [] { startUp(); }));

    TfrmMenuRapporti* chooser = windows().frmMenuRapporti;
    TfrmRapporti* card = windows().frmRapporti;
    figures.push_back(measure(
        "open the report card", 3, requests,
        [&] {
            chooser->txtAnnoPreventivi->setText(u"2026"_s);
            chooser->btnApriPreventiviClick();
        },
        [&] {
            card->hide();
            chooser->show();
        }));

    int added = 0;
    figures.push_back(measure(
        "save a new report", 5, requests, [&] { card->cmdSalvaClick(); },
        [&] {
            card->cmdNuovoClick();
            card->txtLaboratorio->setText(u"Laboratorio Analisi Rossi"_s);
            card->txtCliente->setText(u"Nuovo Cliente %1"_s.arg(++added));
            card->txtAnalisi->setText(u"Analisi chimica acque"_s);
            card->txtCampione->setText(u"Acqua"_s);
        }));
    figures.push_back(measure(
        "save a change", 5, requests, [&] { card->cmdSalvaClick(); },
        [&] {
            card->lblPosizione->setText(u"2500"_s);
            card->cmdAvantiClick();
            card->txtOsservazioni->setText(u"Modifica %1"_s.arg(++added));
        }));

    int lines = 0;
    figures.push_back(measure("report search, one filter", 3, requests, [&] {
        search([&] { card->cmdTrovaClick(); }, "txtCliente", u"Rossi"_s, lines);
    }));
    const int found = lines;
    TfrmClienti* clients = windows().frmClienti;
    figures.push_back(measure("client list, no filter", 3, requests,
                              [&] { search([&] { clients->cmdTrovaClick(); }, nullptr, {}, lines); }));

    for (const Figure& f : figures) {
        if (f.requests >= 0)
            std::printf("%-8s %-28s %9.1f ms %7lld requests\n", label.constData(), f.action, f.ms,
                        f.requests);
        else
            std::printf("%-8s %-28s %9.1f ms\n", label.constData(), f.action, f.ms);
    }
    std::printf("%-8s (search found %d reports, the client list %d clients)\n", label.constData(), found,
                lines);
    shutDown();
    return 0;
}
