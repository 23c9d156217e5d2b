// The attachments window: choosing, copying, opening and emptying the three slots, the names
// that are never opened or copied, the overwrite question, failures, and the return to the card.

#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "models/frmparametri.h"
#include "output/frmallegacartella.h"
#include "reports/frmrapporti.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/testenv.h"
#include "ui/widgets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// Drives the attachments window TfrmAllegaCartella through the test environment, whose hooks
// answer file choosers, modal windows and confirmation questions and record messages, opened files
// and chooser titles. Fixture builds the window shown on screen, gives it a second temporary
// folder to pick files from, and uses browse to set the next chooser answer and press a slot's
// Sfoglia button. The tests then inspect the slot boxes, the Documenti_Allegati folder inside the
// program folder, and the messages shown. FakeCard plays the calling card with six labels, so
// loading from a card and applying back to it can be checked without a real card; the last two
// tests use the real client, model and report cards and read their stored bytes.
const QString kOverwrite =
    u"Attenzione: nella cartella dei documenti allegati è presente un file con lo stesso "
    u"nome.\r\n\r\nSi vuole sovrascrivere il file esistente?"_s;
// Both texts are compared exactly, line breaks included, against the messages the window shows.
const QString kAccess =
    u"Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di "
    u"possedere i privilegi di scrittura nella cartella di installazione del programma."_s;

