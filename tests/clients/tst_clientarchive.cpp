// The client card and Clienti.pro: browsing, storing, duplicating and clearing,
// checked on the screen, in the messages and in the bytes of the file.

#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "storage/posixfile.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/testenv.h"
#include "ui/aids.h"
#include "ui/messages.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace campionix;
using namespace campionix::test;

namespace {

// Size of one record. The archive is records laid back to back, so record i starts at byte i * R.
constexpr int R = TSchedaCliente::Size;

const QString kEmpty = QStringLiteral("L'archivio non contiene nessuna scheda.");
// Shown as an error when Clienti.pro cannot be opened, for example when it is a folder.
const QString kAccess =
    QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di "
                   "possedere i privilegi di scrittura nella cartella di installazione del programma.");
const QString kInserted = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString kSaved =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
const QString kNoName =
    QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il nome del cliente.");
// Warning shown when Duplica is pressed on a card that has no position in the archive.
const QString kNotStored = QStringLiteral("Attenzione: la duplicazione di una scheda può avvenire soltanto "
                                          "dopo che questa è stata inserita in archivio.");
const QString kDuplicated =
    QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                   "Al termine premere Salva per inserire la scheda in archivio.");

// A stored card: "Cliente <n>", with a province, the recontact flag and, when asked, an attachment.
QByteArray card(int n, const QString& recontact = kNo, bool attachment = false) {
    // Only the fields set below are filled; every other field keeps whatever TSchedaCliente starts
    // with.
    TSchedaCliente r;
    r.setText(u"Cliente", QStringLiteral("Cliente %1").arg(n));
    r.setText(u"ProvRes", QStringLiteral("MI"));
    r.setText(u"Email", QStringLiteral("c%1@esempio.it").arg(n));
    r.setText(u"Ricontatta", recontact);
    // Attachment 3 has a description but no file name, so tests see description labels emptied
    // independently of file labels.
    if (attachment) {
        r.setText(u"File01", QStringLiteral("analisi.pdf"));
        r.setText(u"Desc01", QStringLiteral("Referto"));
        r.setText(u"Desc03", QStringLiteral("Solo descrizione"));
    }
    return r.bytes();
}

// Cards 1 to count in order, so card n is record n-1 and appears at position n.
QByteArray cards(int count) {
    QByteArray out;
    for (int n = 1; n <= count; ++n)
        out += card(n);
    return out;
}

TSchedaCliente recordOf(const QByteArray& file, int index) {
    TSchedaCliente r;
    // The cast does the multiplication in qsizetype. A file shorter than the record yields fewer
    // bytes.
    r.setBytes(file.mid(qsizetype(index) * R, R));
    return r;
}

// The client card shown in a temporary program folder, with Clienti.pro as given.
struct Card {
    // Temporary program folder for the window; its messages list collects every message the window
    // shows.
    TestEnv env;
    TfrmClienti w;
    // Writes the archive before the window is shown. A nullptr leaves Clienti.pro absent.
    explicit Card(const QByteArray* archive = nullptr) {
        if (archive) write(*archive);
        w.show();
        w.activateWindow();
        // Only warns; tests that depend on focus check it themselves.
        if (!QTest::qWaitForWindowActive(&w)) qWarning("client card not active");
    }
    QString file() const { return env.path(kClientiFile); }
    void write(const QByteArray& bytes) const {
        QFile f(file());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qWarning("cannot write the archive");
    }
    // Reads Clienti.pro back, so tests compare the bytes actually on disk.
    QByteArray bytes() const { return test::fileBytes(file()); }
    // F first, P previous, N next, L last, S store, D duplicate, C clear (Nuovo).
    void run(const QString& commands) {
        for (QChar c : commands) {
            PictureButton* b = nullptr;
            switch (c.unicode()) {
            case u'F':
                b = w.cmdPrimo;
                break;
            case u'P':
                b = w.cmdIndietro;
                break;
            case u'N':
                b = w.cmdAvanti;
                break;
            case u'L':
                b = w.cmdUltimo;
                break;
            case u'S':
                b = w.cmdSalva;
                break;
            case u'D':
                b = w.cmdDuplica;
                break;
            case u'C':
                b = w.cmdNuovo;
                break;
            // Any other character is skipped.
            default:
                continue;
            }
            // Each click runs its handler to completion before the next command starts.
            b->click();
        }
    }
    // 1-based position of the shown card in the archive, empty for a card not yet stored.
    QString position() const { return w.lblPosizione->text(); }
    // The field that has, or gets when the window is active, the focus.
    QString focused() const { return w.focusWidget() ? w.focusWidget()->objectName() : QString(); }
};

} // namespace

