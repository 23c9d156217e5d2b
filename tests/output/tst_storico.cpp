// The history window as a user meets it from the cards: the versions of a card, the fields
// each one changed, an earlier version brought back and saved, the printed table, the
// verification of the folder, and the backup window's check of it.
#include "app/frmbackup.h"
#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "output/frmstorico.h"
#include "reports/frmrapporti.h"
#include "storage/history.h"
#include "support/accessibility.h"
#include "support/files.h"
#include "support/pdftools.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTableWidget>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// Collects every column of a row, using an empty string where a cell has no item.
QStringList row(QTableWidget* t, int r) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

const QString kSaved = u"Le modifiche apportate alla scheda corrente sono state salvate in archivio."_s;
const QString kInserted = u"La scheda corrente è stata inserita in archivio."_s;

} // namespace

class TestStorico : public QObject {
    Q_OBJECT

  private slots:
    // A fixed clock makes the version timestamps predictable.
    void init() {
        app().setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(17, 40, 12)); });
    }
    // An empty function hands timekeeping back to the default clock.
    void cleanup() { app().setClock({}); }

    // A client stored, changed, its history opened: the versions, the changed fields, the print;
    // the first version brought back and saved is recorded as such.
    void versionsChangesAndBringingBack() {
        // TestEnv supplies file paths, collects the messages shown and answers modal dialogs
        // through onModal.
        TestEnv env;
        TfrmClienti w;
        w.show();
        w.txtCliente->setText(u"Rossi"_s);
        // The first save inserts the card; the second save records a modification of it.
        w.cmdSalva->click();
        w.txtCliente->setText(u"Rossi Mario"_s);
        w.txtNote->setText(u"Cliente dal 2026"_s);
        w.cmdSalva->click();
        QCOMPARE(env.takeMessages(), (QList<ShownMessage>{info(kInserted), info(kSaved)}));

        const QString when =
            QDateTime(QDate(2026, 3, 5), QTime(17, 40, 12)).toString(u"dd/MM/yyyy HH:mm:ss"_s);
        const QString pdf = env.path(u"storico.pdf"_s);
        // Printing from the history window goes to this PDF, which is read back below.
        env.printToPdf = pdf;
        QStringList unnamed;
        // Each modal dialog is passed here, and any dialog other than the history window is
        // rejected.
        env.onModal = [&](QDialog* d) {
            auto* s = qobject_cast<TfrmStorico*>(d);
            if (!s) return int(QDialog::Rejected);
            unnamed = unnamedControls(s);
            // The checks run in a void lambda because QCOMPARE and QVERIFY return on failure,
            // which a lambda that returns int could not do.
            [&] {
                QCOMPARE(s->lblTitolo->text(), u"Storico delle modifiche della scheda 1 di Clienti.pro"_s);
                // The grid lists the newest version first.
                QCOMPARE(s->grdVersioni->rowCount(), 2);
                const QStringList newest = row(s->grdVersioni, 0);
                QVERIFY2(newest[0].startsWith(when), qPrintable(newest[0]));
                QCOMPARE(newest[1], QSysInfo::machineHostName());
                // Columns from the fourth onwards hold the version's kind and its number of
                // changed fields.
                QCOMPARE(newest.mid(3), (QStringList{u"Modifica"_s, u"2"_s}));
                // The new card's fields: the name, and the recontact box stored as "No".
                QCOMPARE(row(s->grdVersioni, 1).mid(3), (QStringList{u"Nuova scheda"_s, u"2"_s}));
                // The changes grid shows the selected version's fields, each as label, old value
                // and new value.
                QCOMPARE(s->grdModifiche->rowCount(), 2);
                QCOMPARE(row(s->grdModifiche, 0),
                         (QStringList{u"Cognome e nome o ragione sociale"_s, u"Rossi"_s, u"Rossi Mario"_s}));
                QCOMPARE(row(s->grdModifiche, 1), (QStringList{u"Note"_s, QString(), u"Cliente dal 2026"_s}));
                s->btnStampa->click();
                const QString text = pdfLayoutText(pdf);
                QVERIFY2(text.contains(u"Rossi Mario"_s) && text.contains(u"Cliente dal 2026"_s),
                         qPrintable(text));
                // Selecting the older version reloads the changes grid, and its fields have no old
                // value.
                s->grdVersioni->selectRow(1);
                QCOMPARE(row(s->grdModifiche, 0),
                         (QStringList{u"Cognome e nome o ragione sociale"_s, QString(), u"Rossi"_s}));
                s->btnMostra->click();
            }();
            // The dialog's own result is returned, as set by btnMostra.
            return d->result();
        };
        w.cmdStorico->click();
        QCOMPARE(env.modalNames, QList<QString>{u"frmStorico"_s});
        // Unnamed controls are collected inside the dialog and checked after it closes.
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
        // On the card, unsaved: the first version, at the same position.
        QCOMPARE(w.txtCliente->text(), u"Rossi"_s);
        QCOMPARE(w.txtNote->text(), QString());
        // The brought-back version stays on the same card position.
        QCOMPARE(w.lblPosizione->text(), u"1"_s);
        w.cmdSalva->click();
        QCOMPARE(env.takeMessages(), QList<ShownMessage>{info(kSaved)});
        const QList<History::Entry> entries = History::entriesOfCard(
            env.path(historyFileName(kClientiFile)), env.path(historyLookupName(kClientiFile)), 0);
        // entries[0] is the newest, so the brought-back save is recorded as its own kind after the
        // two earlier versions.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].kind, History::Kind::BroughtBack);

        // A card not stored yet has no history.
        w.cmdNuovo->click();
        w.cmdStorico->click();
        // Asking for the history of an unsaved new card only shows a warning.
        QCOMPARE(env.takeMessages(), QList<ShownMessage>{warning(TfrmStorico::notStoredMessage())});
    }

    // Changed result lines are shown by line, whole.
    void reportResultsByLine() {
        TestEnv env;
        TfrmRapporti w;
        // The report archive path is taken from this label.
        w.lblFile->setText(env.path(u"2026.rap"_s));
        w.show();
        w.txtLaboratorio->setText(u"Laboratorio Alfa"_s);
        w.txtCliente->setText(u"Rossi Srl"_s);
        w.txtNumRap->setText(u"7"_s);
        w.txtData->setText(u"05/03/2026"_s);
        w.txtAnalisi->setText(u"Chimica"_s);
        w.txtCampione->setText(u"Acqua"_s);
        // The row 3 fields are found by object name.
        child<QLineEdit>(&w, u"txtParametro03"_s)->setText(u"Piombo"_s);
        child<QLineEdit>(&w, u"txtUM03"_s)->setText(u"µg/l"_s);
        child<QLineEdit>(&w, u"txtRisultato03"_s)->setText(u"4"_s);
        w.cmdSalva->click();
        // Only the result changes between the two saves.
        child<QLineEdit>(&w, u"txtRisultato03"_s)->setText(u"12"_s);
        w.cmdSalva->click();
        QCOMPARE(env.takeMessages(), (QList<ShownMessage>{info(kInserted), info(kSaved)}));
        QList<QStringList> shown;
        env.onModal = [&](QDialog* d) {
            auto* s = qobject_cast<TfrmStorico*>(d);
            for (int r = 0; s && r < s->grdModifiche->rowCount(); ++r)
                shown << row(s->grdModifiche, r);
            return int(QDialog::Rejected);
        };
        w.cmdStorico->click();
        // The whole changed line is shown as parameter, unit and result joined by " | ", old and
        // new.
        QCOMPARE(shown, (QList<QStringList>{
                            {u"Riga 3 dei risultati"_s, u"Piombo | µg/l | 4"_s, u"Piombo | µg/l | 12"_s}}));
    }

    // The verification from the history window and from the backup window: all well, then a
    // card written by something else and an entry altered, named with their causes.
    void verificationFromBothWindows() {
        TestEnv env;
        TfrmClienti w;
        w.show();
        for (const QString& name : {u"Bianchi"_s, u"Verdi"_s}) {
            w.cmdNuovo->click();
            w.txtCliente->setText(name);
            w.cmdSalva->click();
        }
        // The insertion messages are discarded so that only the verification report is compared.
        env.takeMessages();
        TfrmBackup backup;
        // In the untouched folder, the verification counts 2 history entries and 2 cards in 1
        // archive.
        backup.btnVerifica->click();
        QCOMPARE(
            env.takeMessages(),
            QList<ShownMessage>{info(u"La verifica dello storico è stata completata: non ci sono problemi."
                                     u"\r\n\r\nSono state controllate 2 voci dello storico e 2 schede in "
                                     u"1 archivio."_s)});

        QByteArray archive = fileBytes(env.path(kClientiFile));
        // This offset falls in the second card, which is the card the expected warning names.
        archive[TSchedaCliente::Size + 3] = 'X';
        QVERIFY(writeFileBytes(env.path(kClientiFile), archive));
        QByteArray history = fileBytes(env.path(historyFileName(kClientiFile)));
        // One bit is flipped at a fixed offset in the history file, and the expected report names
        // entry 1 as altered.
        history[64 + 120] = char(history[64 + 120] ^ 1);
        QVERIFY(writeFileBytes(env.path(historyFileName(kClientiFile)), history));
        env.onModal = [](QDialog* d) {
            // This time the verification is started from the history window.
            if (auto* s = qobject_cast<TfrmStorico*>(d)) s->btnVerifica->click();
            return int(QDialog::Rejected);
        };
        w.cmdStorico->click();
        // After the changes, the report lists both problems and counts only 1 card checked.
        QCOMPARE(env.takeMessages(),
                 QList<ShownMessage>{
                     warning(u"Attenzione: la verifica dello storico ha trovato questi problemi:\r\n\r\n"
                             u"La voce 1 dello storico di Clienti.pro è stata alterata\r\n"
                             u"La scheda 2 di Clienti.pro è stata modificata fuori dal programma\r\n\r\n"
                             u"Sono state controllate 2 voci dello storico e 1 scheda in 1 archivio."_s)});
    }
};

QTEST_MAIN(TestStorico)
#include "tst_storico.moc"
