// The history of an archive: what each save leaves in it (read back by the
// documented layout, not by the program's reader), the verification of the
// chain and of the cards, the recovery of a torn card, and the history under
// a killed writer and under two writers at once.
#include "fault/faultinjection.h"
#include "storage/archivio.h"
#include "storage/history.h"
#include "storage/records.h"
#include "support/files.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace campionix;
using namespace Qt::StringLiterals;
using History::Kind;
using History::Problem;

namespace {

// One entry as docs/storico.md lays it out.
struct DocEntry {
    quint64 sequence;
    quint64 index;
    int kind;
    QString host;
    QString user;
    qint64 timeMs;
    int utcOffset;
    QByteArray oldCard;
    QByteArray newCard;
    bool chained; // its "previous" hash is the SHA-256 of the entry (or file header) before it
};

template <typename T> T le(const QByteArray& b, qint64 at) {
    return qFromLittleEndian<T>(b.constData() + at);
}

QList<DocEntry> readByTheDocument(const QByteArray& file) {
    QList<DocEntry> out;
    if (file.size() < 64 || !file.startsWith("CXSTORI1")) return out;
    QByteArray previous = QCryptographicHash::hash(file.left(64), QCryptographicHash::Sha256);
    for (qint64 at = 64; at < file.size();) {
        const QByteArray e = file.mid(at, le<quint32>(file, at + 4));
        const qint64 n = e.size();
        if (!e.startsWith("CXV1") || e.mid(n - 36, 4) != "CXVE" || le<quint32>(e, n - 40) != n) break;
        DocEntry d;
        d.sequence = le<quint64>(e, 8);
        d.index = le<quint64>(e, 16);
        d.timeMs = le<qint64>(e, 32);
        d.utcOffset = le<qint32>(e, 40);
        d.kind = quint8(e[44]);
        const int flags = quint8(e[45]);
        const int host = le<quint16>(e, 46), user = le<quint16>(e, 48);
        const int newLength = le<quint32>(e, 56), oldLength = le<quint32>(e, 60);
        d.host = QString::fromUtf8(e.mid(112, host));
        d.user = QString::fromUtf8(e.mid(112 + host, user));
        if (flags & 2) d.newCard = qUncompress(e.mid(112 + host + user, newLength));
        if (flags & 1) {
            d.oldCard = qUncompress(e.mid(112 + host + user + newLength, oldLength));
            if (flags & 2)
                for (qsizetype i = 0; i < d.oldCard.size(); ++i)
                    d.oldCard[i] = char(d.oldCard[i] ^ d.newCard[i]);
        }
        const QByteArray own = QCryptographicHash::hash(e.left(n - 32), QCryptographicHash::Sha256);
        d.chained = e.mid(80, 32) == previous && e.right(32) == own;
        previous = e.right(32);
        out.append(d);
        at += n;
    }
    return out;
}

QByteArray card(int size, const QString& name) {
    QByteArray b(size, '\0');
    writeShortText(b.data(), 50, name);
    return b;
}

// A program folder with one archive of client cards (or report cards).
struct Folder {
    QTemporaryDir dir;
    int size = TSchedaCliente::Size;
    QString name = u"Clienti.pro"_s;

