// The card history at the size of a busy laboratory's year: a report archive of 100,000
// cards whose history holds 200,000 entries (100,000 new reports, 100,000 changes).
// Measures a change saved as the report card saves it (history entry and card, both synced),
// opening one card's history, verifying the archive with its history against reading both
// files with `cat`, and the history's size.
//   cmake -DCAMPIONIX_BENCH=ON … && ./bench/bench_history [folder on the disk to measure [keep]]
// With "keep" the year is made in that folder itself and used again by the next run.
#include "storage/archivio.h"
#include "storage/history.h"
#include "storage/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <unistd.h>

using namespace campionix;

namespace {

constexpr int kCards = 100000;
constexpr int kChanges = 100000;
// R is the size of one report card in bytes; archive offsets, the history header and the journal
// all use it.
constexpr int R = TSchedaRapporto::Size;

using Clock = std::chrono::steady_clock;
// Milliseconds as a double, measured on the steady clock so clock changes do not affect it.
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Taken by value so the sort leaves the caller's vector alone; the median is element size / 2 and
// the worst is the last.
void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.2f ms   worst %8.2f ms   (%zu)\n", what, ms[ms.size() / 2], ms.back(),
                ms.size());
}

// A report as laboratories fill them: laboratory, client, sample, ten result lines.
QByteArray reportCard(int n, QRandomGenerator& random) {
    // Six clients, matching random.bounded(6), which yields 0 to 5.
    static const char* const clients[] = {"Rossi & Figli S.r.l.", "Caseificio Bianchi",
                                          "Comune di Parma",      "Acquedotto Emiliano S.p.A.",
                                          "Verdi Anna",           "Azienda Agricola Il Poggio"};
    static const char* const parameters[] = {"pH",
                                             "Conducibilità a 20 °C",
                                             "Nitrati",
                                             "Nitriti",
                                             "Ammonio",
                                             "Cloruri",
                                             "Solfati",
                                             "Durezza totale",
                                             "Ferro",
                                             "Manganese",
                                             "Piombo",
                                             "Arsenico",
                                             "Escherichia coli",
                                             "Enterococchi"};
    // Four methods, picked by l % 4.
    static const char* const methods[] = {"APAT CNR IRSA 2060 Man 29 2003", "UNI EN ISO 10304-1:2009",
                                          "UNI EN ISO 17294-2:2016", "UNI EN ISO 9308-1:2017"};
    TSchedaRapporto r;
    r.setText(u"Laboratorio", QStringLiteral("LABORATORIO ANALISI EMILIA S.R.L."));
    r.setText(u"IndirizzoLab", QStringLiteral("Via dell'Industria 4"));
    r.setText(u"CittaLab", QStringLiteral("42124 Reggio Emilia (RE)"));
    r.setText(u"PartitaIvaLab", QStringLiteral("01234560354"));
    r.setText(u"Cliente", QString::fromUtf8(clients[random.bounded(6)]));
    r.setText(u"IndirizzoRes", QStringLiteral("Via Emilia %1").arg(random.bounded(1, 400)));
    r.setText(u"ComuneRes", QStringLiteral("Reggio Emilia"));
    r.setText(u"NumRap", QStringLiteral("%1/2025").arg(n + 1));
    // bounded(1, 29) gives 1 to 28 and bounded(1, 13) gives 1 to 12, padded to two digits: day 5
    // of March gives 05/03/2025.
    r.setText(u"Data", QStringLiteral("%1/%2/2025")
                           .arg(random.bounded(1, 29), 2, 10, QChar(u'0'))
                           .arg(random.bounded(1, 13), 2, 10, QChar(u'0')));
    r.setText(u"Analisi",
              QStringLiteral("Analisi chimica e microbiologica acque destinate al consumo umano"));
    r.setText(u"Campione", QStringLiteral("Acqua di rete, punto di prelievo %1").arg(random.bounded(1, 60)));
    r.setText(u"Responsabile", QStringLiteral("Dott.ssa Laura Ferrari"));
    r.setText(u"Consegnato", random.bounded(2) ? kSi : kNo);
    // Between 8 and 12 result lines, since bounded(5) yields 0 to 4.
    const int lines = 8 + random.bounded(5);
    for (int l = 1; l <= lines; ++l) {
        const QString nn = QString::number(l).rightJustified(2, u'0');
        // (l + n) % 14 shifts the parameter list by the report number; 14 is the table's length.
        r.setText(QStringLiteral("Parametro") + nn, QString::fromUtf8(parameters[(l + n) % 14]));
        r.setText(QStringLiteral("Metodo") + nn, QString::fromUtf8(methods[l % 4]));
        r.setText(QStringLiteral("UM") + nn, QStringLiteral("mg/l"));
        // A value from 0.0 to 99.9 written with a decimal comma: 734 gives 73,4.
        r.setText(QStringLiteral("Risultato") + nn,
                  QString::number(random.bounded(1000) / 10.0, 'f', 1).replace(u'.', u','));
        r.setText(QStringLiteral("Limite") + nn, QStringLiteral("≤ 50"));
    }
    return r.bytes();
}