class TestClientArchive : public QObject {
    Q_OBJECT
  private slots:
    void emptyArchive_data();
    void emptyArchive();
    void browsing_data();
    void browsing();
    void storeNeedsAName_data();
    void storeNeedsAName();
    void storeAppendsOnceThenOverwrites();
    void storeOverwritesTheShownCard();
    void recontactFlag();
    void duplicate();
    void duplicateNeedsAStoredCard();
    void clearTheScreen_data();
    void clearTheScreen();
    void archiveOutOfReach_data();
    void archiveOutOfReach();
    void linkInPlaceOfTheArchive();
    void saveWaitingForAnotherWorkstationSaysSo();
};

void TestClientArchive::emptyArchive_data() {
    // exists false leaves Clienti.pro absent; true writes it with no bytes.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("command");
    for (bool exists : {false, true})
        for (const char* command : {"F", "L", "N", "P"})
            QTest::addRow("%s %s", exists ? "empty" : "missing", command)
                << exists << QString::fromLatin1(command);
}

// Each arrow on an empty or missing archive says so, leaves the screen alone and leaves a 0-byte file.
void TestClientArchive::emptyArchive() {
    QFETCH(bool, exists);
    QFETCH(QString, command);
    const QByteArray none;
    // none is an empty byte array, so the file exists but holds no record.
    Card c(exists ? &none : nullptr);
    QCOMPARE(QFile::exists(c.file()), exists);
    c.w.txtCliente->setText(QStringLiteral("Sul video"));
    c.run(command);
    QCOMPARE(c.env.messages, QList<ShownMessage>{info(kEmpty)});
    // Either way a 0-byte file is left: a missing archive gets created, and an empty one is not
    // written to.
    QCOMPARE(QFileInfo(c.file()).size(), 0);
    QVERIFY(QFileInfo(c.file()).isFile());
    QCOMPARE(c.position(), QString());
    // The text typed before the arrow survives it.
    QCOMPARE(c.w.txtCliente->text(), QStringLiteral("Sul video"));
}

void TestClientArchive::browsing_data() {
    QTest::addColumn<QString>("commands");
    QTest::addColumn<int>("position");
    // A new card has no position, so N and P both start from the first card.
    QTest::newRow("next from a new card shows the first") << "N" << 1;
    QTest::newRow("previous from a new card shows the first") << "P" << 1;
    QTest::newRow("first") << "F" << 1;
    QTest::newRow("last") << "L" << 3;
    QTest::newRow("next") << "FN" << 2;
    QTest::newRow("previous") << "LP" << 2;
    QTest::newRow("next at the last card does nothing") << "LN" << 3;
    QTest::newRow("previous at the first card does nothing") << "FP" << 1;
    // Five Ns from a new card go to 1, 2 and 3, then stay at 3.
    QTest::newRow("no wrap forwards") << "NNNNN" << 3;
    QTest::newRow("no wrap backwards") << "LPPPP" << 1;
    // The window starts with Cliente 4 typed, so storing it appends a fourth card.
    QTest::newRow("storing a new card") << "S" << 4;
}

