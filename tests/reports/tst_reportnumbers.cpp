// Report numbers at Save: a proposed number another workstation took meanwhile
// is proposed again, a number another card holds is saved only when the user
// says so, and a workstation that only accepts the proposals is never asked.

#include "app/frmavvio.h"
#include "app/windows.h"
#include "reports/frmmenurapporti.h"
#include "reports/frmrapporti.h"
#include "storage/archivio.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/processtools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace campionix;
using namespace campionix::test;

namespace {

// R is the byte size of one stored card, so card p of an archive starts at byte (p - 1) * R and a
// file of n cards is n * R bytes long.
constexpr int R = TSchedaRapporto::Size;

// The information box after Save stores a new card at the end of the archive; kSalvata below is
// the one after Save writes over a stored card.
const QString kInserita = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString kSalvata =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");

// The confirmation expected when the number already belongs to another card; `card` is that card's
// 1-based position, so for the archive 1, 2, 3 and the number 2 it is question("2", 2).
ShownMessage question(const QString& number, int card) {
    return {
        MsgKind::Confirmation,
        QStringLiteral("Attenzione: il numero di rapporto %1 è già presente in archivio (scheda %2).\r\n\r\n"
                       "Si vuole salvare comunque?")
            .arg(number)
            .arg(card)};
}

// The information expected after a store whose number was proposed again, with `number` the one
// actually stored, e.g. 5 when another card appeared after New.
ShownMessage renumbered(const QString& number) {
    return info(
        QStringLiteral("Il numero del rapporto è stato aggiornato a %1: un'altra postazione ha salvato "
                       "un rapporto nel frattempo.")
            .arg(number));
}

// Fills the fields a saved card carries and returns the card's R bytes, the form writeArchive and
// appendElsewhere put into the file.
QByteArray report(const QString& number) {
    TSchedaRapporto r;
    r.setText(u"Laboratorio", QStringLiteral("Laboratorio Alfa"));
    r.setText(u"Cliente", QStringLiteral("Cliente ") + number);
    r.setText(u"NumRap", number);
    r.setText(u"Data", QStringLiteral("01/02/2025"));
    r.setText(u"Analisi", QStringLiteral("Chimica"));
    r.setText(u"Campione", QStringLiteral("Acqua"));
    return r.bytes();
}

// The numbers stored in an archive, in file order.
QStringList numbers(const QString& path) {
    // Only whole records are read: a file of 2 * R + 5 bytes yields two numbers and the trailing 5
    // bytes are ignored.
    const QByteArray bytes = fileBytes(path);
    QStringList out;
    TSchedaRapporto r;
    for (qsizetype at = 0; at + R <= bytes.size(); at += R) {
        r.setBytes(bytes.mid(at, R));
        out << r.text(u"NumRap");
    }
    return out;
}

// Another workstation appending a report, as the program does.
void appendElsewhere(const QString& path, const QString& number) {
    // seekEnd places the next write after the last record, so writeNext appends one card; close
    // comes before the test reads the file back.
    TArchivioSchede a(path, R);
    a.seekEnd();
    a.writeNext(report(number).constData());
    a.close();
}

} // namespace