// Decodes the card, rewrites one of Risultato01 to Risultato08 and encodes it again; every report
// has at least eight lines, so the chosen field is always in use.
void changeResult(QByteArray& card, QRandomGenerator& random) {
    TSchedaRapporto r;
    r.setBytes(card);
    r.setText(QStringLiteral("Risultato0") + QString::number(random.bounded(1, 9)),
              QString::number(random.bounded(1000) / 10.0, 'f', 1).replace(u'.', u','));
    card = r.bytes();
}

qint64 fileSize(const QString& path) {
    return QFileInfo(path).size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    // "keep" counts only as the second argument, after a folder.
    const bool keep = argc > 2 && qstrcmp(argv[2], "keep") == 0;
    QTemporaryDir temporary(
        argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("history-XXXXXX"))
                 : QDir::tempPath() + QStringLiteral("/history-XXXXXX"));
    // With keep the files go into the given folder itself and the temporary folder stays unused;
    // otherwise everything lives in the temporary folder.
    const QDir dir(keep ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    const QString archive = dir.filePath(QStringLiteral("2025.rap"));
    const QString history = dir.filePath(QStringLiteral("Storico/2025.rap.sto"));
    const QString lookup = dir.filePath(QStringLiteral("Storico/2025.rap.stx"));
    QDir().mkpath(dir.filePath(QStringLiteral("Storico")));
    // A fixed seed makes the built year the same on every run.
    QRandomGenerator random(2025);
    const History::Author author{QDateTime::currentDateTime(), QStringLiteral("banco-1"),
                                 QStringLiteral("laura")};

    // The year: every report written as new, then 100,000 changes of a result, each recorded
    // as the program records it (the same entries, written in large blocks and synced once).
    auto t0 = Clock::now();
    // A kept year is reused only if the archive holds all kCards cards and the history exists;
    // otherwise it is built again.
    const bool made = keep && QFileInfo(archive).size() >= qint64(kCards) * R && QFileInfo::exists(history);
    if (!made) {
        std::printf("building %d reports and %d history entries in %s ...\n", kCards, kCards + kChanges,
                    qPrintable(dir.path()));
        // cards holds each card's current bytes; latest holds the offset of each card's last
        // history entry, 0 while it has none.
        std::vector<QByteArray> cards(kCards);
        std::vector<qint64> latest(kCards, 0);
        {
            QFile h(history);
            if (!h.open(QIODevice::WriteOnly)) return 1;
            // The header records the card size R; its hash starts the chain of previousHash
            // values.
            const QByteArray header = History::makeFileHeader(R, QByteArray(16, '\x5a'));
            h.write(header);
            QByteArray previous = History::sha256(header.constData(), header.size());
            // offset is the file position the next entry will have, starting just past the header;
            // it advances by each encoded size, so it stays right even though bytes are written in
            // blocks.
            qint64 offset = header.size();
            quint64 sequence = 0;
            QByteArray block;
            auto append = [&](qint64 index, const QByteArray& oldCard, const QByteArray& newCard) {
                History::NewEntry e;
                e.sequence = ++sequence;
                e.index = index;
                // Each entry points back to the same card's previous entry, so one card's entries
                // form a chain of offsets.
                e.previousOfCard = latest[size_t(index)];
                // An empty old card marks the first entry of a card as New; every later one is a
                // Change.
                e.kind = oldCard.isEmpty() ? History::Kind::New : History::Kind::Change;
                e.author = author;
                e.oldCard = oldCard;
                e.newCard = newCard;
                e.previousHash = previous;
                const QByteArray bytes = History::encodeEntry(e);
                // The last 32 bytes of each encoded entry become the next entry's previousHash,
                // linking every entry to the one before it.
                previous = bytes.right(32);
                // latest is updated only after previousOfCard was read from it, so the chain
                // points backwards.
                latest[size_t(index)] = offset;
                offset += bytes.size();
                block += bytes;
                if (block.size() > (32 << 20)) {
                    h.write(block);
                    block.clear();
                }
            };
            // The first 100,000 entries, sequences 1 to 100,000, create cards 0 to 99,999 in
            // order.
            for (int i = 0; i < kCards; ++i) {
                cards[size_t(i)] = reportCard(i, random);
                append(i, {}, cards[size_t(i)]);
            }
            for (int c = 0; c < kChanges; ++c) {
                // Changes pick cards at random, so some cards get several changes and others none.
                const int i = random.bounded(kCards);
                QByteArray next = cards[size_t(i)];
                changeResult(next, random);
                append(i, cards[size_t(i)], next);
                cards[size_t(i)] = next;
            }
            // The remainder is written and flushed before fdatasync, so the whole history is on
            // disk before any timing starts.
            h.write(block);
            h.flush();
            ::fdatasync(h.handle());
        }
        {
            QFile a(archive);
            if (!a.open(QIODevice::WriteOnly)) return 1;
            QByteArray block;
            // Written after the history, in index order, so card i sits at offset i * R and holds
            // the newCard of its latest entry.
            for (const QByteArray& c : cards) {
                block += c;
                if (block.size() > (64 << 20)) {
                    a.write(block);
                    block.clear();
                }
            }
            a.write(block);
            a.flush();
            ::fdatasync(a.handle());
        }
        std::printf("built in %.1f s\n", msSince(t0) / 1000);
    }
    const qint64 archiveBytes = fileSize(archive);
    const qint64 historyBytes = fileSize(history);
    // The bytes per entry divide by the 200,000 entries of the build.
    std::printf("archive %.1f MB, history %.1f MB = %.2f %% of the archive (%.0f bytes an entry)\n",
                archiveBytes / 1048576.0, historyBytes / 1048576.0, 100.0 * historyBytes / archiveBytes,
                double(historyBytes) / (kCards + kChanges));

    // A report card compressed as an entry keeps it.
    {
        QRandomGenerator sample(7);
        // A fixed seed of 7 gives the same card every run and leaves the main generator's sequence
        // untouched; the time printed is the average of 200 compressions.
        const QByteArray one = reportCard(1, sample);
        for (int level : {6, 9}) {
            const auto t = Clock::now();
            qsizetype size = 0;
            for (int n = 0; n < 200; ++n)
                size = qCompress(one, level).size();
            std::printf("a report card at zlib level %d: %lld bytes, %.3f ms\n", level, qint64(size),
                        msSince(t) / 200);
        }
    }

    // The lookup made from nothing (what the first reader or save does after a restore).
    QFile::remove(lookup);
    // The lookup was just removed, so the locator has to build it by reading the whole history.
    t0 = Clock::now();
    {
        Posix::Descriptor fd(Posix::open(history, Posix::Read));
        History::Reader reader(fd.get());
        reader.open();
        History::Locator locator;
        locator.prepare(reader, lookup);
        locator.write(reader);
    }
    std::printf("%-44s %8.2f ms\n", "lookup made from the whole history", msSince(t0));

    // Changes saved as the report card saves them.
    std::vector<double> saves;
    for (int s = 0; s < 200; ++s) {
        const int i = random.bounded(kCards);
        // The card is read outside the timing, through an archive object closed at the end of the
        // block, so the timed save opens the file afresh.
        QByteArray next(R, '\0');
        {
            TArchivioSchede a(archive, R);
            a.seek(i);
            a.readNext(next.data());
        }
        changeResult(next, random);
        const auto t = Clock::now();
        TArchivioSchede a(archive, R);
        // The journal gets a fresh time with the same host and user; passing it to writeNext
        // records the history entry together with the card.
        History::Journal journal(history, lookup, {QDateTime::currentDateTime(), author.host, author.user});
        a.seek(i);
        a.writeNext(next.constData(), &journal);
        a.close();
        saves.push_back(msSince(t));
    }
    report("save a change (entry and card synced)", saves);

    // One card's history, as the window opens it: every entry read, checked and decompressed.
    std::vector<double> opens;
    // A hundred random cards; since every card got a New entry, an empty result means the card's
    // entries were not found.
    for (int s = 0; s < 100; ++s) {
        const auto t = Clock::now();
        const QList<History::Entry> entries = History::entriesOfCard(history, lookup, random.bounded(kCards));
        qint64 bytes = 0;
        for (const History::Entry& e : entries)
            bytes += e.newCard().size() + e.oldCard().size();
        opens.push_back(msSince(t));
        if (entries.isEmpty() || bytes == 0) std::printf("a card without history!\n");
    }
    report("open one card's history (with the lookup)", opens);
    // Moving the lookup aside makes entriesOfCard work without it; the name is restored afterwards
    // so the verification uses it again.
    QFile::rename(lookup, lookup + QStringLiteral(".via"));
    t0 = Clock::now();
    History::entriesOfCard(history, lookup, 4711);
    std::printf("%-44s %8.2f ms\n", "open one card's history, no lookup", msSince(t0));
    QFile::rename(lookup + QStringLiteral(".via"), lookup);

    // Verification against cat of the same two files (warm cache for both).
    const QByteArray cat =
        "cat '" + QFile::encodeName(archive) + "' '" + QFile::encodeName(history) + "' > /dev/null";
    std::vector<double> cats, verifies;
    // Three rounds with cat and verify alternating; the first round warms the cache for both.
    for (int r = 0; r < 3; ++r) {
        t0 = Clock::now();
        if (std::system(cat.constData()) != 0) std::printf("cat failed\n");
        cats.push_back(msSince(t0));
        t0 = Clock::now();
        const History::Verification v = History::verify(archive, history, lookup, R, author);
        verifies.push_back(msSince(t0));
        // At least the 200,000 built entries plus this run's 200 saves are expected; a kept year
        // also carries the saves of earlier runs, so entries may be more, while cards must be
        // exactly kCards.
        if (!v.ok() || v.entries < kCards + kChanges + 200 || v.cards != kCards)
            std::printf("verification: %lld entries, %lld cards, %lld problems\n", v.entries, v.cards,
                        qint64(v.problems.size()));
    }
    report("cat archive and history", cats);
    report("verify archive and history", verifies);
    std::sort(cats.begin(), cats.end());
    std::sort(verifies.begin(), verifies.end());
    // With three sorted times, index 1 is the median, so the ratio compares medians.
    std::printf("verification / cat: %.2f\n", verifies[1] / cats[1]);
    return 0;
}