    QString archive() const { return dir.filePath(name); }
    QString history() const { return dir.filePath(u"Storico/"_s + name + u".sto"_s); }
    QString lookup() const { return dir.filePath(u"Storico/"_s + name + u".stx"_s); }
    History::Author author() const {
        return {QDateTime(QDate(2026, 3, 5), QTime(17, 40, 12), Qt::OffsetFromUTC, 3600), u"banco-2"_s,
                u"anna"_s};
    }
    // Saves `bytes` at `index` (-1: a new card) the way every card window does.
    void save(qint64 index, const QByteArray& bytes, Kind kind = Kind::Change) const {
        TArchivioSchede a(archive(), size);
        History::Journal journal(history(), lookup(), author());
        journal.changeKind = kind;
        if (index < 0)
            a.seekEnd();
        else
            a.seek(index);
        a.writeNext(bytes.constData(), &journal);
        a.close();
    }
    QByteArray cardAt(qint64 index) const { return test::fileBytes(archive()).mid(index * size, size); }
    History::Verification verify() const {
        return History::verify(archive(), history(), lookup(), size, author());
    }
    QList<qint64> offsets() const {
        QList<qint64> out;
        Posix::Descriptor fd(Posix::open(history(), Posix::Read));
        History::Reader r(fd.get());
        if (!r.open()) return out;
        r.scan(History::kFileHeaderSize, false, [&](const History::Entry& e) {
            out << e.offset;
            return true;
        });
        return out;
    }
};

QList<std::pair<int, qint64>> problems(const History::Verification& v) {
    QList<std::pair<int, qint64>> out;
    for (const Problem& p : v.problems)
        out.append({int(p.kind), p.a * 1000 + p.b});
    return out;
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
  private slots:
    // Every save and the entry it leaves, read through the documented layout: a card stored
    // before the history began, a new card, a change, the same change again (nothing), a
    // failed save (its entry stays, and the next save adds the one that says it was taken
    // back), and a change after it.
    void savesAndTheirEntries() {
        Folder f;
        const int R = f.size;
        const QByteArray before = card(R, u"Prima dello storico"_s), added = card(R, u"Nuova"_s),
                         a = card(R, u"Rossi"_s), b = card(R, u"Rossi Mario"_s),
                         c = card(R, u"Non salvata"_s);
        QVERIFY(test::writeFileBytes(f.archive(), before));

        f.save(-1, added);
        f.save(0, a);
        f.save(0, a);
        {
            fault::Scope full(f.dir.path(), fault::Write);
            QVERIFY_THROWS_EXCEPTION(ArchiveError, f.save(0, c));
        }
        QCOMPARE(f.cardAt(0), a);
        f.save(0, b, Kind::BroughtBack);

        const QList<DocEntry> entries = readByTheDocument(test::fileBytes(f.history()));
        struct Expected {
            quint64 index;
            Kind kind;
            QByteArray oldCard, newCard;
        };
        const QList<Expected> expected = {{1, Kind::New, {}, added},
                                          {0, Kind::Change, before, a},
                                          {0, Kind::Change, a, c},
                                          {0, Kind::Recovery, c, a},
                                          {0, Kind::BroughtBack, a, b}};
        QCOMPARE(entries.size(), expected.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const DocEntry& e = entries[i];
            QCOMPARE(e.sequence, quint64(i + 1));
            QCOMPARE(e.index, expected[i].index);
            QCOMPARE(e.kind, int(expected[i].kind));
            QVERIFY(e.oldCard == expected[i].oldCard);
            QVERIFY(e.newCard == expected[i].newCard);
            QVERIFY(e.chained);
            QCOMPARE(e.host, u"banco-2"_s);
            QCOMPARE(e.user, u"anna"_s);
            QCOMPARE(e.utcOffset, 3600);
            QCOMPARE(e.timeMs, f.author().when.toMSecsSinceEpoch());
        }
        const History::Verification v = f.verify();
        QVERIFY(v.ok());
        QCOMPARE(v.entries, 5);
        QCOMPARE(v.cards, 2);
        // The program's own reader finds the card's entries, newest first.
        const QList<History::Entry> mine = History::entriesOfCard(f.history(), f.lookup(), 0);
        QCOMPARE(mine.size(), 4);
        QVERIFY(mine[0].newCard() == b && mine[0].oldCard() == a && mine[3].oldCard() == before);
    }

    // An entry that cannot be written or synced is a failed save: the archive is untouched and
    // the history keeps no piece of the entry.
    void historyFailureFailsTheSave_data() {
        QTest::addColumn<unsigned>("ops");
        QTest::newRow("write") << unsigned(fault::Write);
        QTest::newRow("sync") << unsigned(fault::Sync);
    }
    void historyFailureFailsTheSave() {
        QFETCH(unsigned, ops);
        Folder f;
        f.save(-1, card(f.size, u"Uno"_s));
        const QByteArray archive = test::fileBytes(f.archive());
        const QByteArray history = test::fileBytes(f.history());
        {
            fault::Scope broken(QFileInfo(f.history()).absolutePath(), ops);
            QVERIFY_THROWS_EXCEPTION(ArchiveError, f.save(0, card(f.size, u"Due"_s)));
            QVERIFY_THROWS_EXCEPTION(ArchiveError, f.save(-1, card(f.size, u"Tre"_s)));
        }
        QCOMPARE(test::fileBytes(f.archive()), archive);
        QCOMPARE(test::fileBytes(f.history()), history);
    }

    // Each way of spoiling a history or its archive, and what the verification names.
    void verificationNamesTheCause_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::newRow("altered byte") << u"alter"_s << int(Problem::Altered) << qint64(3) << qint64(0);
        QTest::newRow("removed entry") << u"remove"_s << int(Problem::Removed) << qint64(3) << qint64(3);
        QTest::newRow("swapped entries") << u"swap"_s << int(Problem::Swapped) << qint64(3) << qint64(4);
        QTest::newRow("card changed by another writer")
            << u"card"_s << int(Problem::CardChanged) << qint64(2) << qint64(0);
    }
    void verificationNamesTheCause() {
        QFETCH(QString, how);
        QFETCH(int, kind);
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        Folder f;
        for (int i = 0; i < 3; ++i)
            f.save(-1, card(f.size, u"Cliente %1"_s.arg(i)));
        f.save(0, card(f.size, u"Cliente 0 bis"_s));
        f.save(2, card(f.size, u"Cliente 2 bis"_s));
        QVERIFY(f.verify().ok());

        QByteArray h = test::fileBytes(f.history());
        const QList<qint64> at = f.offsets();
        QCOMPARE(at.size(), 5);
        auto entry = [&](int n) { return h.mid(at[n - 1], (n < 5 ? at[n] : h.size()) - at[n - 1]); };
        if (how == u"alter") {
            h[at[2] + 130] = char(h[at[2] + 130] ^ 0x20);
        } else if (how == u"remove") {
            h = h.left(at[2]) + h.mid(at[3]);
        } else if (how == u"swap") {
            h = h.left(at[2]) + entry(4) + entry(3) + h.mid(at[4]);
        } else {
            QByteArray archive = test::fileBytes(f.archive());
            archive[f.size + 7] = 'X';
            QVERIFY(test::writeFileBytes(f.archive(), archive));
        }
        QVERIFY(test::writeFileBytes(f.history(), h));
        const History::Verification v = f.verify();
        QCOMPARE(problems(v), (QList<std::pair<int, qint64>>{{kind, a * 1000 + b}}));
    }

