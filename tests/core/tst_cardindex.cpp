// The index of an archive and the change feed it is kept by: whatever happened to the index or to
// the archive, a search answers exactly what reading every card answers; two workstations (two
// processes) see each other's report numbers from the history alone; a writer that skips the
// history is noticed and answered by a full re-read; a save cut short is brought back.
#include "core/archiveindex.h"
#include "core/cardhistory.h"
#include "core/listlines.h"
#include "core/programfolder.h"
#include "fault/faultinjection.h"
#include "storage/archivio.h"
#include "storage/cardindex.h"
#include "storage/codepage.h"
#include "storage/history.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "support/files.h"
#include "support/reportfixture.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

constexpr int R = TSchedaRapporto::Size;
QByteArray report(int k, const QString& number) {
    return test::reportCard(k, number);
}
using test::author;

// A save as the report card makes it (no question asked).
void store(const QString& path, qint64 index, const QByteArray& card) {
    ArchiveIndex::StoreSteps steps;
    steps.ask = [](const QString&) { return true; };
    steps.collect = [&](Record& r) { r.setBytes(card); };
    const ArchiveIndex::Stored done =
        ArchiveIndex::store(path, TSchedaRapporto::layoutDef(), index, author(), steps);
    if (!done.stored) qWarning("not stored");
}

// What a report number check sees: the cards numbered `number`, and whether any card was read
// for it (the check is answered as a save's is, and the save declined).
struct Seen {
    QList<qint64> cards;
    qint64 count = 0;
};
Seen check(const QString& path, const QString& number) {
    Seen seen;
    ArchiveIndex::StoreSteps steps;
    steps.check = [&](const CardIndex::View& view, qint64) {
        seen.cards.clear();
        for (qint64 k : ArchiveIndex::reportsNumbered(view, toCp1252(number)))
            seen.cards << k;
        seen.count = view.count();
        return u"?"_s;
    };
    steps.ask = [](const QString&) { return false; };
    steps.collect = [](Record&) {};
    ArchiveIndex::store(path, TSchedaRapporto::layoutDef(), -1, author(), steps);
    return seen;
}

void writeRaw(const QString& path, qint64 index, const QByteArray& card) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(index * R));
    QCOMPARE(f.write(card), qint64(R));
}

// Every indexed field of a card, as the scans read it.
QByteArray projection(const char* record) {
    QByteArray out;
    for (const FieldDef& f : ArchiveIndex::fieldsOf(R).fields) {
        out += storedBytes(record, f);
        out += '|';
    }
    return out;
}

using Answer = QList<std::pair<qint64, QByteArray>>;

// One search: the filters a test adds to a scan of either kind.
struct Search {
    const char* name;
    std::function<void(std::function<void(FieldFilter)> add,
                       std::function<void(std::function<bool(const char*)>)> require)>
        set;
};

const FieldDef& field(const char16_t* name) {
    return *TSchedaRapporto::layoutDef().find(QStringView(name));
}

const std::vector<Search>& searches() {
    static const std::vector<Search> all = {
        {"every card", [](auto, auto) {}},
        {"client", [](auto add, auto) { add(FieldFilter::contains(field(u"Cliente"), u"ross")); }},
        {"sample and date",
         [](auto add, auto) {
             add(FieldFilter::contains(field(u"Campione"), u"acqua"));
             add(FieldFilter::contains(field(u"Data"), u"/03/"));
         }},
        {"not delivered", [](auto add, auto) { add(FieldFilter::equals(field(u"Consegnato"), u"No")); }},
        {"out of limit",
         [](auto, auto require) { require([](const char* r) { return outOfLimitLines(r).count > 0; }); }},
        {"trend", [](auto add, auto) { add(FieldFilter::sameText(field(u"Cliente"), u"CAFFÈ NERI")); }},
    };
    return all;
}

Answer byIndex(const QString& path, const Search& s) {
    ArchiveIndex::IndexScan scan(path, R);
    s.set([&](FieldFilter f) { scan.add(std::move(f)); },
          [&](std::function<bool(const char*)> t) { scan.require(std::move(t)); });
    Answer out;
    scan.run([&](const char* r, qint64 i) { out.append({i, projection(r)}); }, [&] { out.clear(); });
    return out;
}

Answer byScanner(const QString& path, const Search& s) {
    RecordScan scan(path, R);
    s.set([&](FieldFilter f) { scan.add(std::move(f)); },
          [&](std::function<bool(const char*)> t) { scan.require(std::move(t)); });
    Answer out;
    scan.run([&](const char* r, qint64 i) { out.append({i, projection(r)}); });
    return out;
}

