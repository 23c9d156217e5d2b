// The backup window as a user meets it: from the main menu, a copy into a
// chosen folder, a damaged card restored from it, a crafted copy refused, a
// cancel, a full disk, and a restore cut short on its third file.
#include "app/frmavvio.h"
#include "app/frmbackup.h"
#include "app/windows.h"
#include "core/backup.h"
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
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::Literals::StringLiterals;

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QVERIFY(writeFileBytes(path, bytes));
}

QByteArray noise(int size) {
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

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

QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(folder).relativeFilePath(p), fileBytes(p));
    }
    return out;
}

QStringList filesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestBackupWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QTemporaryDir> copies;

    // The program folder of a laboratory at work.
    void fillProgram() {
        put(env->path(u"Clienti.pro"_s), clientCards(4));
        put(env->path(u"Parametri_Chimici.pro"_s), QByteArray(2 * TSchedaModello::Size, 'm'));
        put(env->path(u"2024.rap"_s), QByteArray(3 * TSchedaRapporto::Size, 'r'));
        put(env->path(u"Documenti_Allegati/Analisi è già fatta.pdf"_s), "%PDF " + QByteArray(3000, 'a'));
        put(env->path(u"Campionix"_s), "program");
        env->writePasswordStore();
        iniWrite(env->path(u"Campionix.ini"_s), u"Laboratorio"_s, u"Nome"_s, u"Laboratorio Rossi"_s);
    }

    // Clicks a button of the backup window opened from the main menu, with `drive` inside.
    void inWindow(const std::function<void(TfrmBackup&)>& drive) {
        TfrmBackup w;
        w.show();
        drive(w);
    }

    QString theZip() {
        const QStringList zips = QDir(copies->path()).entryList({u"*.zip"_s}, QDir::Files);
        return zips.size() == 1 ? copies->filePath(zips[0]) : QString();
    }

  private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        copies = std::make_unique<QTemporaryDir>();
        app().setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(17, 40, 12)); });
        fillProgram();
    }
    void cleanup() {
        copies.reset();
        env.reset();
    }

    // The picture on the main menu, its sentence, its key; the window and its commands.
    void openedFromTheMainMenu() {
        startUp();
        TfrmAvvio* menu = windows().frmAvvio;
        QVERIFY(menu->imgBackup);
        QCOMPARE(menu->imgBackup->accessibleName(), u"Copia di sicurezza"_s);
        QCOMPARE(menu->imgBackup->toolTip(), u"Crea o ripristina una copia di sicurezza dei dati. (Alt+B)"_s);
        QStringList captions, buttons;
        env->onModal = [&](QDialog* d) {
            captions << d->windowTitle();
            for (const QString& n : {u"btnCrea"_s, u"btnRipristina"_s, u"btnChiudi"_s})
                if (auto* b = d->findChild<QPushButton*>(n)) buttons << b->text();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(menu->imgBackup, Qt::LeftButton);
        switchWindow(nullptr, menu);
        menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(menu));
        QTest::keyClick(menu, Qt::Key_B, Qt::AltModifier);
        QCOMPARE(env->modalNames, (QStringList{u"frmBackup"_s, u"frmBackup"_s}));
        QCOMPARE(captions.first(), u" Copia di sicurezza"_s);
        QCOMPARE(buttons.mid(0, 3), (QStringList{u"Crea copia…"_s, u"Ripristina…"_s, u"Chiudi"_s}));
        shutDown();
    }

    // A new user makes a copy, damages a card, restores the copy and finds the card back.
    void copyDamageRestore() {
        const QMap<QString, QByteArray> original = snapshot(env->folder());
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        inWindow([&](TfrmBackup& w) {
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
            const QString zip = copies->filePath(u"Campionix_copia_2024-03-05_17-40.zip"_s);
            QVERIFY(QFile::exists(zip));
            QCOMPARE(env->takeMessages(),
                     QList<ShownMessage>{
                         info(u"La copia di sicurezza è stata creata: 6 file, 0,1 MB.\r\n\r\n"_s + zip)});
            QCOMPARE(iniRead(env->path(u"Campionix.ini"_s), u"Copia di sicurezza"_s, u"Cartella"_s),
                     copies->path());
            QCOMPARE(w.lblCartella->text(), u"Cartella dell'ultima copia: "_s + copies->path());

            // The same minute again: a second file, the first one kept.
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
            QVERIFY(QFile::exists(copies->filePath(u"Campionix_copia_2024-03-05_17-40_2.zip"_s)));
            QCOMPARE(env->folderStarts.last(), copies->path());
            env->takeMessages();
            QFile::remove(copies->filePath(u"Campionix_copia_2024-03-05_17-40_2.zip"_s));

            // A card damaged, an attachment added after the copy.
            QByteArray damaged = fileBytes(env->path(u"Clienti.pro"_s));
            damaged.replace(TSchedaCliente::Size + 1, 10, "XXXXXXXXXX");
            put(env->path(u"Clienti.pro"_s), damaged);
            put(env->path(u"Documenti_Allegati/nuovo.txt"_s), "after the copy");
            const QMap<QString, QByteArray> beforeRestore = snapshot(env->folder());

            env->onChooseFile = [&](const QString&, const QString&) { return zip; };
            int rowsWhenAsked = -1;
            bool tableShown = false;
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
            QCOMPARE(rowsWhenAsked, 6);
            QCOMPARE(w.grdRipristino->item(0, 0)->text(), u"Clienti.pro"_s);
            QCOMPARE(w.grdRipristino->item(0, 1)->text(), u"13,2 KB (4 schede)"_s);
            QCOMPARE(w.grdRipristino->item(0, 3)->text(), u"13,2 KB (4 schede)"_s);
            const QString safety = copies->filePath(u"Campionix_prima_del_ripristino_2024-03-05_17-40.zip"_s);
            QCOMPARE(env->takeMessages(),
                     (QList<ShownMessage>{
                         {MsgKind::Confirmation, TfrmBackup::restoreQuestion()},
                         info(u"Il ripristino è stato completato: 6 file ripristinati.\r\n\r\n"
                              "I dati com'erano prima del ripristino sono nella copia automatica:\r\n"_s +
                              safety +
                              u"\r\n\r\nQuesti file non sono nella copia e sono rimasti come erano:\r\n"
                              "Documenti_Allegati/nuovo.txt"_s)}));
            QMap<QString, QByteArray> expected = original;
            expected.insert(u"Documenti_Allegati/nuovo.txt"_s, "after the copy");
            QCOMPARE(snapshot(env->folder()), expected);
            // The automatic copy holds the damaged state, verified.
            const Backup::Check before = Backup::verify(safety);
            QVERIFY(before.ok());
            QCOMPARE(before.entries.size(), 7);
            QTemporaryDir back;
            QVERIFY(Backup::restore(safety, back.path()).ok());
            QCOMPARE(fileBytes(back.filePath(u"Clienti.pro"_s)), beforeRestore.value(u"Clienti.pro"_s));
        });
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
        const QMap<QString, QByteArray> original = snapshot(env->folder());
        put(env->path(u"Clienti.pro"_s), clientCards(9));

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
        Messages::setHook([&](const ShownMessage& m) {
            env->messages << m;
            if (m.kind == MsgKind::Confirmation)
                ::rename(QFile::encodeName(crafted).constData(), QFile::encodeName(zip).constData());
            return true;
        });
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
        QVERIFY2(shown[1].text.startsWith(u"Il ripristino è stato completato: 6 file ripristinati."_s),
                 qPrintable(shown[1].text));
        QCOMPARE(fileBytes(env->path(u"Clienti.pro"_s)), original.value(u"Clienti.pro"_s));
        QCOMPARE(fileBytes(env->path(u"2024.rap"_s)), original.value(u"2024.rap"_s));
    }

    // A symbolic link where a data folder belongs: the copy is refused, and the message names it.
    void linkNamedInTheMessage() {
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
        QVERIFY(filesOf(copies->path()).isEmpty());
    }

    // A crafted copy is refused before anything is written, with the entry named.
    void craftedCopyRefused() {
        const QString zip = copies->filePath(u"strana.zip"_s);
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        QVERIFY(archive_write_open_filename(a, QFile::encodeName(zip).constData()) == ARCHIVE_OK);
        for (const char* name : {"Clienti.pro", "../Campionix"}) {
            archive_entry* e = archive_entry_new();
            archive_entry_set_pathname(e, name);
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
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
            QVERIFY(!w.grdRipristino->isVisible());
        });
        QCOMPARE(env->takeMessages(),
                 QList<ShownMessage>{
                     warning(u"Attenzione: la copia di sicurezza scelta non può essere ripristinata; i dati "
                             "attuali non sono stati toccati.\r\n\r\nLa copia contiene un file che non fa "
                             "parte dei dati di Campionix: ../Campionix"_s)});
        QCOMPARE(snapshot(env->folder()), before);
        QCOMPARE(filesOf(copies->path()), QStringList{u"strana.zip"_s});
    }

    // Annulla in the progress window: no file, no message.
    void cancelLeavesNoFile() {
        put(env->path(u"Documenti_Allegati/grande.bin"_s), noise(6 << 20));
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        inWindow([&](TfrmBackup& w) {
            QTimer canceller;
            canceller.setInterval(0);
            connect(&canceller, &QTimer::timeout, &w, [&] {
                if (auto* p = w.findChild<QProgressDialog*>(u"frmProgresso"_s)) p->cancel();
            });
            canceller.start();
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
        });
        QVERIFY(env->messages.isEmpty());
        QVERIFY(filesOf(copies->path()).isEmpty());
    }

    // A disk that refuses the writes: no file, and the user is told why.
    void fullDiskSaysSo() {
        put(env->path(u"Documenti_Allegati/grande.bin"_s), noise(600000));
        env->onChooseFolder = [this](const QString&, const QString&) { return copies->path(); };
        inWindow([&](TfrmBackup& w) {
            const FileSizeLimit limit(200000);
            QTest::mouseClick(w.btnCrea, Qt::LeftButton);
        });
        const QString zip = copies->filePath(u"Campionix_copia_2024-03-05_17-40.zip"_s);
        QCOMPARE(env->messages.size(), 1);
        QCOMPARE(env->messages[0].kind, MsgKind::Warning);
        QVERIFY2(env->messages[0].text.startsWith(
                     u"Attenzione: la copia di sicurezza non è stata creata.\r\n\r\n"_s + zip + u": "_s),
                 qPrintable(env->messages[0].text));
        QVERIFY(filesOf(copies->path()).isEmpty());
    }

    // The restore fails on its third file: it stops there, names it, and the
    // automatic copy brings the previous state back.
    void restoreCutShortOnTheThirdFile() {
        // The copy: the third file (2024.rap) far larger than the disk will take.
        QTemporaryDir other;
        put(other.filePath(u"Clienti.pro"_s), clientCards(7));
        put(other.filePath(u"Parametri_Chimici.pro"_s), QByteArray(TSchedaModello::Size, 'M'));
        QByteArray reports;
        for (int i = 0; i < 60; ++i)
            reports += noise(TSchedaRapporto::Size);
        put(other.filePath(u"2024.rap"_s), reports);
        const QString zip = copies->filePath(u"altra.zip"_s);
        QVERIFY(Backup::create(other.path(), zip).ok());

        const QMap<QString, QByteArray> original = snapshot(env->folder());
        env->onChooseFile = [&](const QString&, const QString&) { return zip; };
        const QString safety = copies->filePath(u"Campionix_prima_del_ripristino_2024-03-05_17-40.zip"_s);
        inWindow([&](TfrmBackup& w) {
            {
                const FileSizeLimit limit(300000);
                QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
            }
            const QList<ShownMessage> shown = env->takeMessages();
            QCOMPARE(shown.size(), 2);
            const QString text = shown[1].text;
            QCOMPARE(shown[1].kind, MsgKind::Warning);
            QVERIFY2(
                text.startsWith(u"Attenzione: il ripristino si è interrotto sul file 2024.rap.\r\n\r\n"_s +
                                env->path(u"2024.rap"_s) + u": "_s),
                qPrintable(text));
            QVERIFY2(text.endsWith(
                         u"\r\n\r\nI dati com'erano prima del ripristino sono nella copia automatica:\r\n"_s +
                         safety),
                     qPrintable(text));
            // The first two were replaced, the third and the rest are as they were.
            QCOMPARE(fileBytes(env->path(u"Clienti.pro"_s)), clientCards(7));
            QCOMPARE(fileBytes(env->path(u"2024.rap"_s)), original.value(u"2024.rap"_s));

            // The automatic copy restores the state before.
            env->onChooseFile = [&](const QString&, const QString&) { return safety; };
            QTest::mouseClick(w.btnRipristina, Qt::LeftButton);
            QCOMPARE(env->takeMessages().last().kind, MsgKind::Information);
        });
        QCOMPARE(snapshot(env->folder()), original);
        QVERIFY(QFile::exists(copies->filePath(u"Campionix_prima_del_ripristino_2024-03-05_17-40_2.zip"_s)));
    }
};

QTEST_MAIN(TestBackupWindow)
#include "tst_backup.moc"
