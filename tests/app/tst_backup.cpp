// The backup window as a user meets it: from the main menu, a copy into a
// chosen folder, a damaged card restored from it, a crafted copy refused, a
// cancel, a full disk, and a restore cut short on its third file.
#include "app/frmavvio.h"
#include "app/frmbackup.h"
#include "app/windows.h"
#include "core/backup.h"
#include "storage/archivio.h"
#include "storage/inifile.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/processtools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Offscreen, the windows lie on a screen of 1366x768, the size the window is finished for:
// the question before a restore is placed by the room on that screen.
const bool screenOf1366x768 = [] {
    // The lambda runs during static initialisation, before QTEST_MAIN builds the application, so
    // the offscreen platform already sees the screen configuration when it starts. It acts only
    // when the variable is exactly "offscreen"; any other platform, or an unset variable, is left
    // as it was.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CAMPIONIX_FIXTURES "/schermo-1366x768.json");
    // The returned value only gives the lambda a constant to initialise; the work is the change to
    // the environment above.
    return true;
}();

// A failed write makes QVERIFY return from this helper alone, so the calling test records the
// failure and carries on with whatever the file now holds.
void put(const QString& path, const QByteArray& bytes) {
    QVERIFY(writeFileBytes(path, bytes));
}

// Random bytes barely compress, so a file made of them keeps close to its full size inside a zip.
// The test that cancels uses this to keep a progress window open long enough, and the size-limit
// tests use it to overrun the limit. Qt::Uninitialized skips zero-filling because every byte is
// overwritten in the loop.
QByteArray noise(int size) {
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Builds `count` client cards back to back, with accented text in two fields. The output depends
// only on `count`, so a later call such as clientCards(4) gives the same bytes and can stand as
// the expected content of a restored archive.
QByteArray clientCards(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        TSchedaCliente c;
        c.setText(u"Cliente"_s, u"Cliente numero %1 è qui"_s.arg(i));
        c.setText(u"ComuneRes"_s, u"Forlì"_s);
        out += c.bytes();
    }
    return out;
}

// Maps each file's path, relative to `folder`, to its bytes, descending into subfolders and
// including hidden and system files; an attachment appears as "Documenti_Allegati/name". Only
// files are listed, so an empty folder leaves no trace, and the sorted QMap makes two snapshots
// compare equal regardless of the order they were read in.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(folder).relativeFilePath(p), fileBytes(p));
    }
    return out;
}