    // A change cut off after its first 4096 bytes comes back to the old card at the next save,
    // with an entry that says so; a card another writer changed whole is left as it is.
    void tornOverwriteIsBroughtBack() {
        Folder f;
        f.size = TSchedaRapporto::Size;
        f.name = u"2026.rap"_s;
        QByteArray old(f.size, 'a'), next(f.size, 'b');
        f.save(-1, old);
        f.save(-1, card(f.size, u"Altro rapporto"_s));
        {
            fault::Scope cut(f.dir.path(), fault::ShortWrite);
            QVERIFY_THROWS_EXCEPTION(ArchiveError, f.save(0, next));
        }
        QCOMPARE(f.cardAt(0), next.left(4096) + old.mid(4096));

        f.save(1, card(f.size, u"Altro rapporto, corretto"_s));
        QCOMPARE(f.cardAt(0), old);
        const QList<DocEntry> entries = readByTheDocument(test::fileBytes(f.history()));
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[3].kind, int(Kind::Recovery));
        QCOMPARE(entries[3].index, quint64(0));
        QVERIFY(entries[3].oldCard == next && entries[3].newCard == old);
        QVERIFY(f.verify().ok());

        // Another writer: not a mix of the two versions, so nothing is written back.
        QByteArray archive = test::fileBytes(f.archive());
        archive.replace(0, 5, "ZZZZZ");
        QVERIFY(test::writeFileBytes(f.archive(), archive));
        f.save(1, card(f.size, u"Ancora"_s));
        QCOMPARE(f.cardAt(0).left(5), QByteArray("ZZZZZ"));
        QCOMPARE(problems(f.verify()), (QList<std::pair<int, qint64>>{{int(Problem::CardChanged), 1000}}));
    }

    // A writer killed at 50 random moments: after each, every card is one of the versions its
    // history holds and the history verifies.
    void killedWriter() {
        Folder f;
        constexpr int kCards = 6;
        for (int i = 0; i < kCards; ++i)
            f.save(-1, card(f.size, u"Scheda %1"_s.arg(i)));
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 50; ++round) {
            const pid_t child = ::fork();
            if (child == 0) {
                for (int n = 0;; ++n) {
                    const int index = (n * 7 + round) % (kCards + 1);
                    f.save(index == kCards ? -1 : index, card(f.size, u"Giro %1 n. %2"_s.arg(round).arg(n)));
                }
            }
            ::usleep(useconds_t(random->bounded(2000, 40000)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);

            const History::Verification v = f.verify();
            QVERIFY2(v.ok(), qPrintable(u"giro %1"_s.arg(round)));
            const QByteArray archive = test::fileBytes(f.archive());
            for (qint64 i = 0; i < archive.size() / f.size; ++i) {
                std::set<QByteArray> versions;
                for (const History::Entry& e : History::entriesOfCard(f.history(), f.lookup(), i)) {
                    versions.insert(e.newCard());
                    versions.insert(e.oldCard());
                }
                QVERIFY2(versions.count(archive.mid(i * f.size, f.size)),
                         qPrintable(u"giro %1, scheda %2"_s.arg(round).arg(i + 1)));
            }
        }
    }

    // Two copies of the program change different cards of one archive at once: every change is
    // in the history once and the chain is whole.
    void twoWritersAtOnce() {
        Folder f;
        for (int i = 0; i < 4; ++i)
            f.save(-1, card(f.size, u"Scheda %1"_s.arg(i)));
        constexpr int kSaves = 25;
        pid_t children[2];
        for (int w = 0; w < 2; ++w) {
            children[w] = ::fork();
            if (children[w] == 0) {
                for (int n = 0; n < kSaves; ++n)
                    f.save(w * 2 + n % 2, card(f.size, u"Postazione %1 n. %2"_s.arg(w).arg(n)));
                ::_exit(0);
            }
        }
        for (pid_t c : children) {
            int status = 0;
            ::waitpid(c, &status, 0);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const QList<DocEntry> entries = readByTheDocument(test::fileBytes(f.history()));
        QCOMPARE(entries.size(), 4 + 2 * kSaves);
        std::set<QString> seen;
        for (const DocEntry& e : entries) {
            QVERIFY(e.chained);
            seen.insert(readShortText(e.newCard.constData(), 50));
        }
        for (int w = 0; w < 2; ++w)
            for (int n = 0; n < kSaves; ++n)
                QVERIFY(seen.count(u"Postazione %1 n. %2"_s.arg(w).arg(n)));
        QVERIFY(f.verify().ok());
    }

    // A card's entries are found through the lookup and the history after it, and as well when
    // the lookup is gone, damaged, or ahead of a history brought back from an older copy.
    void lookupIsOnlyAHelp() {
        Folder f;
        for (int i = 0; i < 3; ++i)
            f.save(-1, card(f.size, u"Scheda %1"_s.arg(i)));
        for (int n = 0; n < 6; ++n)
            f.save(n % 3, card(f.size, u"Versione %1"_s.arg(n)));
        const QByteArray older = test::fileBytes(f.history());
        for (int n = 6; n < 12; ++n)
            f.save(n % 3, card(f.size, u"Versione %1"_s.arg(n)));
        {
            Posix::Descriptor fd(Posix::open(f.history(), Posix::Read));
            History::Reader reader(fd.get());
            QVERIFY(reader.open());
            History::Locator locator;
            locator.prepare(reader, f.lookup());
            QVERIFY(locator.write(reader));
        }
        f.save(1, card(f.size, u"Dopo il lookup"_s));
        auto names = [&](qint64 index) {
            QStringList out;
            for (const History::Entry& e : History::entriesOfCard(f.history(), f.lookup(), index))
                out << readShortText(e.newCard().constData(), 50);
            return out;
        };
        const QStringList card1 = {u"Dopo il lookup"_s, u"Versione 10"_s, u"Versione 7"_s,
                                   u"Versione 4"_s,     u"Versione 1"_s,  u"Scheda 1"_s};
        QCOMPARE(names(1), card1);
        QVERIFY(test::writeFileBytes(f.lookup(), QByteArray(200, 'x')));
        QCOMPARE(names(1), card1);
        QVERIFY(QFile::remove(f.lookup()));
        QCOMPARE(names(1), card1);
        {
            Posix::Descriptor fd(Posix::open(f.history(), Posix::Read));
            History::Reader reader(fd.get());
            QVERIFY(reader.open());
            History::Locator locator;
            locator.prepare(reader, f.lookup());
            QVERIFY(locator.write(reader));
        }
        QVERIFY(test::writeFileBytes(f.history(), older));
        QCOMPARE(names(1), (QStringList{u"Versione 4"_s, u"Versione 1"_s, u"Scheda 1"_s}));
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