// Three stored cards (a fragment after them is no card); no arrow ever shows a message here.
void TestClientArchive::browsing() {
    QFETCH(QString, commands);
    QFETCH(int, position);
    // The 100 bytes after three records form a partial record that does not count as a card, so
    // Last shows 3.
    const QByteArray archive = cards(3) + QByteArray(100, 'x');
    Card c(&archive);
    c.w.txtCliente->setText(QStringLiteral("Cliente 4"));
    c.run(commands);
    // Only the S row shows this message; removing it lets every row expect no messages at all.
    c.env.messages.removeAll(info(kInserted));
    QCOMPARE(c.env.messages, QList<ShownMessage>{});
    QCOMPARE(c.position(), QString::number(position));
    QCOMPARE(c.w.txtCliente->text(), QStringLiteral("Cliente %1").arg(position));
    if (position <= 3) {
        QCOMPARE(c.w.txtEmail->text(), QStringLiteral("c%1@esempio.it").arg(position));
        QCOMPARE(c.w.txtProvRes->currentText(), QStringLiteral("MI"));
        // The stored province appears as the combo's text, with no list entry selected.
        QCOMPARE(c.w.txtProvRes->currentIndex(), -1);
    }
}

void TestClientArchive::storeNeedsAName_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    // A name made only of blanks counts as no name.
    QTest::newRow("spaces only") << "    ";
}

void TestClientArchive::storeNeedsAName() {
    QFETCH(QString, name);
    Card c;
    c.w.txtCliente->setText(name);
    c.w.txtNote->setText(QStringLiteral("una nota"));
    c.w.txtNote->setFocus();
    c.run(QStringLiteral("S"));
    QCOMPARE(c.env.messages, QList<ShownMessage>{warning(kNoName)});
    // Focus moves from the notes to the name box that needs filling.
    QCOMPARE(c.focused(), QStringLiteral("txtCliente"));
    QVERIFY(!QFile::exists(c.file())); // the archive is not even opened
    QCOMPARE(c.position(), QString());
}

// A new card is appended once; storing again overwrites it.
void TestClientArchive::storeAppendsOnceThenOverwrites() {
    const QByteArray archive = cards(3);
    Card c(&archive);
    // The record stores the trimmed name, while the box keeps the blanks as typed.
    c.w.txtCliente->setText(QStringLiteral("  Nuovo Cliente  "));
    // ZZ is typed as edit text in the birth-province combo and stored as such.
    c.w.txtProvNasc->setEditText(QStringLiteral("ZZ"));
    c.run(QStringLiteral("S"));
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(kInserted)});
    QCOMPARE(c.position(), QStringLiteral("4"));
    // Appended after the three existing records.
    QCOMPARE(c.bytes().size(), 4 * R);
    QCOMPARE(c.w.txtCliente->text(), QStringLiteral("  Nuovo Cliente  ")); // stays as typed

    c.w.txtNote->setText(QStringLiteral("seconda volta"));
    c.run(QStringLiteral("S"));
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(kSaved)});
    QCOMPARE(c.position(), QStringLiteral("4"));
    const QByteArray file = c.bytes();
    QCOMPARE(file.size(), 4 * R);
    // The first three records are untouched, byte for byte.
    QCOMPARE(file.left(3 * R), archive);
    const TSchedaCliente stored = recordOf(file, 3);
    QCOMPARE(stored.text(u"Cliente"), QStringLiteral("Nuovo Cliente"));
    QCOMPARE(stored.text(u"ProvNasc"), QStringLiteral("ZZ"));
    QCOMPARE(stored.text(u"Note"), QStringLiteral("seconda volta"));
    // The record begins with a length byte of 0x0D, which is 13, the length of the trimmed name,
    // followed by the name itself.
    QCOMPARE(file.mid(3 * R, 14), QByteArray("\x0D"
                                             "Nuovo Cliente"));
}

void TestClientArchive::storeOverwritesTheShownCard() {
    const QByteArray archive = cards(3);
    Card c(&archive);
    // FN shows card 2, so storing must overwrite record 1 rather than append.
    c.run(QStringLiteral("FN"));
    c.w.txtCliente->setText(QStringLiteral("Cliente Due"));
    c.run(QStringLiteral("S"));
    QCOMPARE(c.env.messages, QList<ShownMessage>{info(kSaved)});
    QCOMPARE(c.position(), QStringLiteral("2"));
    const QByteArray file = c.bytes();
    QCOMPARE(file.size(), 3 * R);
    QCOMPARE(file.left(R), archive.left(R));
    QCOMPARE(file.mid(2 * R), archive.mid(2 * R));
    QCOMPARE(recordOf(file, 1).text(u"Cliente"), QStringLiteral("Cliente Due"));
    // Card 2's unchanged e-mail is written back from the screen.
    QCOMPARE(recordOf(file, 1).text(u"Email"), QStringLiteral("c2@esempio.it"));
}