// Lists only the top level of `folder`, sorted by name. Tests use it to show that a refused or
// cancelled copy left no zip or partly written file beside the copies that should be there.
QStringList filesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Each test gets a new program folder and a new, separate folder for copies. The clock is fixed,
// so the name of every copy and automatic copy is known in advance.
class TestBackupWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // The folder outside the program folder where the tests save and look for copies; cleanup
    // removes it before the program folder.
    std::unique_ptr<QTemporaryDir> copies;

    // The program folder of a laboratory at work.
    void fillProgram() {
        // Four client cards; the summary of the restore table later reads "(4 schede)" for this
        // archive.
        put(env->path(u"Clienti.pro"_s), clientCards(4));
        // Each archive's size is a whole multiple of its record size.
        put(env->path(u"Parametri_Chimici.pro"_s), QByteArray(2 * TSchedaModello::Size, 'm'));
        put(env->path(u"2024.rap"_s), QByteArray(3 * TSchedaRapporto::Size, 'r'));
        // An attachment whose name has accents and spaces, inside a subfolder, so the copy has to
        // carry nested paths and non-ASCII names.
        put(env->path(u"Documenti_Allegati/Analisi è già fatta.pdf"_s), "%PDF " + QByteArray(3000, 'a'));
        put(env->path(u"Campionix"_s), "program");
        env->writePasswordStore();
        // The laboratory name lets the tests check that the settings file comes back from the copy
        // with its own content.
        iniWrite(env->path(u"Campionix.ini"_s), u"Laboratorio"_s, u"Nome"_s, u"Laboratorio Rossi"_s);
    }

    // Clicks a button of the backup window opened from the main menu, with `drive` inside.
    void inWindow(const std::function<void(TfrmBackup&)>& drive) {
        // The window is built on the stack, shown, and destroyed when `drive` returns. Each call
        // therefore gets a fresh window that reads the settings again, which is how a restore
        // remembered in the settings can be seen from a new window.
        TfrmBackup w;
        w.show();
        drive(w);
    }

    // Returns a path only when the copies folder holds exactly one zip. None, or two or more, give
    // an empty string, so folderRule can read emptiness as "no copy was made".
    QString theZip() {
        const QStringList zips = QDir(copies->path()).entryList({u"*.zip"_s}, QDir::Files);
        return zips.size() == 1 ? copies->filePath(zips[0]) : QString();
    }

  private slots:
    // The program's windows are not started here; only the test of the main menu starts them, and
    // it also shuts them down.
    void init() {
        env = std::make_unique<TestEnv>();
        copies = std::make_unique<QTemporaryDir>();
        // With the clock at 17:40:12, copies are named by the minute, as in
        // "Campionix_copia_2024-03-05_17-40.zip"; the seconds do not appear.
        app().setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(17, 40, 12)); });
        fillProgram();
    }
    // The copies folder goes first, then the program folder, which is the reverse of the order in
    // which init creates them.
    void cleanup() {
        copies.reset();
        env.reset();
    }

    // The picture on the main menu, its sentence, its key; the window and its commands.
    void openedFromTheMainMenu() {
        // startUp builds the main windows so that the picture on the menu exists and can be
        // clicked.
        startUp();
        TfrmAvvio* menu = windows().frmAvvio;
        QVERIFY(menu->imgBackup);
        QCOMPARE(menu->imgBackup->accessibleName(), u"Copia di sicurezza"_s);
        QCOMPARE(menu->imgBackup->toolTip(), u"Crea o ripristina una copia di sicurezza dei dati. (Alt+B)"_s);
        QStringList captions, buttons;
        // Each time the backup window opens modally, this records its title and the text of its
        // three buttons, then returns Rejected so the window closes without anyone answering it.
        env->onModal = [&](QDialog* d) {
            captions << d->windowTitle();
            for (const QString& n : {u"btnCrea"_s, u"btnRipristina"_s, u"btnChiudi"_s})
                if (auto* b = d->findChild<QPushButton*>(n)) buttons << b->text();
            return int(QDialog::Rejected);
        };
        // The click opens the window once; Alt+B opens it a second time, so modalNames ends with
        // two entries, and captions and buttons hold the first opening first.
        QTest::mouseClick(menu->imgBackup, Qt::LeftButton);
        // The menu must be shown and active again before the key is sent, because Alt+B reaches
        // only the active window.
        switchWindow(nullptr, menu);
        menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(menu));
        QTest::keyClick(menu, Qt::Key_B, Qt::AltModifier);
        QCOMPARE(env->modalNames, (QStringList{u"frmBackup"_s, u"frmBackup"_s}));
        QCOMPARE(captions.first(), u" Copia di sicurezza"_s);
        // The first three texts belong to the first opening; the second opening appends three more
        // after them.
        QCOMPARE(buttons.mid(0, 3), (QStringList{u"Crea copia…"_s, u"Ripristina…"_s, u"Chiudi"_s}));
        shutDown();
    }

    // A new user makes a copy, damages a card, restores the copy and finds the card back.
    void copyDamageRestore() {
        // The state before any copy, which is what the restore must bring back, apart from the
        // settings and the attachment added later.
        const QMap<QString, QByteArray> original = snapshot(env->folder());
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        inWindow([&](TfrmBackup& w) {
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
            // The name comes from the fixed clock: date, then hours and minutes.
            const QString zip = copies->filePath(u"Campionix_copia_2024-03-05_17-40.zip"_s);
            QVERIFY(QFile::exists(zip));
            // The size uses a decimal comma, and the path follows the count after a blank line.
            QCOMPARE(env->takeMessages(),
                     QList<ShownMessage>{
                         info(u"La copia di sicurezza è stata creata: 6 file, 0,1 MB.\r\n\r\n"_s + zip)});
            // The chosen folder is stored in the settings file, and the window's label shows it
            // straight away.
            QCOMPARE(iniRead(env->path(u"Campionix.ini"_s), u"Copia di sicurezza"_s, u"Cartella"_s),
                     copies->path());
            QCOMPARE(w.lblCartella->text(), u"Cartella dell'ultima copia: "_s + copies->path());

            // The same minute again: a second file, the first one kept.
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
            // A second copy in the same minute gets "_2" instead of overwriting the first. The
            // second question starts from the folder remembered by the first copy.
            QVERIFY(QFile::exists(copies->filePath(u"Campionix_copia_2024-03-05_17-40_2.zip"_s)));
            QCOMPARE(env->folderStarts.last(), copies->path());
            env->takeMessages();
            // Removing the extra copy leaves only the first copy in the folder, where the
            // automatic copy of the restore will join it.
            QFile::remove(copies->filePath(u"Campionix_copia_2024-03-05_17-40_2.zip"_s));

            // A card damaged, an attachment added after the copy.
            QByteArray damaged = fileBytes(env->path(u"Clienti.pro"_s));
            // Overwrites ten bytes starting one byte into the second card. The file keeps its
            // length and its four cards, so only its content tells it apart from the copy.
            damaged.replace(TSchedaCliente::Size + 1, 10, "XXXXXXXXXX");
            put(env->path(u"Clienti.pro"_s), damaged);
            // This file is not in the copy; the restore has to leave it alone and name it in its
            // report.
            put(env->path(u"Documenti_Allegati/nuovo.txt"_s), "after the copy");
            const QMap<QString, QByteArray> beforeRestore = snapshot(env->folder());

            env->onChooseFile = [&](const QString&, const QString&) { return zip; };
            int rowsWhenAsked = -1;
            bool tableShown = false;
            // The hook records every message. At the confirmation it also notes the table's row
            // count and whether the table is visible, which shows the table was filled before the
            // question was asked. The restore then goes ahead, so returning true acts as a yes
            // here.
            Messages::setHook([&](const ShownMessage& m) {
                env->messages << m;
                if (m.kind == MsgKind::Confirmation) {
                    rowsWhenAsked = w.grdRipristino->rowCount();
                    tableShown = w.grdRipristino->isVisible();
                }
                return true;
            });
            QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
            QVERIFY(tableShown);
            // One row for each file in the copy.
            QCOMPARE(rowsWhenAsked, 6);
            QCOMPARE(w.grdRipristino->item(0, 0)->text(), u"Clienti.pro"_s);
            // Columns 1 and 3 read the same because the damage kept the file's length, so its size
            // and card count did not change.
            QCOMPARE(w.grdRipristino->item(0, 1)->text(), u"13,2 KB (4 schede)"_s);
            QCOMPARE(w.grdRipristino->item(0, 3)->text(), u"13,2 KB (4 schede)"_s);
            // The automatic copy goes into the same folder as the copies, under a name that uses
            // the same minute as the clock.
            const QString safety = copies->filePath(u"Campionix_prima_del_ripristino_2024-03-05_17-40.zip"_s);
            // The damaged archive and the settings (the copy's folder was written after it) come back;
            // the others already held the copy's bytes.
            QCOMPARE(
                env->takeMessages(),
                (QList<ShownMessage>{
                    {MsgKind::Confirmation, TfrmBackup::restoreQuestion()},
                    info(u"Il ripristino è stato completato. Ripristinati 2 file; 4 erano già uguali alla "
                         "copia.\r\n\r\n"
                         "I dati com'erano prima del ripristino sono nella copia automatica:\r\n"_s +
                         safety +
                         u"\r\n\r\nQuesti file non sono nella copia e sono rimasti come erano:\r\n"
                         "Documenti_Allegati/nuovo.txt"_s)}));
            // The expected folder is the original plus the new attachment. The settings file is
            // compared separately, because it now also records the copies folder and the restore.
            QMap<QString, QByteArray> expected = original;
            expected.insert(u"Documenti_Allegati/nuovo.txt"_s, "after the copy");
            QMap<QString, QByteArray> now = snapshot(env->folder());
            // The settings are the copy's, and remember the folder of the last copy and the restore.
            QCOMPARE(iniRead(env->path(u"Campionix.ini"_s), u"Laboratorio"_s, u"Nome"_s),
                     u"Laboratorio Rossi"_s);
            expected.remove(u"Campionix.ini"_s);
            now.remove(u"Campionix.ini"_s);
            QCOMPARE(now, expected);
            // The label joins the copies folder and the last restore, with the date written
            // day/month/year, the name of the copy, and the same counts as the message.
            const QString remembered =
                u"Cartella dell'ultima copia: "_s + copies->path() +
                u"\nUltimo ripristino: 05/03/2024 17:40, dalla copia "
                "Campionix_copia_2024-03-05_17-40.zip. Ripristinati 2 file; 4 erano già "
                "uguali alla copia."_s;
            QCOMPARE(w.lblCartella->text(), remembered);
            QVERIFY(!w.grdRipristino->isVisible());
            // A new window reads the same text from the settings, so the record of the restore is
            // kept on disk and not only in the open window.
            TfrmBackup again;
            QCOMPARE(again.lblCartella->text(), remembered);
            // The automatic copy holds the damaged state, verified.
            const Backup::Check before = Backup::verify(safety);
            QVERIFY(before.ok());
            QCOMPARE(before.entries.size(), 7);
            QTemporaryDir back;
            QVERIFY(Backup::restore(safety, back.path()).ok());
            QCOMPARE(fileBytes(back.filePath(u"Clienti.pro"_s)), beforeRestore.value(u"Clienti.pro"_s));
        });
    }

    // Where a copy goes: the folder proposed is the last one used, else the user's home, never the
    // program folder nor a folder inside it; one picked there is refused, saying why, and the
    // folder is asked again.
    void folderRule_data() {
        // Each row names places by key; the keys are resolved to real paths in folderRule. One
        // entry of "picked" is used per question, in order; "" stands for a cancel.
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QStringList>("picked"); // "" cancels
        QTest::addColumn<QStringList>("proposed");
        QTest::addColumn<bool>("made");
        QTest::newRow("first copy: the home")
            << u""_s << u"home"_s << QStringList{u"copies"_s} << QStringList{u"home"_s} << true;
        QTest::newRow("the last folder used")
            << u"copies"_s << u"home"_s << QStringList{u"copies"_s} << QStringList{u"copies"_s} << true;
        // A remembered folder that no longer exists falls back to the home.
        QTest::newRow("last folder gone")
            << u"gone"_s << u"home"_s << QStringList{u""_s} << QStringList{u"home"_s} << false;
        QTest::newRow("remembered: the program folder")
            << u"program"_s << u"home"_s << QStringList{u""_s} << QStringList{u"home"_s} << false;
        QTest::newRow("remembered: a folder inside")
            << u"inside"_s << u"home"_s << QStringList{u""_s} << QStringList{u"home"_s} << false;
        // A refused choice is answered with a warning and the question again, from the same
        // proposed folder; the second choice then makes the copy.
        QTest::newRow("program folder picked, then another")
            << u""_s << u"home"_s << QStringList{u"program"_s, u"copies"_s}
            << QStringList{u"home"_s, u"home"_s} << true;
        QTest::newRow("folder inside picked") << u""_s << u"home"_s << QStringList{u"inside"_s, u""_s}
                                              << QStringList{u"home"_s, u"home"_s} << false;
        QTest::newRow("new folder inside picked") << u""_s << u"home"_s << QStringList{u"new inside"_s, u""_s}
                                                  << QStringList{u"home"_s, u"home"_s} << false;
        // A path that climbs out of the copies folder with ".." and back into the program folder
        // must be recognised once resolved.
        QTest::newRow("written with ..") << u""_s << u"home"_s << QStringList{u"dot dot"_s, u""_s}
                                         << QStringList{u"home"_s, u"home"_s} << false;
        // A link in the home that points into the program folder must be judged by where it leads.
        QTest::newRow("a link to a folder inside") << u""_s << u"home"_s << QStringList{u"link"_s, u""_s}
                                                   << QStringList{u"home"_s, u"home"_s} << false;
        // When the home itself is inside the program folder, the proposal becomes the folder that
        // contains the program folder.
        QTest::newRow("a home inside the program folder")
            << u""_s << u"inside"_s << QStringList{u"copies"_s} << QStringList{u"parent"_s} << true;
    }
    void folderRule() {
        QFETCH(QString, remembered);
        QFETCH(QString, home);
        QFETCH(QStringList, picked);
        QFETCH(QStringList, proposed);
        QFETCH(bool, made);
        QTemporaryDir homeDir;
        // The link that the "link" row picks; it lives in the temporary home and points into the
        // program folder.
        QVERIFY(QFile::link(env->path(u"Documenti_Allegati"_s), homeDir.filePath(u"collegamento"_s)));
        // The ".." path climbs from the copies folder to its parent and then down by this name, so
        // it reaches the program folder only where both folders share a parent.
        const QString programName = QFileInfo(env->folder()).fileName();
        const QMap<QString, QString> places = {
            {u"copies"_s, copies->path()},
            {u"program"_s, env->folder()},
            {u"inside"_s, env->path(u"Documenti_Allegati"_s)},
            {u"new inside"_s, env->path(u"Copie/nuova"_s)},
            {u"dot dot"_s, copies->path() + u"/../"_s + programName + u"/Documenti_Allegati"_s},
            {u"link"_s, homeDir.filePath(u"collegamento"_s)},
            {u"home"_s, homeDir.path()},
            {u"gone"_s, copies->filePath(u"tolta"_s)},
            {u"parent"_s, QFileInfo(env->folder()).absolutePath()},
        };
        // The home is swapped for the test, and the scope guard puts the old value back on every
        // exit, including an early return from a failed check.
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(places.value(home)));
        const auto back = qScopeGuard([&] { qputenv("HOME", oldHome); });
        // An empty "remembered" means no copy folder is written to the settings, as before a first
        // copy.
        if (!remembered.isEmpty())
            iniWrite(env->path(u"Campionix.ini"_s), u"Copia di sicurezza"_s, u"Cartella"_s,
                     places.value(remembered));

        // The answers are used up one per question; once they run out, the empty string cancels,
        // so a window that kept asking would still come to an end.
        QStringList answers = picked;
        env->onChooseFolder = [&](const QString&, const QString&) {
            return answers.isEmpty() ? QString() : places.value(answers.takeFirst());
        };
        inWindow([&](TfrmBackup& w) { QTest::mouseClick(w.btnCrea, Qt::LeftButton); });
        QStringList expectedStarts;
        // The folders each question started from, in the order the questions were asked.
        for (const QString& p : std::as_const(proposed))
            expectedStarts << places.value(p);
        QCOMPARE(env->folderStarts, expectedStarts);
        QList<ShownMessage> expected;
        // In this table every pick that is neither a cancel nor the copies folder is a refused
        // one, and each such pick expects exactly one warning naming it.
        for (const QString& p : std::as_const(picked))
            if (!p.isEmpty() && p != u"copies"_s)
                expected << warning(TfrmBackup::insideProgramFolderMessage(places.value(p)));
        QList<ShownMessage> shown = env->takeMessages();
        // A successful copy ends with its information message; that last message is dropped so the
        // warnings can be compared on their own.
        if (made) {
            QVERIFY(!shown.isEmpty() && shown.last().kind == MsgKind::Information);
            shown.removeLast();
        }
        QCOMPARE(shown, expected);
        QCOMPARE(!theZip().isEmpty(), made);
        // Nothing of a copy was left in the program folder.
        QCOMPARE(QDir(env->folder()).entryList({u"*.zip"_s}, QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(env->path(u"Copie"_s)));
    }

    // The message says why a folder inside the program folder is refused; the summary of a restore.
    void texts() {
        // The message names the refused folder on a line of its own between the explanation and
        // the advice.
        QCOMPARE(
            TfrmBackup::insideProgramFolderMessage(u"/srv/Campionix/Documenti_Allegati"_s),
            u"Attenzione: la cartella scelta è la cartella del programma o una cartella al suo interno:\r\n"
            "/srv/Campionix/Documenti_Allegati\r\n\r\nUna copia di sicurezza salvata lì andrebbe persa "
            "insieme ai dati che deve proteggere. Scegliere un'altra cartella, meglio se su un altro disco o "
            "su una chiavetta USB."_s);
        // The summary's wording changes with the counts: one file takes the singular, no restored
        // file opens with "Nessun file ripristinato", and no unchanged file drops the second
        // clause.
        const struct {
            int restored, unchanged;
            const char16_t* text;
        } rows[] = {
            {2, 6, u"Ripristinati 2 file; 6 erano già uguali alla copia."},
            {1, 1, u"Ripristinato 1 file; 1 era già uguale alla copia."},
            {5, 0, u"Ripristinati 5 file."},
            {1, 0, u"Ripristinato 1 file."},
            {0, 8, u"Nessun file ripristinato: 8 erano già uguali alla copia."},
            {0, 1, u"Nessun file ripristinato: 1 era già uguale alla copia."},
        };
        for (const auto& r : rows)
            QCOMPARE(TfrmBackup::restoreSummary(r.restored, r.unchanged), QString::fromUtf16(r.text));
    }

    // A copy chosen inside the program folder is restored, but the automatic copy of the data goes to
    // the folder a copy is proposed in (here the home), never beside it.
    void automaticCopyNeverInTheProgramFolder() {
        // The home is set so that the folder proposed for the automatic copy is known.
        QTemporaryDir homeDir;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(homeDir.path()));
        const auto back = qScopeGuard([&] { qputenv("HOME", oldHome); });
        // The chosen copy sits inside the program folder; it is made directly, not through the
        // window.
        const QString zip = env->path(u"vecchia copia.zip"_s);
        QVERIFY(Backup::create(env->folder(), zip).ok());
        // With two cards instead of four, Clienti.pro is the only file that differs from the copy.
        put(env->path(u"Clienti.pro"_s), clientCards(2));
        env->onChooseFile = [&](const QString&, const QString&) { return zip; };
        inWindow([&](TfrmBackup& w) { QTest::mouseClick(w.btnRipristina, Qt::LeftButton); });
        // The automatic copy lands in the home, the folder a new copy would be proposed in, and
        // not beside the chosen zip.
        const QString safety = homeDir.filePath(u"Campionix_prima_del_ripristino_2024-03-05_17-40.zip"_s);
        const QList<ShownMessage> shown = env->takeMessages();
        // The two messages are the confirmation and the result.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1], info(u"Il ripristino è stato completato. Ripristinato 1 file; 5 erano già uguali "
                                "alla copia.\r\n\r\nI dati com'erano prima del ripristino sono nella copia "
                                "automatica:\r\n"_s +
                                safety));
        QVERIFY(Backup::verify(safety).ok());
        QCOMPARE(fileBytes(env->path(u"Clienti.pro"_s)), clientCards(4));
        // After the restore the settings remember the home as the folder of the last copy.
        QCOMPARE(iniRead(env->path(u"Campionix.ini"_s), u"Copia di sicurezza"_s, u"Cartella"_s),
                 homeDir.path());
    }

    // The question does not cover the table of the files it will replace: on a screen of 1366x768
    // the real box lies clear of it, whole on the screen.
    void questionBesideTheTable() {
        // This confirms that the screen configuration set before the application started was
        // applied.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1366, 768));
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        inWindow([&](TfrmBackup& w) {
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
            env->takeMessages();
            const QString zip = theZip();
            env->onChooseFile = [&](const QString&, const QString&) { return zip; };
            // Clearing the hook lets a real message box appear, and the timer below finds it as
            // the active modal widget.
            Messages::setHook({});
            QRect box, table;
            QString text;
            // The box's own event loop keeps running timers, so every 20 ms this checks for the
            // box. Once found, it records the box's frame, the table's rectangle on the screen and
            // the box's text, then answers No.
            QTimer answer;
            answer.setInterval(20);
            connect(&answer, &QTimer::timeout, &w, [&] {
                auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!question) return;
                box = question->frameGeometry();
                table = QRect(w.grdRipristino->mapToGlobal(QPoint(0, 0)), w.grdRipristino->size());
                text = question->text();
                question->button(QMessageBox::No)->click();
            });
            answer.start();
            const QMap<QString, QByteArray> before = snapshot(env->folder());
            QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
            QCOMPARE(text, TfrmBackup::restoreQuestion());
            // After the No, the table is still shown.
            QVERIFY(w.grdRipristino->isVisible());
            // On failure the message prints both rectangles.
            QVERIFY2(!box.intersects(table), qPrintable(u"box %1,%2 %3x%4, table %5,%6 %7x%8"_s.arg(box.x())
                                                            .arg(box.y())
                                                            .arg(box.width())
                                                            .arg(box.height())
                                                            .arg(table.x())
                                                            .arg(table.y())
                                                            .arg(table.width())
                                                            .arg(table.height())));
            // The box must be whole on the screen as well as clear of the table.
            QVERIFY(QRect(0, 0, 1366, 768).contains(box));
            // No: nothing done.
            QCOMPARE(snapshot(env->folder()), before);
        });
    }

    // Where the box goes: beside the window where the screen has room, else below or above the
    // table; where nothing fits, where it covers least.
    void placementOfTheQuestion_data() {
        // Each row places a 450x130 box. The numbers show a 12-pixel gap: on 1920x1080 the window
        // ends at 213 + 940 = 1153 and the box starts at 1165. On 1366x768 neither side has 450
        // free pixels (213 on each), so the box goes below the table's lower edge at 600, at y
        // 612, ending at 742. Its x is the table's centre minus half the box: (233 + 1132) / 2 =
        // 682, less 225, gives 457.
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("table");
        QTest::addColumn<QPoint>("expected");
        const QRect window(213, 64, 940, 640);
        const QRect table(233, 330, 900, 270);
        QTest::newRow("1366x768: below the table")
            << QRect(0, 0, 1366, 768) << window << table << QPoint(457, 612);
        QTest::newRow("1920x1080: beside the window")
            << QRect(0, 0, 1920, 1080) << window << table << QPoint(1165, 330);
        // Moved right by 747, the window ends at 1900, leaving 20 pixels on its right; on its left
        // the box starts at 960 − 12 − 450 = 498.
        QTest::newRow("window on the right: on its left")
            << QRect(0, 0, 1920, 1080) << window.translated(747, 0) << table.translated(747, 0)
            << QPoint(498, 330);
        // Below the table, 536 + 12 + 130 = 678 would pass the screen's 640, so the box goes above
        // it: 266 − 12 − 130 = 124.
        QTest::newRow("no room below: above the table") << QRect(0, 0, 1000, 640) << QRect(30, 0, 940, 640)
                                                        << QRect(50, 266, 900, 270) << QPoint(274, 124);
        // Above the table would start at −42 and below would pass 480. At y 0 the box overlaps the
        // table's rows 100 to 130 (30 rows); at the bottom it would overlap rows 350 to 400 (50
        // rows), so the top is chosen.
        QTest::newRow("nowhere clear: where it covers least")
            << QRect(0, 0, 1000, 480) << QRect(30, 0, 940, 480) << QRect(50, 100, 900, 300) << QPoint(274, 0);
    }
    void placementOfTheQuestion() {
        QFETCH(QRect, screen);
        QFETCH(QRect, window);
        QFETCH(QRect, table);
        QFETCH(QPoint, expected);
        const QPoint at = Messages::placeClearOf(QSize(450, 130), window, table, screen);
        QCOMPARE(at, expected);
        // Every row also requires the whole box on the screen.
        QVERIFY(screen.contains(QRect(at, QSize(450, 130))));
    }

    // From the automatic copy to the end of the restore the archive the copy replaces is locked
    // for the other workstations; a card one of them saves meanwhile waits and lands in the restored
    // archive, after the copy's cards, and the restore is told as usual.
    void restoreHoldsTheArchivesToTheEnd() {
        // A copy is made first so there is a copy to restore.
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        QString zip;
        inWindow([&](TfrmBackup& w) {
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
            env->takeMessages();
            zip = theZip();
        });
        // Six cards, so Clienti.pro differs from the copy and the restore replaces it.
        put(env->path(u"Clienti.pro"_s), clientCards(6));
        env->onChooseFile = [&](const QString&, const QString&) { return zip; };
        const QString archive = env->path(u"Clienti.pro"_s);
        TSchedaCliente other;
        other.setText(u"Cliente"_s, u"Salvato da un'altra postazione"_s);
        const QByteArray card = other.bytes();
        // The other workstation: a process of its own, started before the restore takes its locks, that
        // saves its card when told.
        int go[2];
        // The pipe holds the child back until the restore is under way. Forking before the window
        // opens means the other process already exists before any lock is taken.
        QVERIFY(::pipe(go) == 0);
        const pid_t workstation = ::fork();
        QVERIFY(workstation >= 0);
        // The child waits for one byte: it exits with 2 if the pipe closes with nothing sent and
        // with 1 if the archive throws. Otherwise it appends its card and exits with 0 through
        // _exit, without running the parent's exit handlers.
        if (workstation == 0) {
            char c;
            if (::read(go[0], &c, 1) != 1) ::_exit(2);
            try {
                TArchivioSchede a(archive, TSchedaCliente::Size);
                a.seekEnd();
                a.writeNext(card.constData());
                a.close();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(go[0]);
        // Per phase of the progress window: how many times it was probed, and how many of those
        // times the archive was free for other processes.
        QMap<QString, int> probes, free;
        inWindow([&](TfrmBackup& w) {
            // A zero-interval timer fires while each progress window runs. The phase is the first
            // two words of its label, and the checking phase before the locks is skipped. The
            // first probe sends the byte that tells the other process to save now.
            QTimer probe;
            probe.setInterval(0);
            connect(&probe, &QTimer::timeout, &w, [&] {
                for (auto* p : w.findChildren<QProgressDialog*>(u"frmProgresso"_s)) {
                    const QString phase = p->labelText().section(u' ', 0, 1);
                    if (phase.startsWith(u"Controllo"_s)) continue;
                    if (probes.isEmpty()) QCOMPARE(::write(go[1], "!", 1), 1); // save now
                    ++probes[phase];
                    if (lockFreeForOthers(archive)) ++free[phase];
                }
            });
            probe.start();
            QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
        });
        ::close(go[1]);
        int status = 0;
        ::waitpid(workstation, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // QMap sorts the keys, so the automatic copy comes before the restore; both phases were
        // seen.
        QCOMPARE(probes.keys(), (QStringList{u"Copia automatica"_s, u"Ripristino dei"_s}));
        QCOMPARE(free, (QMap<QString, int>()));
        QCOMPARE(env->takeMessages().last().kind, MsgKind::Information);
        // The archive holds the copy's four cards, then the card saved while the restore held the
        // lock.
        QCOMPARE(fileBytes(archive), clientCards(4) + card);
        const QString safety = copies->filePath(u"Campionix_prima_del_ripristino_2024-03-05_17-40.zip"_s);
        QTemporaryDir before;
        QVERIFY(Backup::restore(safety, before.path()).ok());
        // The automatic copy holds the six cards from before, without the card the other process
        // saved.
        QCOMPARE(fileBytes(before.filePath(u"Clienti.pro"_s)), clientCards(6));
    }

    // The copy is replaced by another file under the same name while the user reads the question
    // (a file of 1000 bytes named Clienti.pro, twice): the restore uses the copy that was checked
    // and shown. The progress window of the restore cannot be closed half-way, by its close
    // button nor by Esc: the restore goes to its end.
    void restoreUsesTheCheckedCopyToTheEnd() {
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        QString zip;
        inWindow([&](TfrmBackup& w) {
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
            env->takeMessages();
            zip = theZip();
        });
        // The state when the copy was made, which the restore must bring back.
        const QMap<QString, QByteArray> original = snapshot(env->folder());
        put(env->path(u"Clienti.pro"_s), clientCards(9));

        // A zip with two entries, both named Clienti.pro and each holding 1000 bytes of 'x'. It is
        // written under another name and moved over the copy only once the question is shown.
        const QString crafted = copies->filePath(u"altra.zip.part"_s);
        {
            archive* a = archive_write_new();
            archive_write_set_format_zip(a);
            QVERIFY(archive_write_open_filename(a, QFile::encodeName(crafted).constData()) == ARCHIVE_OK);
            for (int i = 0; i < 2; ++i) {
                archive_entry* e = archive_entry_new();
                archive_entry_set_pathname(e, "Clienti.pro");
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_size(e, 1000);
                archive_write_header(a, e);
                archive_write_data(a, QByteArray(1000, 'x').constData(), 1000);
                archive_entry_free(e);
            }
            archive_write_close(a);
            archive_write_free(a);
        }
        env->onChooseFile = [&](const QString&, const QString&) { return zip; };
        // At the confirmation the crafted file is renamed onto the copy's path. rename replaces
        // the target in one step, so from then on the name refers to the crafted file.
        Messages::setHook([&](const ShownMessage& m) {
            env->messages << m;
            if (m.kind == MsgKind::Confirmation)
                ::rename(QFile::encodeName(crafted).constData(), QFile::encodeName(zip).constData());
            return true;
        });
        // On every tick the restore's progress window is sent both a close and an Esc; the count
        // shows that attempts were made while it was open.
        int closeTries = 0;
        inWindow([&](TfrmBackup& w) {
            QTimer closer;
            closer.setInterval(0);
            connect(&closer, &QTimer::timeout, &w, [&] {
                for (auto* p : w.findChildren<QProgressDialog*>(u"frmProgresso"_s)) {
                    if (!p->labelText().startsWith(u"Ripristino"_s)) continue;
                    p->close();
                    QTest::keyClick(p, Qt::Key_Escape);
                    ++closeTries;
                }
            });
            closer.start();
            QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
        });
        QVERIFY(closeTries > 0);
        const QList<ShownMessage> shown = env->takeMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, MsgKind::Information);
        // Two files restored and four unchanged, as in the earlier test: Clienti.pro and the
        // settings differed.
        QVERIFY2(
            shown[1].text.startsWith(
                u"Il ripristino è stato completato. Ripristinati 2 file; 4 erano già uguali alla copia."_s),
            qPrintable(shown[1].text));
        // Clienti.pro is back to the copy's four cards, not 1000 bytes of 'x'.
        QCOMPARE(fileBytes(env->path(u"Clienti.pro"_s)), original.value(u"Clienti.pro"_s));
        QCOMPARE(fileBytes(env->path(u"2024.rap"_s)), original.value(u"2024.rap"_s));
    }

    // A symbolic link where a data folder belongs: the copy is refused, and the message names it.
    void linkNamedInTheMessage() {
        // The attachments folder is replaced by a link to a temporary folder holding a file. The
        // copy must be refused, and nothing reached through the link may end up in a zip.
        QTemporaryDir home;
        put(home.filePath(u"id_rsa"_s), "private key");
        QVERIFY(QDir(env->path(u"Documenti_Allegati"_s)).removeRecursively());
        QVERIFY(QFile::link(home.path(), env->path(u"Documenti_Allegati"_s)));
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        inWindow([&](TfrmBackup& w) { QTest::mouseClick(w.btnCrea, Qt::LeftButton); });
        QCOMPARE(
            env->takeMessages(),
            QList<ShownMessage>{warning(
                u"Attenzione: la copia di sicurezza non è stata creata.\r\n\r\n"_s +
                env->path(u"Documenti_Allegati"_s) +
                u" è un collegamento simbolico e non un file o una cartella del programma: per sicurezza il "
                "programma non lo segue. Sostituire il collegamento con il file o la cartella originali."_s)});
        // A refused copy leaves no zip and no partly written file behind.
        QVERIFY(filesOf(copies->path()).isEmpty());

        // An archive that became a link: the restore locks nothing through it and is not done.
        QTemporaryDir other;
        put(other.filePath(u"Clienti.pro"_s), clientCards(2));
        const QString zip = copies->filePath(u"altra.zip"_s);
        QVERIFY(Backup::create(other.path(), zip).ok());
        // The archive becomes a link to a file outside the program folder.
        QVERIFY(QFile::remove(env->path(u"Clienti.pro"_s)));
        QVERIFY(QFile::link(home.filePath(u"id_rsa"_s), env->path(u"Clienti.pro"_s)));
        env->onChooseFile = [&](const QString&, const QString&) { return zip; };
        inWindow([&](TfrmBackup& w) { QTest::mouseClick(w.btnRipristina, Qt::LeftButton); });
        // The question is still asked; the refusal comes after it, and nothing is restored.
        QCOMPARE(
            env->takeMessages(),
            (QList<ShownMessage>{
                {MsgKind::Confirmation, TfrmBackup::restoreQuestion()},
                warning(
                    u"Attenzione: il ripristino non è stato eseguito e i dati sono rimasti come erano.\r\n\r\n"_s +
                    env->path(u"Clienti.pro"_s) +
                    u" è un collegamento simbolico e non un file o una cartella del programma: per "
                    "sicurezza il programma non lo segue. Sostituire il collegamento con il file o la "
                    "cartella originali."_s)}));
        // The file the link points to is untouched, and no automatic copy is left beside the
        // chosen zip.
        QCOMPARE(fileBytes(home.filePath(u"id_rsa"_s)), QByteArray("private key"));
        QCOMPARE(filesOf(copies->path()), QStringList{u"altra.zip"_s});
    }

    // A crafted copy is refused before anything is written, with the entry named.
    void craftedCopyRefused() {
        // A zip with a normal card and a second entry whose path climbs out of the folder it would
        // be restored into.
        const QString zip = copies->filePath(u"strana.zip"_s);
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        QVERIFY(archive_write_open_filename(a, QFile::encodeName(zip).constData()) == ARCHIVE_OK);
        for (const char* name : {"Clienti.pro", "../Campionix"}) {
            archive_entry* e = archive_entry_new();
            archive_entry_set_pathname(e, name);
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // The entry starting with 'C' gets one client card; the other gets a short text.
            const QByteArray data = name[0] == 'C' ? clientCards(1) : QByteArray("#!/bin/sh\nrm -rf ~\n");
            archive_entry_set_size(e, data.size());
            archive_write_header(a, e);
            archive_write_data(a, data.constData(), size_t(data.size()));
            archive_entry_free(e);
        }
        archive_write_close(a);
        archive_write_free(a);
        const QMap<QString, QByteArray> before = snapshot(env->folder());
        env->onChooseFile = [&](const QString&, const QString&) { return zip; };
        inWindow([&](TfrmBackup& w) {
            QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
            // The table of files is never shown: the copy is refused before the question.
            QVERIFY(!w.grdRipristino->isVisible());
        });
        // A single warning and no confirmation; the message ends with the offending entry's name.
        QCOMPARE(env->takeMessages(),
                 QList<ShownMessage>{
                     warning(u"Attenzione: la copia di sicurezza scelta non può essere ripristinata; i dati "
                             "attuali non sono stati toccati.\r\n\r\nLa copia contiene un file che non fa "
                             "parte dei dati di Campionix: ../Campionix"_s)});
        // Neither the program folder nor the copies folder changed.
        QCOMPARE(snapshot(env->folder()), before);
        QCOMPARE(filesOf(copies->path()), QStringList{u"strana.zip"_s});
    }

    // Annulla in the progress window: no file, no message.
    void cancelLeavesNoFile() {
        // Six MiB (6 << 20 bytes) of random data, so the copy takes long enough for its progress
        // window to be found and cancelled.
        put(env->path(u"Documenti_Allegati/grande.bin"_s), noise(6 << 20));
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        inWindow([&](TfrmBackup& w) {
            QTimer canceller;
            canceller.setInterval(0);
            connect(&canceller, &QTimer::timeout, &w, [&] {
                // The first progress window found is cancelled as soon as it exists.
                if (auto* p = w.findChild<QProgressDialog*>(u"frmProgresso"_s)) p->cancel();
            });
            canceller.start();
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
        });
        // A cancel shows nothing and leaves no file, not even a partial one.
        QVERIFY(env->messages.isEmpty());
        QVERIFY(filesOf(copies->path()).isEmpty());
    }

    // A disk that refuses the writes: no file, and the user is told why.
    void fullDiskSaysSo() {
        // 600000 random bytes cannot fit in a copy under a 200000-byte limit, so the write fails
        // partway.
        put(env->path(u"Documenti_Allegati/grande.bin"_s), noise(600000));
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        inWindow([&](TfrmBackup& w) {
            // The limit's scope ends with the click, so the checks after it are not held back by
            // it.
            const FileSizeLimit limit(200000);
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
        });
        const QString zip = copies->filePath(u"Campionix_copia_2024-03-05_17-40.zip"_s);
        // A single warning, beginning with the zip's path followed by ": " and the reason.
        QCOMPARE(env->messages.size(), 1);
        QCOMPARE(env->messages[0].kind, MsgKind::Warning);
        QVERIFY2(env->messages[0].text.startsWith(
                     u"Attenzione: la copia di sicurezza non è stata creata.\r\n\r\n"_s + zip + u": "_s),
                 qPrintable(env->messages[0].text));
        // The failed copy is removed and not left half written.
        QVERIFY(filesOf(copies->path()).isEmpty());
    }

    // The restore fails on its third file: it stops there, names it, and the
    // automatic copy brings the previous state back.
    void restoreCutShortOnTheThirdFile() {
        // The copy: the third file (2024.rap) far larger than the disk will take.
        QTemporaryDir other;
        // In the copy, Clienti.pro has seven cards, so a replaced first file can be told apart
        // from the original four.
        put(other.filePath(u"Clienti.pro"_s), clientCards(7));
        put(other.filePath(u"Parametri_Chimici.pro"_s), QByteArray(TSchedaModello::Size, 'M'));
        QByteArray reports;
        for (int i = 0; i < 60; ++i)
            reports += noise(TSchedaRapporto::Size);
        // Sixty records of random data make 2024.rap too large to write under the limit, while the
        // files before it fit.
        put(other.filePath(u"2024.rap"_s), reports);
        const QString zip = copies->filePath(u"altra.zip"_s);
        QVERIFY(Backup::create(other.path(), zip).ok());

        const QMap<QString, QByteArray> original = snapshot(env->folder());
        env->onChooseFile = [&](const QString&, const QString&) { return zip; };
        const QString safety = copies->filePath(u"Campionix_prima_del_ripristino_2024-03-05_17-40.zip"_s);
        inWindow([&](TfrmBackup& w) {
            {
                // The braces end the limit before the checks and before the second restore, which
                // must run without it.
                const FileSizeLimit limit(300000);
                QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
            }
            const QList<ShownMessage> shown = env->takeMessages();
            // The confirmation, then the warning about the interruption.
            QCOMPARE(shown.size(), 2);
            const QString text = shown[1].text;
            QCOMPARE(shown[1].kind, MsgKind::Warning);
            // The warning names the file it stopped on, then that file's path and the reason.
            QVERIFY2(
                text.startsWith(u"Attenzione: il ripristino si è interrotto sul file 2024.rap.\r\n\r\n"_s +
                                env->path(u"2024.rap"_s) + u": "_s),
                qPrintable(text));
            // It ends with how many files were replaced before the stop and where the automatic
            // copy is.
            QVERIFY2(
                text.endsWith(u"\r\n\r\nPrima dell'interruzione: ripristinati 2 file.\r\n\r\n"
                              "I dati com'erano prima del ripristino sono nella copia automatica:\r\n"_s +
                              safety),
                qPrintable(text));
            // The first two were replaced, the third and the rest are as they were.
            QCOMPARE(fileBytes(env->path(u"Clienti.pro"_s)), clientCards(7));
            QCOMPARE(fileBytes(env->path(u"2024.rap"_s)), original.value(u"2024.rap"_s));

            // The automatic copy restores the state before.
            env->onChooseFile = [&](const QString&, const QString&) { return safety; };
            // The second restore makes its own automatic copy in the same minute, so that copy
            // gets the "_2" name.
            QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
            QCOMPARE(env->takeMessages().last().kind, MsgKind::Information);
        });
        // Every file as before; the settings also remember the restore.
        QMap<QString, QByteArray> now = snapshot(env->folder());
        // The settings differ only in now recording the last restore; the rest of the folder
        // matches the state before the first restore.
        QCOMPARE(now.take(u"Campionix.ini"_s).contains("UltimoRipristino="), true);
        QMap<QString, QByteArray> before = original;
        before.remove(u"Campionix.ini"_s);
        QCOMPARE(now, before);
        QCOMPARE(iniRead(env->path(u"Campionix.ini"_s), u"Laboratorio"_s, u"Nome"_s), u"Laboratorio Rossi"_s);
        QVERIFY(QFile::exists(copies->filePath(u"Campionix_prima_del_ripristino_2024-03-05_17-40_2.zip"_s)));
    }
};

// QTEST_MAIN creates the application after static initialisation, so the screen setting above is
// already in place.
QTEST_MAIN(TestBackupWindow)
#include "tst_backup.moc"