// What a file holds, "<missing>" when there is none.
QByteArray readAll(const QString& path) {
    // The marker differs from any content these tests write, so a file that is absent never
    // compares equal to an expected content or to an empty one.
    return test::fileBytes(path, "<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed write only prints a warning; the test goes on, and its later checks on content fail
    // instead.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
}

// A caller standing for a card: a window of that name with the six hidden labels.
struct FakeCard : QWidget {
    // All six labels are created here, so label() finds each name that slotTexts asks for.
    explicit FakeCard(const QString& name) {
        setObjectName(name);
        for (const QString& l :
             {u"lblFile01"_s, u"lblFile02"_s, u"lblFile03"_s, u"lblDesc01"_s, u"lblDesc02"_s, u"lblDesc03"_s})
            (new QLabel(this))->setObjectName(l);
    }
    QLabel* label(const QString& name) const { return findChild<QLabel*>(name); }
    QStringList slotTexts() const {
        QStringList out;
        // The order is file then description for each slot, matching the before and after lists in
        // applyByModeWord.
        for (const QString& l :
             {u"lblFile01"_s, u"lblDesc01"_s, u"lblFile02"_s, u"lblDesc02"_s, u"lblFile03"_s, u"lblDesc03"_s})
            out << label(l)->text();
        return out;
    }
};

// The window in a temporary program folder, with a second folder to pick files from.
struct Fixture {
    // env is declared before w, so the test environment already exists when the window is built
    // and is destroyed only after it.
    TestEnv env;
    QTemporaryDir elsewhere;
    TfrmAllegaCartella w;
    Fixture() { w.show(); }
    QString attached(const QString& name) const {
        return QDir(env.path(u"Documenti_Allegati"_s)).filePath(name);
    }
    // A file outside the program folder, picked by the next Sfoglia.
    QString pickable(const QString& name, const QByteArray& content) {
        const QString path = QDir(elsewhere.path()).filePath(name);
        writeFile(path, content);
        return path;
    }
    void browse(int slot, const QString& answer) {
        // The answer is captured by value, so the hook stays valid after browse returns; an empty
        // answer acts as a chooser closed without a choice.
        env.onChooseFile = [answer](const QString&, const QString&) { return answer; };
        // The button name is built from the slot number, so slot 2 gives btnSfoglia02; this works
        // only for slots 1 to 9.
        QTest::mouseClick(w.findChild<QPushButton*>(u"btnSfoglia0"_s + QString::number(slot)),
                          Qt::LeftButton);
    }
    QStringList folderEntries() const {
        // Hidden files are listed too, so a leftover temporary file in the folder would show up in
        // the comparisons.
        return QDir(env.path(u"Documenti_Allegati"_s))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

class TestAttachments : public QObject {
    Q_OBJECT
  private slots:
    void windowAndTabOrder() {
        Fixture f;
        QCOMPARE(f.w.objectName(), u"frmAllegaCartella"_s);
        QCOMPARE(f.w.windowTitle(), u" Allega file"_s);
        const QStringList order = {u"txtFile01"_s,  u"btnSfoglia01"_s, u"btnApri01"_s, u"txtDesc01"_s,
                                   u"txtFile02"_s,  u"btnSfoglia02"_s, u"btnApri02"_s, u"txtDesc02"_s,
                                   u"txtFile03"_s,  u"btnSfoglia03"_s, u"btnApri03"_s, u"txtDesc03"_s,
                                   u"btnApplica"_s, u"btnAnnulla"_s};
        // Apri buttons are disabled on empty slots and skipped by Tab; fill the slots to walk them all.
        for (int n = 1; n <= 3; ++n)
            f.w.txtFile(n)->setText(u"x.pdf"_s);
        QWidget* w = f.w.txtFile01;
        // Each step checks the current widget's name and accessible name, then moves on to the
        // next widget Tab can reach.
        for (const QString& name : order) {
            QCOMPARE(w->objectName(), name);
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(name));
            w = w->nextInFocusChain();
            // Widgets that take no focus, are disabled or are hidden are skipped, since Tab never
            // stops on them.
            while (w->focusPolicy() == Qt::NoFocus || !w->isEnabled() || !w->isVisible())
                w = w->nextInFocusChain();
        }
        QCOMPARE(f.w.txtFile02->accessibleName(), u"Nome 2° file allegato:"_s);
        QCOMPARE(f.w.txtDesc03->accessibleName(), u"Descrizione 3° file allegato:"_s);
        QVERIFY(f.w.txtFile01->isReadOnly());
        QVERIFY(!f.w.lblMemory->isVisible());
        QCOMPARE(f.w.btnApplica->text(), u"Applica e chiudi"_s);
        QCOMPARE(f.w.btnSfoglia02->text(), u"Sfoglia..."_s);
    }

    // Names from a card are shown as they are; only a bare name is ever opened, and no file outside
    // the folder changes.
    void craftedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opened");
        QTest::newRow("parent") << u"../Clienti.pro"_s << false;
        QTest::newRow("absolute") << u"/etc/hostname"_s << false;
        QTest::newRow("dot dot") << u".."_s << false;
        QTest::newRow("dot") << u"."_s << false;
        QTest::newRow("backslash") << u"a\\b"_s << false;
        QTest::newRow("nul") << QString(u"a"_s + QChar(0) + u"b.pdf"_s) << false;
        QTest::newRow("dots inside") << u"a..b.pdf"_s << true;
        QTest::newRow("spaces") << u"  referto finale.pdf "_s << true;
    }
    void craftedNames() {
        QFETCH(QString, name);
        QFETCH(bool, opened);
        Fixture f;
        // The archive file gets a known content so the test can prove it is untouched after
        // opening and browsing.
        writeFile(f.env.path(kClientiFile), "archive");
        FakeCard card(u"frmClienti"_s);
        card.label(u"lblFile01"_s)->setText(name);
        f.w.loadFrom(&card);
        // The name box shows the card's label text trimmed, and Apri is enabled even for the
        // crafted names.
        QCOMPARE(f.w.txtFile01->text(), name.trimmed());
        QVERIFY(f.w.btnApri01->isEnabled());
        QTest::mouseClick(f.w.btnApri01, Qt::LeftButton);
        // Only the names marked as opened reach the open call, as a path inside the attachments
        // folder.
        QCOMPARE(f.env.opened, opened ? QStringList{f.attached(name.trimmed())} : QStringList{});
        f.browse(1, QString()); // a closed dialog copies nothing either
        QCOMPARE(f.w.txtFile01->text(), name.trimmed());
        QCOMPARE(readAll(f.env.path(kClientiFile)), QByteArray("archive"));
        // The attachments folder is never created by loading, opening or a closed chooser.
        QVERIFY(!QDir(f.env.path(u"Documenti_Allegati"_s)).exists());
        QVERIFY(f.env.messages.isEmpty());
    }

    void browseCopiesIntoTheFolder() {
        Fixture f;
        f.w.txtDesc01->setText(u"Referto"_s);
        QString filter;
        const QString picked = f.pickable(u"analisi.pdf"_s, "PDF-1");
        f.env.onChooseFile = [&](const QString&, const QString& shownFilter) {
            filter = shownFilter;
            return picked;
        };
        QTest::mouseClick(f.w.btnSfoglia02, Qt::LeftButton);
        QCOMPARE(f.env.chooserTitles, QStringList{u"Selezionare il file da allegare:"_s});
        QCOMPARE(filter, TfrmAllegaCartella::dialogFilter());
        QVERIFY(filter.startsWith(u"Tutti i file ("_s));
        // One entry that shows every file, those without a dot included.
        const QString patterns = filter.section(u'(', 1).chopped(1);
        QVERIFY(QDir::match(patterns.split(u' '), u"Makefile"_s));
        QVERIFY(QDir::match(patterns.split(u' '), u"analisi.pdf"_s));
        QCOMPARE(f.w.txtFile02->text(), u"analisi.pdf"_s);
        QCOMPARE(readAll(f.attached(u"analisi.pdf"_s)), QByteArray("PDF-1"));
        // The folder holds only the copied file, with no temporary file left beside it.
        QCOMPARE(f.folderEntries(), QStringList{u"analisi.pdf"_s}); // no temporary file left
        QVERIFY(f.w.btnApri02->isEnabled());
        QVERIFY(!f.w.btnApri01->isEnabled());
        QTest::mouseClick(f.w.btnApri02, Qt::LeftButton);
        QCOMPARE(f.env.opened, QStringList{f.attached(u"analisi.pdf"_s)});
        QVERIFY(f.env.messages.isEmpty());
        // Emptying the slot keeps the description and the copy.
        f.w.txtDesc02->setText(u"Analisi"_s);
        QTest::mouseClick(f.w.imgCancella02, Qt::LeftButton);
        QCOMPARE(f.w.txtFile02->text(), QString());
        QCOMPARE(f.w.txtDesc02->text(), u"Analisi"_s);
        QVERIFY(!f.w.btnApri02->isEnabled());
        QVERIFY(QFile::exists(f.attached(u"analisi.pdf"_s)));
        // From the keyboard: Delete in the name box does the same.
        f.w.txtFile03->setText(u"foto.jpg"_s);
        f.w.txtFile03->setFocus();
        QTest::keyClick(f.w.txtFile03, Qt::Key_Delete);
        QCOMPARE(f.w.txtFile03->text(), QString());
        // Alt+1, Alt+2, Alt+3 are the three red pictures, from any box of the window.
        f.w.txtFile01->setText(u"verbale.pdf"_s);
        // The window is made active first, since its Alt shortcuts are delivered only to the
        // active window.
        f.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.w));
        // Alt+1 is pressed while the third description box has focus and still empties slot 1.
        QTest::keyClick(f.w.txtDesc03, Qt::Key_1, Qt::AltModifier);
        QCOMPARE(f.w.txtFile01->text(), QString());
        QCOMPARE(
            f.w.imgCancella03->toolTip(),
            u"Toglie il file dalla scheda; anche il tasto Canc nella casella del nome lo toglie. (Alt+3)"_s);
    }

    void overwriteQuestion_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void overwriteQuestion() {
        QFETCH(bool, yes);
        Fixture f;
        QDir().mkpath(f.env.path(u"Documenti_Allegati"_s));
        writeFile(f.attached(u"doc.txt"_s), "old");
        f.w.txtFile01->setText(u"prima.txt"_s);
        // The single queued answer replies to the overwrite question.
        f.env.answers = {yes};
        f.browse(1, f.pickable(u"doc.txt"_s, "new"));
        // takeMessages also empties the list, so only the one confirmation was shown.
        QCOMPARE(f.env.takeMessages(), (QList<ShownMessage>{{MsgKind::Confirmation, kOverwrite}}));
        // The slot takes the new name whatever the answer; only the file content depends on it.
        QCOMPARE(f.w.txtFile01->text(), u"doc.txt"_s);
        QCOMPARE(readAll(f.attached(u"doc.txt"_s)), yes ? QByteArray("new") : QByteArray("old"));
        QCOMPARE(f.folderEntries(), QStringList{u"doc.txt"_s});
    }

    // The dialog closed without a choice: nothing is asked or copied, the slot stays.
    void cancelledDialog() {
        Fixture f;
        QDir().mkpath(f.env.path(u"Documenti_Allegati"_s));
        writeFile(f.attached(u"altro.pdf"_s), "other card");
        // A file of the same name in the current folder means a name resolved against the current
        // folder would find something to copy; the attached copy keeping "other card" shows
        // nothing was copied. The file is removed again right after the browse.
        writeFile(QDir(QDir::currentPath()).filePath(u"altro.pdf"_s), "current folder"); // cleaned below
        f.w.txtFile01->setText(u"altro.pdf"_s);
        f.browse(1, QString());
        QFile::remove(QDir(QDir::currentPath()).filePath(u"altro.pdf"_s));
        QCOMPARE(f.w.txtFile01->text(), u"altro.pdf"_s);
        QCOMPARE(readAll(f.attached(u"altro.pdf"_s)), QByteArray("other card"));
        QVERIFY(f.env.messages.isEmpty());
    }

    // Picking the folder's own copy keeps it whole and asks nothing.
    void pickingTheAttachedCopy() {
        Fixture f;
        QDir().mkpath(f.env.path(u"Documenti_Allegati"_s));
        writeFile(f.attached(u"doc.txt"_s), "kept");
        // Source and destination are the same path here; the content must survive, and no
        // overwrite question is shown.
        f.browse(3, f.attached(u"doc.txt"_s));
        QCOMPARE(f.w.txtFile03->text(), u"doc.txt"_s);
        QCOMPARE(readAll(f.attached(u"doc.txt"_s)), QByteArray("kept"));
        QVERIFY(f.env.messages.isEmpty());
    }

    // A folder that cannot be made or written: the warning, the slot keeps its name, the old file stays.
    void unwritableFolder_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("file in the way") << u"file"_s;
        QTest::newRow("picked file gone") << u"gone"_s;
        QTest::newRow("target is a folder") << u"folder"_s;
        QTest::newRow("read-only folder") << u"readonly"_s;
    }
    void unwritableFolder() {
        QFETCH(QString, how);
        Fixture f;
        QString source = f.pickable(u"doc.txt"_s, "new");
        // The attachments folder's name is taken by a plain file, so the folder cannot be made.
        if (how == u"file") writeFile(f.env.path(u"Documenti_Allegati"_s), "not a folder");
        if (how == u"gone") QFile::remove(source);
        // A folder under the target name takes the place of the file to overwrite.
        if (how == u"folder") QDir().mkpath(f.attached(u"doc.txt"_s));
        if (how == u"readonly") {
            // The superuser ignores folder permissions, so the read-only case would not fail and
            // is skipped.
            if (::geteuid() == 0) QSKIP("the superuser writes into read-only folders");
            QDir().mkpath(f.env.path(u"Documenti_Allegati"_s));
            QFile::setPermissions(f.env.path(u"Documenti_Allegati"_s), QFile::ReadOwner | QFile::ExeOwner);
        }
        f.w.txtFile01->setText(u"prima.pdf"_s);
        f.browse(1, source);
        QList<ShownMessage> shown = f.env.takeMessages();
        // Only the folder case asks the overwrite question first, because a target of that name
        // exists there.
        if (how == u"folder") QCOMPARE(shown.takeFirst(), (ShownMessage{MsgKind::Confirmation, kOverwrite}));
        QCOMPARE(shown, QList<ShownMessage>{warning(kAccess)});
        QCOMPARE(f.w.txtFile01->text(), u"prima.pdf"_s);
        if (how == u"file")
            QCOMPARE(readAll(f.env.path(u"Documenti_Allegati"_s)), QByteArray("not a folder"));
        else
            QCOMPARE(f.folderEntries(), QStringList{});
    }

    // A symbolic link planted in the program folder (the attachment folder, or a file of it) is
    // never written through: the warning names it, and the file it points to stays as it was.
    void linksAreRefused_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("the folder") << u"Documenti_Allegati"_s;
        QTest::newRow("the file") << u"Documenti_Allegati/doc.txt"_s;
    }
    void linksAreRefused() {
        QFETCH(QString, planted);
        Fixture f;
        QTemporaryDir home;
        writeFile(home.filePath(u"doc.txt"_s), "private");
        QDir().mkpath(f.env.path(u"Documenti_Allegati"_s));
        // In the folder case the real folder is removed and replaced by a link to the home folder,
        // so writing into it would land in home.
        if (planted == u"Documenti_Allegati")
            QVERIFY(QDir(f.env.path(planted)).removeRecursively() &&
                    QFile::link(home.path(), f.env.path(planted)));
        else
            QVERIFY(QFile::link(home.filePath(u"doc.txt"_s), f.env.path(planted)));
        // The queued yes answers the overwrite question in the file case, so the refusal comes
        // from the link and not from a no.
        f.env.answers = {true};
        f.browse(1, f.pickable(u"doc.txt"_s, "new"));
        QList<ShownMessage> shown = f.env.takeMessages();
        // A linked folder is refused at once; a linked file after the usual question.
        if (planted != u"Documenti_Allegati")
            QCOMPARE(shown.takeFirst(), (ShownMessage{MsgKind::Confirmation, kOverwrite}));
        QCOMPARE(shown, QList<ShownMessage>{warning(linkRefusalMessage(f.env.path(planted)))});
        QCOMPARE(readAll(home.filePath(u"doc.txt"_s)), QByteArray("private"));
        // The home folder still holds only its own file, so nothing was written through either
        // link.
        QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"doc.txt"_s});
        // The slot started empty and stays empty after the refusal.
        QCOMPARE(f.w.txtFile01->text(), QString());
        // The message starts by naming the linked path, checked here with a sample path.
        QVERIFY(
            linkRefusalMessage(u"/x/Documenti_Allegati"_s)
                .startsWith(u"Attenzione: /x/Documenti_Allegati è un collegamento simbolico e non un file "
                            "o una cartella del programma.\r\n\r\n"_s));
    }

    // A name the archive cannot hold is copied under the name it will hold.
    void storableNames_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << u"Relazione tecnica.pdf"_s << u"Relazione tecnica.pdf"_s;
        QTest::newRow("accents kept") << u"verbale né più.pdf"_s << u"verbale né più.pdf"_s;
        QTest::newRow("best fit") << u"Łódź ā.doc"_s << u"Lódz a.doc"_s;
        // The picked name is 250 + 5 = 255 characters; the stored one is 245 + 5 = 250, with the
        // extension kept.
        QTest::newRow("long") << QString(u"a"_s.repeated(250) + u".jpeg"_s)
                              << QString(u"a"_s.repeated(245) + u".jpeg"_s);
    }
    void storableNames() {
        QFETCH(QString, picked);
        QFETCH(QString, stored);
        // The name function is checked on its own first, then through a real browse that stores
        // the copy under that name.
        QCOMPARE(Attachments::storableName(picked), stored);
        Fixture f;
        f.browse(1, f.pickable(picked, "content"));
        QCOMPARE(f.w.txtFile01->text(), stored);
        QCOMPARE(readAll(f.attached(stored)), QByteArray("content"));
        QVERIFY(f.env.messages.isEmpty());
    }

    // Applica writes the six trimmed values into the window named by the mode word; Annulla writes nothing.
    void applyByModeWord_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<bool>("written");
        QTest::newRow("clienti") << u"clienti"_s << u"frmClienti"_s << true << true;
        QTest::newRow("parametri") << u"parametri"_s << u"frmParametri"_s << true << true;
        // The mode word has spaces around it and still selects frmRapporti.
        QTest::newRow("rapporti") << u" rapporti "_s << u"frmRapporti"_s << true << true;
        QTest::newRow("other word") << u"altro"_s << u"frmClienti"_s << true << false;
        QTest::newRow("wrong window") << u"parametri"_s << u"frmClienti"_s << true << false;
        QTest::newRow("annulla") << u"clienti"_s << u"frmClienti"_s << false << false;
    }
    void applyByModeWord() {
        QFETCH(QString, mode);
        QFETCH(QString, window);
        QFETCH(bool, apply);
        QFETCH(bool, written);
        TestEnv env;
        FakeCard card(window);
        // Slot 3 starts with a description but no file name, so its Apri button starts disabled.
        const QStringList before = {u"a.pdf"_s, u"A"_s, u"b.pdf"_s, u"B"_s, QString(), u"C"_s};
        const char* names[] = {"lblFile01", "lblDesc01", "lblFile02", "lblDesc02", "lblFile03", "lblDesc03"};
        for (int i = 0; i < 6; ++i)
            card.label(QLatin1StringView(names[i]))->setText(before[i]);
        int result = -1;
        env.onModal = [&](QDialog* d) {
            auto* w = qobject_cast<TfrmAllegaCartella*>(d);
            if (!w) return result = -1;
            w->show();
            // lblMemory must show the mode word as given, spaces included, and the window must
            // have loaded the card's slots; otherwise -2 is returned and the result check fails.
            if (w->lblMemory->text() != mode || w->txtDesc02->text() != u"B" || !w->btnApri02->isEnabled() ||
                w->btnApri03->isEnabled())
                return result = -2;
            w->txtDesc01->setText(u"  Nuova descrizione  "_s);
            // Emptying slot 2 clears its name but keeps its description B, as the after list
            // shows.
            QTest::mouseClick(w->imgCancella02, Qt::LeftButton);
            w->txtFile03->setText(u" c.pdf "_s);
            QTest::mouseClick(apply ? w->btnApplica : w->btnAnnulla, Qt::LeftButton);
            return result = w->result();
        };
        openAttachments(&card, mode);
        QCOMPARE(result, apply ? int(QDialog::Accepted) : int(QDialog::Rejected));
        const QStringList after = {u"a.pdf"_s, u"Nuova descrizione"_s, QString(), u"B"_s, u"c.pdf"_s, u"C"_s};
        // The written values are trimmed: the spaces around the new description and around c.pdf
        // are gone.
        QCOMPARE(card.slotTexts(), written ? after : before);
    }

    // From the real cards: cmdFile opens the window on the card's slots, and a stored card holds them.
    void storedCardHoldsTheSlots() {
        TestEnv env;
        QTemporaryDir elsewhere;
        const QString picked = QDir(elsewhere.path()).filePath(u"carta identità.pdf"_s);
        writeFile(picked, "scan");
        TfrmClienti w;
        w.show();
        w.txtCliente->setText(u"Rossi Mario"_s);
        env.onChooseFile = [&picked](const QString&, const QString&) { return picked; };
        // Inside the modal, Sfoglia copies the picked file into slot 1, then descriptions are set
        // for slots 1 and 3 before Applica.
        env.onModal = [](QDialog* d) -> int {
            auto* a = qobject_cast<TfrmAllegaCartella*>(d);
            if (!a) return -1;
            a->show();
            QTest::mouseClick(a->btnSfoglia01, Qt::LeftButton);
            a->txtDesc01->setText(u"Documento d'identità"_s);
            a->txtDesc03->setText(u"Solo descrizione"_s);
            QTest::mouseClick(a->btnApplica, Qt::LeftButton);
            return a->result();
        };
        QTest::mouseClick(w.cmdFile, Qt::LeftButton);
        QCOMPARE(env.modalNames, QStringList{u"frmAllegaCartella"_s});
        QTest::mouseClick(w.cmdSalva, Qt::LeftButton);
        QFile f(env.path(kClientiFile));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.size(), qsizetype(TSchedaCliente::Size));
        // Each field is a length byte followed by that many bytes; for "Solo descrizione" the byte
        // holds 16 and the next 16 bytes are the text.
        auto field = [&bytes](int offset) {
            const int length = static_cast<unsigned char>(bytes[offset]);
            return bytes.mid(offset + 1, length);
        };
        // The accented letter is stored as a single byte in the card's file.
        QCOMPARE(field(1866), QByteArray("carta identit\xe0.pdf"));
        QCOMPARE(field(2619), QByteArray("Documento d'identit\xe0"));
        // Slot 2 was never filled, so its field has length 0.
        QCOMPARE(field(1866 + 251), QByteArray());
        QCOMPARE(field(3121), QByteArray("Solo descrizione"));
        QCOMPARE(readAll(QDir(env.path(u"Documenti_Allegati"_s)).filePath(u"carta identità.pdf"_s)),
                 QByteArray("scan"));

        // The model card opens the same window on its own slots.
        TfrmParametri m;
        QString mode;
        // The model card's window is only inspected for its mode word and closed at once with 0.
        env.onModal = [&mode](QDialog* d) -> int {
            if (auto* a = qobject_cast<TfrmAllegaCartella*>(d)) mode = a->lblMemory->text();
            return 0;
        };
        QTest::mouseClick(m.cmdFile, Qt::LeftButton);
        QCOMPARE(mode, u"parametri"_s);
    }

    // The report card: its slots go to the window and back, and its stored report holds them.
    void reportCard() {
        TestEnv env;
        TfrmRapporti r;
        r.show();
        // The report is saved to this path in the test folder and read back below.
        r.lblFile->setText(env.path(u"2025.rap"_s));
        r.txtLaboratorio->setText(u"Laboratorio Alfa"_s);
        r.txtCliente->setText(u"Rossi Srl"_s);
        r.txtNumRap->setText(u"7"_s);
        r.txtData->setText(u"03/02/2025"_s);
        r.txtAnalisi->setText(u"Chimica"_s);
        r.txtCampione->setText(u"Acqua"_s);
        r.lblFile02->setText(u"verbale.pdf"_s);
        r.lblDesc02->setText(u"Verbale di campionamento"_s);
        QString mode, loaded;
        env.onModal = [&](QDialog* d) -> int {
            auto* a = qobject_cast<TfrmAllegaCartella*>(d);
            if (!a) return -1;
            a->show();
            mode = a->lblMemory->text();
            // The window must have loaded slot 2 from the report card's labels, recorded as name
            // and description joined by a bar.
            loaded = a->txtFile02->text() + u'|' + a->txtDesc02->text();
            a->txtDesc01->setText(u"Foto del campione"_s);
            QTest::mouseClick(a->btnApplica, Qt::LeftButton);
            return a->result();
        };
        QVERIFY(r.cmdFile->isEnabled());
        QTest::mouseClick(r.cmdFile, Qt::LeftButton);
        QCOMPARE(mode, u"rapporti"_s);
        QCOMPARE(loaded, u"verbale.pdf|Verbale di campionamento"_s);
        QCOMPARE(r.lblDesc01->text(), u"Foto del campione"_s);
        QCOMPARE(r.lblFile02->text(), u"verbale.pdf"_s);
        QTest::mouseClick(r.cmdSalva, Qt::LeftButton);
        TSchedaRapporto stored;
        const QByteArray bytes = readAll(env.path(u"2025.rap"_s));
        QCOMPARE(bytes.size(), qsizetype(TSchedaRapporto::Size));
        stored.setBytes(bytes);
        // Only a description was entered for slot 1, so its stored file name stays empty.
        QCOMPARE(stored.text(u"File01"), QString());
        QCOMPARE(stored.text(u"Desc01"), u"Foto del campione"_s);
        QCOMPARE(stored.text(u"File02"), u"verbale.pdf"_s);
        QCOMPARE(stored.text(u"Desc02"), u"Verbale di campionamento"_s);
    }
};

QTEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