// The flag is stored as "Sì"/"No" in Windows-1252; any other content leaves the box as it was.
void TestClientArchive::recontactFlag() {
    // Record 1 (position 2) is all zero bytes, and record 3 holds Forse, which is neither Sì nor
    // No.
    const QByteArray archive =
        card(1, kSi) + QByteArray(R, '\0') + card(3, kNo) + card(4, QStringLiteral("Forse"));
    Card c(&archive);
    c.run(QStringLiteral("F"));
    QVERIFY(c.w.chkRicontatta->isChecked());
    c.run(QStringLiteral("N")); // all zero bytes: the box keeps its state
    QCOMPARE(c.position(), QStringLiteral("2"));
    QVERIFY(c.w.chkRicontatta->isChecked());
    c.run(QStringLiteral("N"));
    QVERIFY(!c.w.chkRicontatta->isChecked());
    c.run(QStringLiteral("N"));
    // Forse also leaves the box as the previous card set it, unchecked.
    QVERIFY(!c.w.chkRicontatta->isChecked());

    // Clears the screen, then stores a fifth card with the flag set.
    c.run(QStringLiteral("C"));
    c.w.txtCliente->setText(QStringLiteral("Da richiamare"));
    c.w.chkRicontatta->setChecked(true);
    c.run(QStringLiteral("S"));
    QCOMPARE(c.position(), QStringLiteral("5"));
    // A length byte of 2, followed by the two characters of Sì in Windows-1252.
    QCOMPARE(c.bytes().mid(4 * R + 1863, 3), QByteArray("\x02\x53\xEC"));
    c.run(QStringLiteral("FL"));
    QVERIFY(c.w.chkRicontatta->isChecked());
    c.w.chkRicontatta->setChecked(false);
    // Unchecking and storing again overwrites the same record with No.
    c.run(QStringLiteral("S"));
    QCOMPARE(c.bytes().mid(4 * R + 1863, 3), QByteArray("\x02\x4E\x6F"));
}

// Duplicating card 2 and storing appends a copy without attachments; card 2 stays as it was.
void TestClientArchive::duplicate() {
    const QByteArray archive = card(1) + card(2, kSi, true) + card(3);
    Card c(&archive);
    // Shows card 2, the one with attachments and the flag set.
    c.run(QStringLiteral("FN"));
    QCOMPARE(c.w.lblFile01->text(), QStringLiteral("analisi.pdf"));
    QCOMPARE(c.w.lblDesc03->text(), QStringLiteral("Solo descrizione"));
    c.w.txtNote->setFocus();
    c.run(QStringLiteral("D"));
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(kDuplicated)});
    // A duplicate has no position, so the next store appends instead of overwriting card 2.
    QCOMPARE(c.position(), QString());
    for (QLabel* l :
         {c.w.lblFile01, c.w.lblFile02, c.w.lblFile03, c.w.lblDesc01, c.w.lblDesc02, c.w.lblDesc03})
        QCOMPARE(l->text(), QString());
    QCOMPARE(c.w.txtCliente->text(), QStringLiteral("Cliente 2"));
    QVERIFY(c.w.chkRicontatta->isChecked());
    QCOMPARE(c.focused(), QStringLiteral("txtCliente"));
    // Duplicating alone writes nothing to the file.
    QCOMPARE(c.bytes(), archive);

    c.run(QStringLiteral("S"));
    QCOMPARE(c.env.takeMessages(), QList<ShownMessage>{info(kInserted)});
    QCOMPARE(c.position(), QStringLiteral("4"));
    const QByteArray file = c.bytes();
    QCOMPARE(file.size(), 4 * R);
    QCOMPARE(file.left(3 * R), archive);
    const TSchedaCliente copy = recordOf(file, 3);
    const TSchedaCliente original = recordOf(archive, 1);
    for (const FieldDef& f : kClienteFields) {
        // Fields numbered above zero are attachment fields. The copy stores them empty and stores
        // every other field as card 2 had it.
        const bool attachment = f.number > 0;
        QCOMPARE(copy.text(f), attachment ? QString() : original.text(f));
    }
}