// Each test starts from a fresh TestEnv with the program started and its report window open (init)
// and shuts the program down before dropping the environment (cleanup).
class TstReportNumbers : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // The program's own report window, taken from windows() in init after startUp has built it;
    // the test only points at it.
    TfrmRapporti* frm = nullptr;

    QString archive() const { return env->path(QStringLiteral("2025.rap")); }
    // Truncates the archive and writes one card per number in list order, so card p carries
    // stored[p - 1]; an empty list leaves an empty file.
    void writeArchive(const QStringList& stored) {
        QFile f(archive());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& n : stored)
            f.write(report(n));
    }
    // Writes the report numbering section of the settings file: the start number and the
    // calendar-year flag; with the flag set to "Sì" the tests expect proposals such as 102/2025.
    void writeNumbering(const QString& start, const QString& year) {
        QFile f(env->path(QStringLiteral("Campionix.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Numerazione Rapporti]\r\nInizio=%1\r\nIndicazione Anno Solare=%2\r\n")
                    .arg(start, year)
                    .toLatin1());
    }
    // Reaches the report window through the start window and the reports menu by clicks, then
    // waits until it is exposed and active so later clicks and the focus check land on it; a
    // failed QVERIFY returns from this helper only.
    void open() {
        windows().frmAvvio->show();
        QTest::mouseClick(windows().frmAvvio->imgRapporti, Qt::LeftButton);
        QTest::mouseClick(windows().frmMenuRapporti->btnApriPreventivi, Qt::LeftButton);
        QVERIFY(frm->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(frm));
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm));
    }
    // Sets every field a Save needs besides the number; `client` differs per call so two cards
    // saved in one test can be told apart.
    static void fill(TfrmRapporti* w, const QString& client) {
        w->txtLaboratorio->setText(QStringLiteral("Laboratorio Alfa"));
        w->txtCliente->setText(client);
        w->txtData->setText(QStringLiteral("03/02/2025"));
        w->txtAnalisi->setText(QStringLiteral("Chimica"));
        w->txtCampione->setText(QStringLiteral("Acqua"));
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

  private slots:
    // Order matters: the environment exists before the clock is fixed at 3 Feb 2025 09:00 and
    // before startUp, and frm can be taken only after startUp has created the windows.
    void init() {
        env = std::make_unique<TestEnv>();
        app().setClock([] { return QDateTime(QDate(2025, 2, 3), QTime(9, 0)); });
        startUp();
        frm = windows().frmRapporti;
        open();
    }
    // The program shuts down while the environment's files still exist; resetting env afterwards
    // removes them.
    void cleanup() {
        shutDown();
        env.reset();
    }

    // Two windows on one archive both propose 102/2025 after New; the first Save stores it, the
    // second finds the archive grown, stores 103/2025 as card 4 and says so.
    void twoWorkstationsOnOneFolderStoreTwoNumbers() {
        writeNumbering(QStringLiteral("100"), QStringLiteral("Sì"));
        writeArchive({QStringLiteral("100/2025"), QStringLiteral("101/2025")});
        // A second report window pointed at the same archive through lblFile stands for another
        // workstation.
        TfrmRapporti other;
        other.lblFile->setText(archive());
        other.show();
        click(frm->cmdNuovo);
        click(other.cmdNuovo);
        // Neither window has saved yet, so both count the same two cards and propose the same
        // number.
        QCOMPARE(frm->txtNumRap->text(), QStringLiteral("102/2025"));
        QCOMPARE(other.txtNumRap->text(), QStringLiteral("102/2025"));
        fill(frm, QStringLiteral("Rossi Srl"));
        fill(&other, QStringLiteral("Verdi Spa"));
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kInserita)});
        click(other.cmdSalva);
        // For the second window the store is reported first and the new number after it.
        QCOMPARE(env->takeMessages(),
                 (QList<ShownMessage>{info(kInserita), renumbered(QStringLiteral("103/2025"))}));
        QCOMPARE(other.txtNumRap->text(), QStringLiteral("103/2025"));
        // Card 4: the archive now holds 100, 101, 102 and this card.
        QCOMPARE(other.lblPosizione->text(), QStringLiteral("4"));
        QCOMPARE(numbers(archive()), (QStringList{QStringLiteral("100/2025"), QStringLiteral("101/2025"),
                                                  QStringLiteral("102/2025"), QStringLiteral("103/2025")}));
        // Saving the stored card again keeps its number and says nothing more.
        click(other.cmdSalva);
        QCOMPARE(env->takeMessages(), QList<ShownMessage>{info(kSalvata)});
        // The next New on either one follows the count as before.
        click(frm->cmdNuovo);
        // The archive ends at 103/2025, so the first window's next proposal is 104/2025 although
        // its previous proposal was 102/2025.
        QCOMPARE(frm->txtNumRap->text(), QStringLiteral("104/2025"));
    }

    // Another process holds the archive while it appends a report numbered as the proposal on screen:
    // Save waits for it, then counts again.
    void saveWaitsForAnotherProcessAppending() {
        // Three cards, so New proposes 4; the child process below appends a card numbered 4 while
        // holding the lock.
        writeArchive({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        click(frm->cmdNuovo);
        fill(frm, QStringLiteral("Rossi Srl"));
        QCOMPARE(frm->txtNumRap->text(), QStringLiteral("4"));
        const QByteArray theirs = report(QStringLiteral("4"));
        const QByteArray native = QFile::encodeName(archive());
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        // The child takes a write lock on the whole archive, tells the parent through the pipe,
        // keeps the lock for 0.3 s while Save starts, then writes its card after the last whole
        // record and exits 0 only if all R bytes went out.
        const pid_t child = ::fork();
        if (child == 0) {
            // Only system calls here.
            const int fd = ::open(native.constData(), O_RDWR);
            // The zeroed l_start and l_len cover the file from byte 0 to its end, whatever its
            // size.
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            // F_SETLKW waits until the lock is granted; any failure exits with 1, which the
            // parent's WEXITSTATUS check turns into a test failure.
            if (fd < 0 || ::fcntl(fd, F_SETLKW, &fl) != 0) ::_exit(1);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1) ::_exit(1);
            ::usleep(300000);
            struct stat st {};
            ::fstat(fd, &st);
            // The end is rounded down to whole records: three cards give 3 * R, so a partial tail
            // would be written over.
            const off_t end = st.st_size / R * R;
            ::_exit(::pwrite(fd, theirs.constData(), R, end) == R ? 0 : 1);
        }
        // The parent blocks on this read until the child holds the lock, so Save is clicked only
        // while the archive is locked.
        char go = 0;
        QCOMPARE(::read(ready[0], &go, 1), 1);
        // Save has to wait for the lock; once it has it, it counts four cards, finds 4 gone and
        // stores 5.
        click(frm->cmdSalva);
        int status = 0;
        // waitpid collects the child; exit status 0 means its pwrite wrote all R bytes.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(ready[0]);
        ::close(ready[1]);
        QCOMPARE(env->takeMessages(),
                 (QList<ShownMessage>{info(kInserita), renumbered(QStringLiteral("5"))}));
        QCOMPARE(numbers(archive()),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5")}));
    }

    // One row per case; asked, saved and proposedAgain describe what Save does with the answer
    // yes, and rows with a question are also run with no.
    void numberAtSave_data() {
        QTest::addColumn<QStringList>("stored"); // numbers in the archive
        QTest::addColumn<int>("card");           // 0: a new card from New; p: stored card p
        QTest::addColumn<QString>("typed");      // null: the number on screen stays
        QTest::addColumn<QString>("appended");   // null: no other workstation saves meanwhile
        QTest::addColumn<QString>("saved");      // the number stored
        QTest::addColumn<int>("asked");          // the card named by the question, 0: no question
        QTest::addColumn<bool>("proposedAgain"); // the information box after the store

        const QStringList three{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        const QString none;
        auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        row("new, typed, free") << three << 0 << QStringLiteral("7") << none << QStringLiteral("7") << 0
                                << false;
        // A typed number card 2 holds is asked about, naming card 2, and stored as typed on yes.
        row("new, typed, taken") << three << 0 << QStringLiteral("2") << none << QStringLiteral("2") << 2
                                 << false;
        // Blanks are trimmed before the comparison and the store: "  2 " matches card 2 and is
        // stored as "2".
        row("new, typed with blanks, taken")
            << three << 0 << QStringLiteral("  2 ") << none << QStringLiteral("2") << 2 << false;
        // The first card counts as well: its number is found and the question names position 1.
        row("new, first card's number") << QStringList{QStringLiteral("1")} << 0 << QStringLiteral("1")
                                        << none << QStringLiteral("1") << 1 << false;
        // The comparison is letter-case sensitive: a1 beside A1 raises no question.
        row("new, letter case counts") << QStringList{QStringLiteral("A1")} << 0 << QStringLiteral("a1")
                                       << none << QStringLiteral("a1") << 0 << false;
        // The whole text is compared: 1 is not 1/2025.
        row("new, year suffix counts") << QStringList{QStringLiteral("1/2025")} << 0 << QStringLiteral("1")
                                       << none << QStringLiteral("1") << 0 << false;
        row("new, proposal kept") << three << 0 << none << none << QStringLiteral("4") << 0 << false;
        // Another workstation stored 4 after New: the archive now has four cards, so Save proposes
        // 5 instead, stores it without a question and reports the new number.
        row("new, proposal taken meanwhile")
            << three << 0 << none << QStringLiteral("4") << QStringLiteral("5") << 0 << true;
        // The archive grew by one card since New, so the proposal is redone as 5 (four cards plus
        // one); card 4 already holds 5, so the user is also asked, naming card 4, and on yes the
        // renumbering is reported.
        row("new, proposal and the next one taken meanwhile")
            << three << 0 << none << QStringLiteral("5") << QStringLiteral("5") << 4 << true;
        // The archive 1, 2, 4 still yields the proposal 4 from its count, which card 3 holds: the
        // question names card 3; nothing is proposed again because the archive did not change.
        row("new, proposal typed earlier on a card")
            << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")} << 0 << none << none
            << QStringLiteral("4") << 3 << false;
        // A typed number taken meanwhile is asked about, naming the appended card 4, and is never
        // replaced by a new proposal.
        row("new, typed number taken meanwhile")
            << three << 0 << QStringLiteral("9") << QStringLiteral("9") << QStringLiteral("9") << 4 << false;
        // A stored card keeping its own number is not asked about, even though card 3 has the same
        // number.
        row("stored, own number kept beside an old duplicate")
            << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")} << 2 << none << none
            << QStringLiteral("2") << 0 << false;
        row("stored, changed to a free number")
            << three << 2 << QStringLiteral("9") << none << QStringLiteral("9") << 0 << false;
        // Changing stored card 2 to 3 asks, naming card 3.
        row("stored, changed to a taken number")
            << three << 2 << QStringLiteral("3") << none << QStringLiteral("3") << 3 << false;
        // The number typed on stored card 2 appears on the appended card 4 before Save, so the
        // question names card 4.
        row("stored, changed to a number taken meanwhile")
            << three << 2 << QStringLiteral("9") << QStringLiteral("9") << QStringLiteral("9") << 4 << false;
    }

    void numberAtSave() {
        QFETCH(QStringList, stored);
        QFETCH(int, card);
        QFETCH(QString, typed);
        QFETCH(QString, appended);
        QFETCH(QString, saved);
        QFETCH(int, asked);
        QFETCH(bool, proposedAgain);

        // A question is answered both ways, each on a fresh archive.
        const QList<bool> answers = asked ? QList<bool>{true, false} : QList<bool>{true};
        for (const bool yes : answers) {
            writeArchive(stored);
            if (card) {
                // Setting the position to card - 1 and clicking Avanti loads stored card `card`;
                // the check confirms the window reached it.
                frm->lblPosizione->setText(QString::number(card - 1));
                click(frm->cmdAvanti);
                QCOMPARE(frm->lblPosizione->text(), QString::number(card));
            } else {
                click(frm->cmdNuovo);
                fill(frm, QStringLiteral("Rossi Srl"));
            }
            // A null string means nothing typed; an empty but non-null string would still be
            // typed.
            if (!typed.isNull()) frm->txtNumRap->setText(typed);
            if (!appended.isNull()) appendElsewhere(archive(), appended);
            // The snapshot is taken after the other workstation's card, so a refusal is checked
            // against the archive as that workstation left it.
            const QByteArray before = fileBytes(archive());
            // Save is clicked from another panel; after a refusal the checks below require the
            // general data panel shown again and the focus on the number field.
            click(frm->btnRisultati_A);
            // The answer is queued just before Save, which takes it for the confirmation when one
            // is shown.
            env->answers = {yes};
            click(frm->cmdSalva);

            QList<ShownMessage> expected;
            if (asked) expected << question(saved, asked);
            if (yes) expected << info(card ? kSalvata : kInserita);
            if (yes && proposedAgain) expected << renumbered(saved);
            QCOMPARE(env->takeMessages(), expected);
            // A typed number on a new card stays on screen as typed (e.g. "  2 " while "2" is
            // stored); stored cards and untyped new cards show the saved number.
            QCOMPARE(frm->txtNumRap->text(), typed.isNull() || card ? saved : typed);
            if (yes) {
                // Record index of the stored card: p - 1 for stored card p, otherwise the count
                // before Save, e.g. four records (one appended) give index 4 and position 5.
                const qsizetype at = card ? card - 1 : before.size() / R;
                QCOMPARE(frm->lblPosizione->text(), QString::number(at + 1));
                QCOMPARE(numbers(archive()).value(at), saved);
                // A stored card is written over in place, keeping the size; a new card adds
                // exactly one record.
                QCOMPARE(fileBytes(archive()).size(), card ? before.size() : before.size() + R);
            } else {
                QCOMPARE(fileBytes(archive()), before);
                // After a refusal a stored card keeps its position and a new card still has none.
                QCOMPARE(frm->lblPosizione->text(), card ? QString::number(card) : QString());
                QVERIFY(!frm->panDatiGen->isHidden());
                QCOMPARE(QApplication::focusWidget(), frm->txtNumRap);
            }
        }
    }

    // The start number is empty and the year flag set; each round does New, Save (a new card) and
    // Save again (the stored card), so every save here takes the proposal or keeps its own number.
    void oneWorkstationTakingTheProposalsIsNeverAsked() {
        writeNumbering(QString(), QStringLiteral("Sì"));
        for (int k = 1; k <= 4; ++k) {
            click(frm->cmdNuovo);
            fill(frm, QStringLiteral("Cliente %1").arg(k));
            click(frm->cmdSalva);
            click(frm->cmdSalva);
        }
        // Card 1 is changed and saved again: its number is its own, so it raises no question.
        click(frm->cmdPrimo);
        frm->txtCampione->setText(QStringLiteral("Acqua di pozzo"));
        click(frm->cmdSalva);
        // Back through the menu: a new New after the window is shown again.
        click(frm->cmdEsci);
        // The window is left through the menu and shown again before the fifth New.
        open();
        click(frm->cmdNuovo);
        fill(frm, QStringLiteral("Cliente 5"));
        click(frm->cmdSalva);
        // Every message of the whole test must be an insert or save confirmation: no question and
        // no renumbering.
        for (const ShownMessage& m : env->takeMessages())
            QVERIFY2(m.kind == MsgKind::Information && (m.text == kInserita || m.text == kSalvata),
                     qPrintable(m.text));
        QCOMPARE(numbers(archive()),
                 (QStringList{QStringLiteral("1/2025"), QStringLiteral("2/2025"), QStringLiteral("3/2025"),
                              QStringLiteral("4/2025"), QStringLiteral("5/2025")}));
    }

    // The question about the taken number 2 is shown without the archive locked; while it is open,
    // another workstation renumbers card 2 and appends a card numbered 2, so Save asks again, now
    // naming card 4, and then stores the card as card 5.
    void askedWithoutTheLockAndAgainWhenTheArchiveChanged() {
        writeArchive({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        click(frm->cmdNuovo);
        fill(frm, QStringLiteral("Rossi Srl"));
        frm->txtNumRap->setText(QStringLiteral("2"));
        QList<bool> lockFree;
        // The hook still collects every message into env->messages, so takeMessages sees them, and
        // returns true for each.
        Messages::setHook([&](const ShownMessage& m) {
            env->messages << m;
            if (m.kind != MsgKind::Confirmation) return true;
            // Records whether another process could lock the archive while the question waits.
            lockFree << lockFreeForOthers(archive());
            if (lockFree.size() == 1) {
                // Meanwhile another workstation renumbers card 2 and stores a new card numbered 2.
                TArchivioSchede a(archive(), R);
                // Index 1 is the second record, i.e. card 2, which becomes 20.
                a.seek(1);
                a.writeNext(report(QStringLiteral("20")).constData());
                a.close();
                appendElsewhere(archive(), QStringLiteral("2"));
            }
            return true;
        });
        click(frm->cmdSalva);
        QCOMPARE(env->takeMessages(),
                 (QList<ShownMessage>{question(QStringLiteral("2"), 2), question(QStringLiteral("2"), 4),
                                      info(kInserita)}));
        // Both questions waited with the archive free for other workstations.
        QCOMPARE(lockFree, (QList<bool>{true, true}));
        QCOMPARE(numbers(archive()),
                 (QStringList{QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("3"),
                              QStringLiteral("2"), QStringLiteral("2")}));
        QCOMPARE(frm->lblPosizione->text(), QStringLiteral("5"));
    }
};

QTEST_MAIN(TstReportNumbers)
#include "tst_reportnumbers.moc"
