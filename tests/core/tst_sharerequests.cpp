// A save on a network share costs a fixed, small number of requests to the file server,
// whatever the archive's size: counted on the simulated share of tools/netshare (a FUSE file
// system that counts every request reaching it). Skipped where FUSE is not available.
#include "core/archiveindex.h"
#include "core/cardhistory.h"
#include "storage/cardindex.h"
#include "storage/records.h"
#include "storage/scanner.h"
#include "support/netsharelog.h"
#include "support/reportfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

using namespace campionix;
using namespace Qt::StringLiterals;

namespace {

QByteArray report(int k) {
    return test::reportCard(k, u"%1/2026"_s.arg(k + 1));
}
using test::author;

// A save as the report card makes it: the number check asks whether another card holds the
// number, from what this workstation knows.
bool save(const QString& path, qint64 index, const QByteArray& card) {
    ArchiveIndex::StoreSteps steps;
    const QByteArrayView number =
        storedBytes(card.constData(), *TSchedaRapporto::layoutDef().find(u"NumRap"));
    steps.check = [&](const CardIndex::View& view, qint64 at) {
        for (const qint64 k : ArchiveIndex::reportsNumbered(view, number))
            if (k != at) return u"Il numero è già assegnato."_s;
        return QString();
    };
    steps.ask = [](const QString&) { return false; };
    steps.collect = [&](Record& r) { r.setBytes(card); };
    return ArchiveIndex::store(path, TSchedaRapporto::layoutDef(), index, author(), steps).stored;
}

// The simulated share, mounted for one test: `backing` seen through `mount`.
class Share {
  public:
    Share(const QString& backing, const QString& mount, const QString& log) : m_mount(mount), m_log(log) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NETSHARE_RTT_US"_s, u"0"_s);
        env.insert(u"NETSHARE_MBPS"_s, u"0"_s);
        env.insert(u"NETSHARE_LOG"_s, log);
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral(CAMPIONIX_NETSHARE), {backing, mount, u"-f"_s});
        if (!m_daemon.waitForStarted(5000)) return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && m_daemon.state() == QProcess::Running) {
            if (mounted()) {
                m_up = true;
                return;
            }
            QThread::msleep(20);
        }
    }
    ~Share() {
        if (m_daemon.state() == QProcess::Running) {
            QProcess::execute(u"fusermount3"_s, {u"-u"_s, m_mount});
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(2000);
            }
        }
    }
    bool up() const { return m_up; }
    void reset() { test::resetNetshareCount(pid_t(m_daemon.processId())); }
    // The requests since the last reset.
    qint64 requests() { return test::netshareCount(pid_t(m_daemon.processId()), m_log); }

  private:
    bool mounted() const {
        struct stat mnt {};
        struct stat parent {};
        return ::stat(QFile::encodeName(m_mount).constData(), &mnt) == 0 &&
               ::stat(QFile::encodeName(m_mount + u"/.."_s).constData(), &parent) == 0 &&
               mnt.st_dev != parent.st_dev;
    }
    QString m_mount;
    QString m_log;
    QProcess m_daemon;
    bool m_up = false;
};

} // namespace

class TestShareRequests : public QObject {
    Q_OBJECT

  private slots:
    // A new report and a change of one, on an archive of 600 reports: each save makes at most 40
    // requests (reading every card's number would make 600), and the cards land where they should.
    void aSaveCostsAFewRequests() {
#ifndef CAMPIONIX_NETSHARE
        QSKIP("the simulated share is not built here (libfuse3-dev missing): request count not checked");
#else
        if (!QFileInfo::exists(u"/dev/fuse"_s))
            QSKIP("no /dev/fuse: the simulated share cannot be mounted, request count not checked");
        QTemporaryDir dir;
        const QString backing = dir.filePath(u"back"_s);
        const QString mount = dir.filePath(u"mnt"_s);
        QVERIFY(QDir().mkpath(backing) && QDir().mkpath(mount));
        constexpr int kCards = 600;
        {
            QFile f(backing + u"/2026.rap"_s);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int k = 0; k < kCards; ++k)
                QCOMPARE(f.write(report(k)), qint64(TSchedaRapporto::Size));
        }
        Share share(backing, mount, dir.filePath(u"netshare.log"_s));
        if (!share.up())
            QSKIP("the simulated share could not be mounted here (FUSE refused): request count not checked");
        const QString path = mount + u"/2026.rap"_s;
        CardIndex::Catalog::forgetAll();

        // The workstation's first save learns the archive (one pass, the index made).
        QVERIFY(save(path, -1, report(kCards)));
        struct Case {
            const char* what;
            qint64 index;
            int card;
        };
        const Case cases[] = {
            {"new report", -1, kCards + 1}, {"change", 300, 5000}, {"another new report", -1, kCards + 2}};
        for (const Case& c : cases) {
            share.reset();
            QVERIFY2(save(path, c.index, report(c.card)), c.what);
            const qint64 n = share.requests();
            qInfo("%s: %lld requests", c.what, n);
            QVERIFY2(n > 0 && n <= 40, c.what);
        }
        QCOMPARE(QFileInfo(backing + u"/2026.rap"_s).size(), qint64(kCards + 3) * TSchedaRapporto::Size);
        QFile back(backing + u"/2026.rap"_s);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(back.seek(qint64(300) * TSchedaRapporto::Size));
        QCOMPARE(back.read(TSchedaRapporto::Size), report(5000));
        // A number another card holds is still seen (from memory): no save.
        QVERIFY(!save(path, -1, report(10)));
        back.close();
        CardIndex::Catalog::forgetAll();
#endif
    }
};

QTEST_GUILESS_MAIN(TestShareRequests)
#include "tst_sharerequests.moc"