void TestClientArchive::duplicateNeedsAStoredCard() {
    const QByteArray archive = cards(2);
    Card c(&archive);
    c.w.txtCliente->setText(QStringLiteral("Mai salvato"));
    c.run(QStringLiteral("D"));
    QCOMPARE(c.env.messages, QList<ShownMessage>{warning(kNotStored)});
    QCOMPARE(c.w.txtCliente->text(), QStringLiteral("Mai salvato"));
    // A refused duplication writes nothing and leaves the screen as it was.
    QCOMPARE(c.bytes(), archive);
}

void TestClientArchive::clearTheScreen_data() {
    QTest::addColumn<bool>("byShowing");
    QTest::newRow("Nuovo") << false;
    // Hiding and showing the window again clears it the same way Nuovo does.
    QTest::newRow("window shown again") << true;
}

void TestClientArchive::clearTheScreen() {
    QFETCH(bool, byShowing);
    const QByteArray archive = card(1) + card(2, kSi, true);
    Card c(&archive);
    c.run(QStringLiteral("L"));
    // Selects a province entry so that the reset to index -1 can be observed.
    c.w.txtProvNasc->setCurrentIndex(3);
    c.w.txtNote->setFocus();
    QCOMPARE(c.position(), QStringLiteral("2"));
    if (byShowing) {
        c.w.hide();
        c.w.show();
        c.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c.w));
    } else {
        c.run(QStringLiteral("C"));
    }
    // Every line edit in the window must be empty, whatever its name.
    for (QLineEdit* e : c.w.findChildren<QLineEdit*>())
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    for (QComboBox* box : {c.w.txtProvNasc, c.w.txtProvRes}) {
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QString());
    }
    QVERIFY(!c.w.chkRicontatta->isChecked());
    for (QLabel* l : {c.w.lblFile01, c.w.lblDesc01, c.w.lblDesc03, c.w.lblPosizione})
        QCOMPARE(l->text(), QString());
    QCOMPARE(c.focused(), QStringLiteral("txtCliente"));
    QCOMPARE(c.env.messages, QList<ShownMessage>{});
    // Clearing touches only the screen, never the file.
    QCOMPARE(c.bytes(), archive);
}

void TestClientArchive::archiveOutOfReach_data() {
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("positionBefore");
    QTest::addColumn<QString>("positionAfter");
    QTest::newRow("first") << "F"
                           << ""
                           << "";
    QTest::newRow("last") << "L"
                          << "2"
                          << "2";
    QTest::newRow("next from a new card") << "N"
                                          << ""
                                          << "";
    QTest::newRow("next") << "N"
                          << "1"
                          << "1";
    QTest::newRow("previous") << "P"
                              << "2"
                              << "2";
    QTest::newRow("store a new card") << "S"
                                      << ""
                                      << "";
    QTest::newRow("store over a card") << "S"
                                       << "2"
                                       << "2";
    // Duplicate clears the position and the attachment labels even when the archive cannot be
    // reached.
    QTest::newRow("duplicate") << "D"
                               << "2"
                               << "";
}

// Clienti.pro is a folder: every command reports the access error and no file is made.
void TestClientArchive::archiveOutOfReach() {
    QFETCH(QString, commands);
    QFETCH(QString, positionBefore);
    QFETCH(QString, positionAfter);
    Card c;
    // A folder named Clienti.pro, which the window cannot open as a file.
    QVERIFY(QDir(c.env.folder()).mkdir(kClientiFile));
    c.w.txtCliente->setText(QStringLiteral("Mario Rossi"));
    c.w.lblFile01->setText(QStringLiteral("a.pdf"));
    // Sets the position label directly, so each row starts from its own position.
    c.w.lblPosizione->setText(positionBefore);
    c.run(commands);
    QCOMPARE(c.env.messages, QList<ShownMessage>{error(kAccess)});
    QCOMPARE(c.position(), positionAfter);
    QCOMPARE(c.w.txtCliente->text(), QStringLiteral("Mario Rossi"));
    // Only Duplica empties the attachment label; every other command leaves the screen unchanged.
    QCOMPARE(c.w.lblFile01->text(), commands == u"D" ? QString() : QStringLiteral("a.pdf"));
    // No file replaces the folder.
    QVERIFY(QFileInfo(c.file()).isDir());
}