// A program folder with 40 reports: 10 stored before there was a history, 30 saved since, and
// 8 of them changed.
struct Folder {
    QTemporaryDir dir;
    QString archive() const { return dir.filePath(u"2026.rap"_s); }
    QString index() const { return dir.filePath(cardIndexName(u"2026.rap"_s)); }
    QString history() const { return dir.filePath(historyFileName(u"2026.rap"_s)); }
    CardIndex::Catalog& catalog() const { return ArchiveIndex::catalogOf(archive(), R); }
    const CardIndex::Counters& counters() const { return catalog().counters(); }

    Folder() {
        QByteArray before;
        for (int k = 0; k < 10; ++k)
            before += report(k, QString::number(k + 1));
        test::writeFileBytes(archive(), before);
        for (int k = 10; k < 40; ++k)
            store(archive(), -1, report(k, QString::number(k + 1)));
        for (int k = 3; k < 40; k += 5)
            store(archive(), k, report(k + 100, QString::number(k + 1)));
    }
};

// Runs `fn` in a child process, as another workstation with its own memory of the archives.
void elsewhere(const std::function<void()>& fn) {
    const pid_t child = ::fork();
    if (child == 0) {
        CardIndex::Catalog::forgetAll();
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

class TestCardIndex : public QObject {
    Q_OBJECT

  private slots:
    void init() { CardIndex::Catalog::forgetAll(); }

    // Whatever happened to the index or the archive, every search answers what the scanner
    // answers reading every card; what the index could not explain was read again in full.
    void searchesAnswerAsTheScanner_data() {
        QTest::addColumn<QString>("change");
        // Answered by a full re-read of the archive: by this workstation, which knew the archive
        // and keeps the index's entries, and by one started afterwards (that reads the index).
        QTest::addColumn<bool>("readAgain");
        QTest::addColumn<bool>("readAgainLater");
        QTest::newRow("as made") << u"none"_s << false << false;
        QTest::newRow("index deleted") << u"delete"_s << true << false;
        QTest::newRow("index truncated") << u"truncate"_s << false << true;
        QTest::newRow("one entry damaged") << u"damage"_s << false << true;
        QTest::newRow("index of another archive") << u"swap"_s << true << false;
        QTest::newRow("card changed by a writer without the history") << u"plain write"_s << true << false;
        QTest::newRow("card appended by a writer without the history") << u"plain append"_s << true << false;
        QTest::newRow("cards saved by another workstation") << u"elsewhere"_s << false << false;
        QTest::newRow("history replaced (a restore)") << u"restore"_s << true << false;
    }
    void searchesAnswerAsTheScanner() {
        QFETCH(QString, change);
        QFETCH(bool, readAgain);
        QFETCH(bool, readAgainLater);
        Folder f;
        // The index holds every card and this workstation knows the archive.
        QVERIFY(QFile::remove(f.index()));
        QCOMPARE(byIndex(f.archive(), searches()[0]).size(), 40);
        const int rebuilds = f.counters().rebuilds;
        QByteArray index = test::fileBytes(f.index());
        QVERIFY(index.startsWith("CXINDX01"));
        if (change == u"delete"_s) {
            QVERIFY(QFile::remove(f.index()));
        } else if (change == u"truncate"_s) {
            test::writeFileBytes(f.index(), index.left(index.size() / 2));
        } else if (change == u"damage"_s) {
            index[index.size() / 2] = char(index[index.size() / 2] ^ 0x20);
            test::writeFileBytes(f.index(), index);
        } else if (change == u"swap"_s) {
            Folder other;
            byIndex(other.archive(), searches()[0]);
            store(f.archive(), 7, report(7, u"77"_s));
            QVERIFY(QFile::remove(f.index()));
            QVERIFY(QFile::copy(other.index(), f.index()));
        } else if (change == u"plain write"_s) {
            writeRaw(f.archive(), 12, report(301, u"999"_s));
        } else if (change == u"plain append"_s) {
            writeRaw(f.archive(), 40, report(302, u"41"_s));
        } else if (change == u"elsewhere"_s) {
            elsewhere([&] {
                store(f.archive(), 5, report(401, u"6"_s));
                store(f.archive(), -1, report(402, u"41"_s));
            });
        } else if (change == u"restore"_s) {
            const QByteArray archive = test::fileBytes(f.archive());
            const QByteArray history = test::fileBytes(f.history());
            store(f.archive(), 2, report(501, u"3"_s));
            // The archive and its history as a backup copy had them, put back by another program.
            QVERIFY(QFile::remove(f.archive()) && QFile::remove(f.history()));
            test::writeFileBytes(f.archive(), archive);
            test::writeFileBytes(f.history(), history);
        }
        for (const Search& s : searches())
            QCOMPARE(byIndex(f.archive(), s), byScanner(f.archive(), s));
        QCOMPARE(f.counters().rebuilds > rebuilds, readAgain);
        // A workstation that starts now answers the same from the index as it is left.
        CardIndex::Catalog::forgetAll();
        for (const Search& s : searches())
            QCOMPARE(byIndex(f.archive(), s), byScanner(f.archive(), s));
        QCOMPARE(f.counters().rebuilds > 0, readAgainLater);
        // And whoever read the archive again left an index every later workstation can use.
        CardIndex::Catalog::forgetAll();
        QCOMPARE(byIndex(f.archive(), searches()[0]), byScanner(f.archive(), searches()[0]));
        QCOMPARE(f.counters().rebuilds, 0);
        QCOMPARE(f.counters().archiveScans, 0);
    }

    // The index as docs/indice.md lays it out: header, record, one entry per card with its check
    // and the fields' significant bytes.
    void theIndexFileAsDocumented() {
        Folder f;
        QVERIFY(QFile::remove(f.index()));
        byIndex(f.archive(), searches()[0]);
        const QByteArray file = test::fileBytes(f.index());
        auto u32 = [&](qint64 at) { return qFromLittleEndian<quint32>(file.constData() + at); };
        auto u64 = [&](qint64 at) { return qFromLittleEndian<quint64>(file.constData() + at); };
        QVERIFY(file.startsWith("CXINDX01"));
        QCOMPARE(u32(8), 320u);
        QCOMPARE(u32(16), quint32(R));
        const auto& fields = ArchiveIndex::fieldsOf(R).fields;
        QCOMPARE(u32(20), quint32(fields.size()));
        QCOMPARE(u64(32), 40u);
        QCOMPARE(qint64(u64(40)), file.size() - 320);
        QCOMPARE(file.mid(192, 8), QByteArray("CXIREC01"));
        QCOMPARE(qint64(u64(192 + 64)), qint64(40) * R);
        QCOMPARE(u64(72), quint64(QFileInfo(f.history()).size()));
        const QByteArray archive = test::fileBytes(f.archive());
        qint64 at = 320;
        for (int card = 0; card < 40; ++card) {
            const qint64 length = u32(at);
            QCOMPARE(u32(at + 4), quint32(History::fingerprint(file.constData() + at + 8, length - 8)));
            qint64 p = at + 16;
            for (const FieldDef& fd : fields) {
                const int n = quint8(file[p]);
                QCOMPARE(file.mid(p + 1, n), storedBytes(archive.constData() + card * R, fd).toByteArray());
                p += 1 + n;
            }
            QCOMPARE(p, at + length);
            at += length;
        }
        QCOMPARE(at, file.size());
    }

    // Two workstations (two processes) on one folder: each one's number check sees the numbers
    // the other saved, read from the history alone; a card changed by a writer that skips the
    // history is noticed and answered by a full re-read.
    void twoWorkstationsSeeEachOthersNumbers() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"2026.rap"_s);
        QByteArray three;
        for (int k = 0; k < 3; ++k)
            three += report(k, QString::number(k + 1));
        test::writeFileBytes(path, three);

        // The other workstation runs commands sent through a pipe and answers through another:
        // "store <index> <number>", "check <number>" → "<cards> <count> <rebuilds> <loads>".
        int toChild[2], toParent[2];
        QCOMPARE(::pipe(toChild), 0);
        QCOMPARE(::pipe(toParent), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            CardIndex::Catalog::forgetAll();
            FILE* in = ::fdopen(toChild[0], "r");
            FILE* out = ::fdopen(toParent[1], "w");
            char line[256];
            while (std::fgets(line, sizeof line, in)) {
                const QStringList words = QString::fromLatin1(line).trimmed().split(u' ');
                if (words[0] == u"store"_s) {
                    store(path, words[1].toLongLong(), report(words[1].toInt() + 50, words[2]));
                    std::fprintf(out, "ok\n");
                } else if (words[0] == u"check"_s) {
                    const Seen seen = check(path, words[1]);
                    QStringList cards;
                    for (qint64 c : seen.cards)
                        cards << QString::number(c);
                    const auto& n = ArchiveIndex::catalogOf(path, R).counters();
                    std::fprintf(out, "%s %lld %d %d\n", qPrintable(cards.join(u',') + u'.'), seen.count,
                                 n.rebuilds, n.loads);
                } else {
                    break;
                }
                std::fflush(out);
            }
            ::_exit(0);
        }
        FILE* send = ::fdopen(toChild[1], "w");
        FILE* answers = ::fdopen(toParent[0], "r");
        auto there = [&](const QString& command) {
            std::fprintf(send, "%s\n", qPrintable(command));
            std::fflush(send);
            char line[256] = {};
            if (!std::fgets(line, sizeof line, answers)) return QString();
            return QString::fromLatin1(line).trimmed();
        };
        auto here = [&](const QString& number) {
            const Seen seen = check(path, number);
            QStringList cards;
            for (qint64 c : seen.cards)
                cards << QString::number(c);
            const auto& n = ArchiveIndex::catalogOf(path, R).counters();
            return u"%1. %2 %3 %4"_s.arg(cards.join(u',')).arg(seen.count).arg(n.rebuilds).arg(n.loads);
        };

        // Answers: the cards numbered so, the count, then full re-reads and index files learnt.
        store(path, -1, report(3, u"4"_s)); // the first save made the index: one full read
        QCOMPARE(here(u"4"_s), u"3. 4 1 1"_s);
        QCOMPARE(there(u"check 4"_s), u"3. 4 0 1"_s); // the other learns the index once
        QCOMPARE(there(u"store -1 5"_s), u"ok"_s);
        QCOMPARE(here(u"5"_s), u"4. 5 1 1"_s); // its new card, from the history
        store(path, 0, report(0, u"40"_s));
        QCOMPARE(there(u"check 40"_s), u"0. 5 0 1"_s); // this one's change, from the history
        QCOMPARE(there(u"store 1 4"_s), u"ok"_s);
        QCOMPARE(here(u"4"_s), u"1,3. 5 1 1"_s);
        QCOMPARE(there(u"check 1"_s), u". 5 0 1"_s); // nobody holds number 1 any more

        // A writer that skips the history (and the lock) changes card 3: the first to look reads
        // the archive again and writes the index anew; the other learns that index.
        writeRaw(path, 2, report(2, u"99"_s));
        QCOMPARE(there(u"check 99"_s), u"2. 5 1 1"_s);
        QCOMPARE(here(u"99"_s), u"2. 5 1 2"_s);
        QCOMPARE(there(u"check 3"_s), u". 5 1 1"_s);
        QCOMPARE(here(u"40"_s), u"0. 5 1 2"_s);
        // Both go on from the history alone.
        QCOMPARE(there(u"store -1 6"_s), u"ok"_s);
        QCOMPARE(here(u"6"_s), u"5. 6 1 2"_s);

        std::fprintf(send, "end\n");
        std::fflush(send);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::fclose(send);
        std::fclose(answers);
        ::close(toChild[0]);
        ::close(toParent[1]);
    }

    // An index that cannot be written (a full disk, a folder this user may only read) costs time,
    // never an answer: every search reads the archive and answers as the scanner does.
    void anIndexThatCannotBeWrittenStillAnswers() {
        Folder f;
        QVERIFY(QFile::remove(f.index()));
        CardIndex::Catalog::forgetAll();
        const QString storico = QFileInfo(f.index()).absolutePath();
        {
            fault::Scope full(storico, fault::Write | fault::Sync | fault::Rename);
            for (const Search& s : searches())
                QCOMPARE(byIndex(f.archive(), s), byScanner(f.archive(), s));
            QVERIFY(fault::failures() > 0);
            QVERIFY(!QFile::exists(f.index()));
        }
        // Once the disk has room again the index is made and used.
        store(f.archive(), 4, report(604, u"5"_s));
        CardIndex::Catalog::forgetAll();
        QCOMPARE(byIndex(f.archive(), searches()[0]), byScanner(f.archive(), searches()[0]));
        QVERIFY(QFile::exists(f.index()));
    }

    // A save cut short in the middle of the card (a share dropped) leaves it torn: the next save,
    // through what the workstation knows, brings the old card back first, and the searches and
    // the history's verification agree with the archive.
    void aSaveCutShortIsBroughtBack() {
        Folder f;
        byIndex(f.archive(), searches()[0]);
        const QByteArray before = test::fileBytes(f.archive()).mid(20 * R, R);
        {
            fault::Scope cut(f.dir.path(), fault::ShortWrite);
            bool failed = false;
            try {
                store(f.archive(), 20, report(777, u"21"_s));
            } catch (const ArchiveError&) {
                failed = true;
            }
            QVERIFY(failed);
        }
        const QByteArray torn = test::fileBytes(f.archive()).mid(20 * R, R);
        QVERIFY(torn != before && torn != report(777, u"21"_s));
        store(f.archive(), 30, report(30, u"31 bis"_s));
        QCOMPARE(test::fileBytes(f.archive()).mid(20 * R, R), before);
        for (const Search& s : searches())
            QCOMPARE(byIndex(f.archive(), s), byScanner(f.archive(), s));
        const History::Verification v = History::verify(
            f.archive(), f.history(), f.dir.filePath(historyLookupName(u"2026.rap"_s)), R, author());
        QVERIFY(v.ok());
    }
};

QTEST_GUILESS_MAIN(TestCardIndex)
#include "tst_cardindex.moc"