// Clienti.pro is a symbolic link to a file of the workstation: nothing is read or written through
// it, and the warning names it.
void TestClientArchive::linkInPlaceOfTheArchive() {
    Card c;
    QTemporaryDir home;
    const QString personal = home.filePath(QStringLiteral("appunti.txt"));
    // A file outside the program folder, with content to compare afterwards.
    QVERIFY(writeFileBytes(personal, "personal notes"));
    QVERIFY(QFile::link(personal, c.file()));
    c.w.txtCliente->setText(QStringLiteral("Mario Rossi"));
    // Store and First each meet the link, and each is refused.
    c.run(QStringLiteral("S"));
    c.run(QStringLiteral("F"));
    const ShownMessage refused = warning(linkRefusalMessage(c.file()));
    // Two refusals, one per command, each naming the link's path.
    QCOMPARE(c.env.messages, (QList<ShownMessage>{refused, refused}));
    QCOMPARE(fileBytes(personal), QByteArray("personal notes"));
    QVERIFY(QFileInfo(c.file()).isSymLink());
}

// A backup on another workstation reads Clienti.pro under its lock: the save waits for it, and
// the status line says so while it waits; afterwards the card is stored.
void TestClientArchive::saveWaitingForAnotherWorkstationSaysSo() {
    const QByteArray archive = cards(2);
    Card c(&archive);
    showLockWaits();
    // Removes the wait notice however the test ends, so later tests run without it.
    const auto stop = qScopeGuard([] { Posix::FileLock::setWaitNotice({}); });
    QStringList painted;
    // Records the status line's text at every paint. A sentence shown only while the save waits is
    // then caught, even though the line is restored afterwards.
    struct Watch : QObject {
        QLabel* line;
        QStringList* painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) *painted << line->text();
            // Returns false so painting carries on normally.
            return false;
        }
    } watch;
    watch.line = c.w.panInfo;
    watch.painted = &painted;
    c.w.panInfo->installEventFilter(&watch);
    int ready[2];
    // The pipe lets the child report that it holds the lock before the save starts.
    QVERIFY(::pipe(ready) == 0);
    const QByteArray path = QFile::encodeName(c.file());
    // The child plays the other workstation. The lock belongs to the child process, so it is
    // released when the child exits.
    const pid_t backup = ::fork();
    // After fork the child uses only system calls and leaves through _exit, so the parent's Qt
    // objects and exit handlers do not run a second time.
    if (backup == 0) {
        const int fd = ::open(path.constData(), O_RDONLY);
        // A zero start and length with SEEK_SET cover the whole file, and F_SETLKW waits if the
        // lock is not free at once.
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLKW, &fl);
        // Signals the parent only once the read lock is held.
        if (::write(ready[1], "x", 1) != 1) ::_exit(1);
        ::usleep(400000);
        ::_exit(0);
    }
    char x;
    // Blocks until the child holds the lock, so the save below has to wait.
    QCOMPARE(::read(ready[0], &x, 1), ssize_t(1));
    // Status text before the save, used to check that it is restored.
    const QString before = c.w.panInfo->text();
    c.w.txtCliente->setText(QStringLiteral("Mario Rossi"));
    // Blocks until the child releases the lock, after roughly 400 ms; the wait sentence is painted
    // meanwhile.
    c.run(QStringLiteral("S"));
    ::waitpid(backup, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // If the sentence never appeared, the joined list of painted texts is printed.
    QVERIFY2(painted.contains(lockWaitSentence()), qPrintable(painted.join(u'|')));
    QCOMPARE(c.env.messages, QList<ShownMessage>{info(kInserted)});
    // Once the wait ended, the card was appended as a third record.
    QCOMPARE(c.bytes().size(), 3 * R);
    QCOMPARE(c.w.panInfo->text(), before);
}

// Creates the application, then runs the slots.
QTEST_MAIN(TestClientArchive)
#include "tst_clientarchive.moc"
