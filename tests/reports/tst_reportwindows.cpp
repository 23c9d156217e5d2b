// The windows around the report card: the annual archive chooser, the numbering rule
// and its window, the date picker and the laboratory logo window.

#include "app/frmavvio.h"
#include "app/windows.h"
#include "core/numbering.h"
#include "reports/frmcalendario.h"
#include "reports/frmlogo.h"
#include "reports/frmmenurapporti.h"
#include "reports/frmnumerazione.h"
#include "reports/frmrapporti.h"
#include "storage/records.h"
#include "support/files.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/formats.h"
#include "ui/logofile.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace campionix;
using campionix::test::fileBytes;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// Warning the chooser gives for any year that is not four ASCII digits, shown for every refused
// row of the chooser data.
const QString kQuattroCifre = QStringLiteral("Attenzione: indicare l'anno solare utilizzando quattro cifre.");
// Error the card shows when New cannot produce a number; the line breaks are compared exactly as
// written here.
const QString kAccesso = QStringLiteral("Attenzione: il sistema non permette di accedere "
                                        "all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
                                        "scrittura nella cartella di installazione del programma.");

// Replaces the file's content; a failure to open is ignored, and the tests that need the file
// verify its effect by other means.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

} // namespace

class TstReportWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Pointers to the program's single windows, taken from windows() in init; valid only between
    // init and cleanup, and not owned here.
    TfrmMenuRapporti* chooser = nullptr;
    TfrmRapporti* card = nullptr;

    // Fixes the app clock at one moment, at 10:00 by default, so proposed years, numbers and dates
    // are known in advance.
    void setToday(const QDate& d, const QTime& t = QTime(10, 0)) {
        app().setClock([d, t] { return QDateTime(d, t); });
    }
    // Goes from the start window to the chooser as a user would, then waits until the chooser is
    // exposed and active, so later key clicks reach it.
    void openChooser() {
        windows().frmAvvio->show();
        QTest::mouseClick(windows().frmAvvio->btnRapporti, Qt::LeftButton);
        QVERIFY(chooser->isVisible());
        QVERIFY(!windows().frmAvvio->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(chooser));
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
    }
    // Types the year and clicks Apri; every test that needs the card goes through here.
    void openYear(const QString& year) {
        openChooser();
        chooser->txtAnnoPreventivi->setText(year);
        QTest::mouseClick(chooser->btnApriPreventivi, Qt::LeftButton);
        QVERIFY(card->isVisible());
    }

  private slots:
    // The environment comes first and the clock is set before startUp, so the chooser built at
    // start already proposes 2024.
    void init() {
        env = std::make_unique<TestEnv>();
        setToday(QDate(2024, 3, 5));
        startUp();
        chooser = windows().frmMenuRapporti;
        card = windows().frmRapporti;
    }
    // The windows are shut down while the environment still exists, then the environment is
    // dropped.
    void cleanup() {
        shutDown();
        env.reset();
    }

    // ---- Chooser ----

    void chooserProposesTheCurrentYear() {
        openChooser();
        QCOMPARE(chooser->windowTitle(), QStringLiteral(" Campionix - Rapporti di prova"));
        QCOMPARE(chooser->txtAnnoPreventivi->text(), QStringLiteral("2024"));
        QCOMPARE(chooser->lblMemory->text(), QStringLiteral("avvio"));
        QCOMPARE(chooser->txtAnnoPreventivi->maxLength(), 4);
        QTest::mouseClick(chooser->btnApriPreventivi, Qt::LeftButton);
        QVERIFY(card->isVisible());
        // lblFile holds the archive path, <year>.rap in the environment's folder.
        QCOMPARE(card->lblFile->text(), env->path(QStringLiteral("2024.rap")));
        QCOMPARE(card->windowTitle(), QStringLiteral(" Campionix - Rapporti di prova anno 2024"));
        // The chooser names the file; the first navigation creates it, empty.
        QVERIFY(!QFileInfo::exists(env->path(QStringLiteral("2024.rap"))));
        // The first navigation creates the archive as an empty file of 0 bytes.
        QTest::mouseClick(card->cmdPrimo, Qt::LeftButton);
        QCOMPARE(QFileInfo(env->path(QStringLiteral("2024.rap"))).size(), 0);
        QTest::mouseClick(card->cmdEsci, Qt::LeftButton);
        // A second visit proposes the current year again.
        openYear(QStringLiteral("2019"));
        QCOMPARE(card->windowTitle(), QStringLiteral(" Campionix - Rapporti di prova anno 2019"));
        QTest::mouseClick(card->cmdEsci, Qt::LeftButton);
        openChooser();
        QCOMPARE(chooser->txtAnnoPreventivi->text(), QStringLiteral("2024"));
    }

    // Only four ASCII digits open an archive; a leading blank, a letter, a path or Arabic-Indic
    // digits are refused with the same warning.
    void chooserWantsFourDigits_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("opens");
        QTest::newRow("three digits") << QStringLiteral("202") << false;
        QTest::newRow("leading blank") << QStringLiteral(" 2024") << false;
        QTest::newRow("letter") << QStringLiteral("20x4") << false;
        QTest::newRow("path") << QStringLiteral("../1") << false;
        QTest::newRow("arabic digits") << QStringLiteral("٢٠٢٤") << false;
        QTest::newRow("four digits") << QStringLiteral("2024") << true;
    }
    void chooserWantsFourDigits() {
        QFETCH(QString, year);
        QFETCH(bool, opens);
        openChooser();
        // Pasted text does not go through the key filter.
        chooser->txtAnnoPreventivi->setText(year);
        QTest::mouseClick(chooser->btnApriPreventivi, Qt::LeftButton);
        QCOMPARE(card->isVisible(), opens);
        QCOMPARE(chooser->isVisible(), !opens);
        QCOMPARE(env->takeMessages(),
                 opens ? QList<ShownMessage>{} : QList<ShownMessage>{warning(kQuattroCifre)});
        if (!opens) {
            // After the refusal, focus returns to the year box for a new attempt.
            QCOMPARE(QApplication::focusWidget(), chooser->txtAnnoPreventivi);
            // The exit picture after a failed Apri returns to the menu.
            QTest::mouseClick(chooser->imgEsci, Qt::LeftButton);
            QVERIFY(windows().frmAvvio->isVisible());
            QVERIFY(!card->isVisible());
        }
        // No file appears in either case, since even a valid year creates its archive only on the
        // first navigation.
        QCOMPARE(QDir(env->folder()).entryList(QDir::Files), QStringList{});
    }

    void chooserYearBoxTakesDigitsOnly() {
        openChooser();
        QLineEdit* year = chooser->txtAnnoPreventivi;
        year->clear();
        // The key filter keeps only digits: from 2a0/2.5x the digits 2, 0, 2 and 5 remain, giving
        // 2025.
        typeInto(year, QStringLiteral("2a0/2.5x"));
        QCOMPARE(year->text(), QStringLiteral("2025"));
        // Enter in the year box only moves focus to Apri; a second Enter on the button opens the
        // archive.
        QTest::keyClick(year, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), chooser->btnApriPreventivi);
        // Enter again opens the year's archive.
        QTest::keyClick(chooser->btnApriPreventivi, Qt::Key_Return);
        QVERIFY(card->isVisible());
        QCOMPARE(card->lblFile->text(), env->path(QStringLiteral("2025.rap")));
    }

    // ---- Numbering ----

    void startNumberReading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("start"); // -1: not a number
        QTest::newRow("empty") << QString() << qint64(1);
        QTest::newRow("blanks") << QStringLiteral("  ") << qint64(1);
        QTest::newRow("leading zeros") << QStringLiteral("00042") << qint64(42);
        QTest::newRow("padded") << QStringLiteral(" 100 ") << qint64(100);
        QTest::newRow("sign") << QStringLiteral("+7") << qint64(7);
        QTest::newRow("word") << QStringLiteral("dieci") << qint64(-1);
        QTest::newRow("decimal") << QStringLiteral("1,5") << qint64(-1);
        QTest::newRow("too large") << QStringLiteral("99999999999999999999") << qint64(-1);
    }
    void startNumberReading() {
        QFETCH(QString, text);
        QFETCH(qint64, start);
        const auto parsed = Numbering::parseStart(text);
        // A row start of -1 stands for no value.
        QCOMPARE(parsed.has_value(), start >= 0);
        if (parsed) QCOMPARE(*parsed, start);
    }

    // normaliseStart gives the text the start box shows: a comma decimal rounds half up (12,5
    // becomes 13, 12,49 becomes 12), and an empty text or a non-number becomes 1.
    void startBoxNormalising_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("leading zeros") << QStringLiteral("00042") << QStringLiteral("42");
        QTest::newRow("empty") << QString() << QStringLiteral("1");
        QTest::newRow("half up") << QStringLiteral("12,5") << QStringLiteral("13");
        QTest::newRow("below half") << QStringLiteral("12,49") << QStringLiteral("12");
        QTest::newRow("not a number") << QStringLiteral("1x") << QStringLiteral("1");
        QTest::newRow("largest") << QStringLiteral("99999") << QStringLiteral("99999");
    }
    void startBoxNormalising() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(Numbering::normaliseStart(typed), shown);
    }

    // Each row gives the numbering section's lines, the number of cards already in the archive,
    // the archive year, today and the number New must propose.
    void newProposesTheNumber_data() {
        QTest::addColumn<QByteArray>("ini"); // the numbering section's lines
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("number"); // empty: New fails
        const QDate d(2024, 3, 5);
        // With no settings file and an empty archive the first number is 1.
        QTest::newRow("no settings") << QByteArray() << 0 << QStringLiteral("2024") << d
                                     << QStringLiteral("1");
        // Start 100 plus 7 cards gives 107, and the flag adds today's year, 2025, as the suffix.
        QTest::newRow("start and suffix")
            << QByteArray("Inizio=100\r\nIndicazione Anno Solare=S\xEC\r\n") << 7 << QStringLiteral("2025")
            << QDate(2025, 1, 2) << QStringLiteral("107/2025");
        QTest::newRow("leading zeros") << QByteArray("Inizio=00042\r\nIndicazione Anno Solare=No\r\n") << 0
                                       << QStringLiteral("2024") << d << QStringLiteral("42");
        // Archive 2023 with 40 cards on 10 January 2024 gives 41/2024: the suffix follows today's
        // year, not the archive's.
        QTest::newRow("old year, today's suffix")
            << QByteArray("Indicazione Anno Solare=S\xEC\r\n") << 40 << QStringLiteral("2023")
            << QDate(2024, 1, 10) << QStringLiteral("41/2024");
        // Blanks around the flag's value are accepted; on 31 December the suffix is still that
        // year.
        QTest::newRow("31 December") << QByteArray("Indicazione Anno Solare= S\xEC \r\n") << 2
                                     << QStringLiteral("2024") << QDate(2024, 12, 31)
                                     << QStringLiteral("3/2024");
        // One day later, the same archive gets the new year's suffix.
        QTest::newRow("1 January") << QByteArray("Indicazione Anno Solare=S\xEC\r\n") << 2
                                   << QStringLiteral("2024") << QDate(2025, 1, 1) << QStringLiteral("3/2025");
        // The flag written differently is not taken as yes, so the number has no suffix: 1 card
        // gives 2.
        QTest::newRow("other flag") << QByteArray("Indicazione Anno Solare=si\r\n") << 1
                                    << QStringLiteral("2024") << d << QStringLiteral("2");
        // A start that is not a number makes New fail with the access error; the expected number
        // stays empty.
        QTest::newRow("not a number")
            << QByteArray("Inizio=dieci\r\n") << 3 << QStringLiteral("2024") << d << QString();
        // A folder in the settings file's place: a file that is there but cannot be read.
        QTest::newRow("settings that cannot be read")
            << QByteArray("<folder>") << 3 << QStringLiteral("2024") << d << QString();
    }
    void newProposesTheNumber() {
        QFETCH(QByteArray, ini);
        QFETCH(int, cards);
        QFETCH(QString, year);
        QFETCH(QDate, today);
        QFETCH(QString, number);
        setToday(today);
        // The sentinel text chooses the unreadable case instead of writing the settings.
        const bool unreadable = ini == "<folder>";
        if (unreadable)
            QVERIFY(QDir(env->folder()).mkdir(QStringLiteral("Campionix.ini")));
        else if (!ini.isEmpty())
            writeFile(env->path(QStringLiteral("Campionix.ini")), "[Numerazione Rapporti]\r\n" + ini);
        // The archive gets cards zero-filled records of TSchedaRapporto::Size bytes each; the
        // proposed number is the start plus this count, as the rows show.
        writeFile(env->path(year + QStringLiteral(".rap")), QByteArray(cards * TSchedaRapporto::Size, '\0'));
        openYear(year);
        // Fields are filled first, so the test can see what New clears and what it keeps.
        card->txtNumRap->setText(QStringLiteral("vecchio"));
        card->txtData->setText(QStringLiteral("01/01/2000"));
        card->txtCliente->setText(QStringLiteral("Rossi"));
        QTest::mouseClick(card->cmdNuovo, Qt::LeftButton);
        if (unreadable) {
            // The message names the settings file; the card stays as it was.
            QCOMPARE(
                env->takeMessages(),
                QList<ShownMessage>{error(
                    u"Attenzione: il sistema non permette di leggere le impostazioni della numerazione "
                    u"dal file Campionix.ini.\n\r\n\rAccertarsi di possedere i privilegi di lettura nella "
                    u"cartella di installazione del programma."_s)});
            QCOMPARE(card->txtCliente->text(), QStringLiteral("Rossi"));
            QCOMPARE(card->txtNumRap->text(), QStringLiteral("vecchio"));
        } else if (number.isEmpty()) {
            QCOMPARE(env->takeMessages(), QList<ShownMessage>{error(kAccesso)});
            // The card was cleared; number and date keep their old values.
            QCOMPARE(card->txtCliente->text(), QString());
            QCOMPARE(card->txtNumRap->text(), QStringLiteral("vecchio"));
            QCOMPARE(card->txtData->text(), QStringLiteral("01/01/2000"));
        } else {
            QVERIFY(env->messages.isEmpty());
            QCOMPARE(card->txtNumRap->text(), number);
            QCOMPARE(card->txtData->text(), today.toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(card->txtCliente->text(), QString());
        }
        // Except when the settings cannot be read, New leaves a non-blank text in lblInizio.
        if (!unreadable) QVERIFY(!card->lblInizio->text().trimmed().isEmpty());
    }

    void numberingWindowReadsAndWrites() {
        const QString ini = env->path(QStringLiteral("Campionix.ini"));
        // A section before the numbering one is written too, to check that the window's save keeps
        // it unchanged.
        writeFile(ini, "[Laboratorio]\r\nDenominazione=Lab\r\n[Numerazione Rapporti]\r\nInizio=100\r\n"
                       "Indicazione Anno Solare=S\xEC\r\n");
        openYear(QStringLiteral("2024"));
        TfrmNumerazione* shown = nullptr;
        // The first handler checks what the window shows, edits it and returns Rejected, as if
        // Annulla were pressed.
        env->onModal = [&](QDialog* d) {
            shown = qobject_cast<TfrmNumerazione*>(d);
            if (!shown) return static_cast<int>(QDialog::Rejected);
            // QCOMPARE and QVERIFY return with no value on failure, so they run inside a void
            // lambda called at once, not directly in this handler that returns an int.
            [&] {
                QCOMPARE(d->windowTitle(),
                         QStringLiteral(" Impostazione inizio numerazione rapporti di prova"));
                QCOMPARE(shown->lblMemory->text(), QStringLiteral("rapporti"));
                QCOMPARE(shown->txtInizio->text(), QStringLiteral("100"));
                QVERIFY(shown->chkTipo->isChecked());
                QCOMPARE(shown->txtInizio->maxLength(), 5);
                shown->txtInizio->setText(QStringLiteral("00042"));
                // txtInizioExit normalises the box as happens when focus leaves it, so 00042
                // becomes 42.
                shown->txtInizioExit();
                QCOMPARE(shown->txtInizio->text(), QStringLiteral("42"));
                shown->chkTipo->setChecked(false);
            }();
            return static_cast<int>(QDialog::Rejected);
        };
        // Annulla: nothing written, the next New uses the old start.
        const QByteArray before = fileBytes(ini);
        QTest::mouseClick(card->cmdNumerazione, Qt::LeftButton);
        QVERIFY(shown);
        QCOMPARE(fileBytes(ini), before);
        QTest::mouseClick(card->cmdNuovo, Qt::LeftButton);
        // The number still comes from start 100 with the year suffix, so Annulla saved nothing.
        QCOMPARE(card->txtNumRap->text(), QStringLiteral("100/2024"));

        // Applica e chiudi writes both keys and closes.
        env->onModal = [&](QDialog* d) {
            auto* w = qobject_cast<TfrmNumerazione*>(d);
            w->txtInizio->setText(QStringLiteral("00042"));
            w->txtInizioExit();
            w->chkTipo->setChecked(false);
            w->btnApplica->click();
            return d->result();
        };
        QTest::mouseClick(card->cmdNumerazione, Qt::LeftButton);
        // Byte for byte: the other section is kept, and both keys are rewritten with the unchecked
        // box saved as No.
        QCOMPARE(fileBytes(ini), QByteArray("[Laboratorio]\r\nDenominazione=Lab\r\n[Numerazione Rapporti]\r\n"
                                            "Inizio=42\r\nIndicazione Anno Solare=No\r\n"));
        QTest::mouseClick(card->cmdNuovo, Qt::LeftButton);
        // With the empty archive and no suffix, the number is the start itself.
        QCOMPARE(card->txtNumRap->text(), QStringLiteral("42"));
    }

    void numberingWindowOnItsOwn() {
        // The window is built on its own, parented to the card, and driven through FormShow
        // without exec.
        TfrmNumerazione w(card);
        // Another mode word neither reads nor writes the settings.
        w.lblMemory->setText(QStringLiteral("altro"));
        w.txtInizio->clear();
        w.FormShow();
        // On show an empty box becomes 1.
        QCOMPARE(w.txtInizio->text(), QStringLiteral("1"));
        w.btnApplica->click();
        QVERIFY(!QFileInfo::exists(env->path(QStringLiteral("Campionix.ini"))));
        // Typing: digits only, Enter moves to Applica; the yellow rectangle while focused.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.txtInizio->clear();
        typeInto(w.txtInizio, QStringLiteral("1a2,3"));
        QCOMPARE(w.txtInizio->text(), QStringLiteral("123"));
        // The yellow rectangle around the box is visible while the box has focus and hidden once
        // Enter moves focus away.
        QVERIFY(w.effInizio->isVisible());
        QTest::keyClick(w.txtInizio, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.btnApplica);
        QVERIFY(!w.effInizio->isVisible());
        // A settings file that cannot be written is said, and the window stays open.
        QVERIFY(QDir(env->folder()).mkdir(QStringLiteral("Campionix.ini")));
        w.lblMemory->setText(QStringLiteral("rapporti"));
        w.btnApplica->click();
        QCOMPARE(env->takeMessages().size(), 1);
        QVERIFY(w.isVisible());
    }

    // ---- Date picker ----

    void datePickerWritesTheChosenDay() {
        setToday(QDate(2024, 3, 15));
        openYear(QStringLiteral("2024"));
        card->txtDataRic->setText(QStringLiteral("01/01/2020"));
        // Checks that the picker opened on today with rapporti_dataric as its target word, then
        // imports the selected day.
        env->onModal = [&](QDialog* d) {
            auto* picker = qobject_cast<TfrmCalendario*>(d);
            [&] {
                QVERIFY(picker);
                QCOMPARE(picker->windowTitle(), QStringLiteral(" Importazione data"));
                QCOMPARE(picker->lblCampo001->text(), QStringLiteral("Importare una data:"));
                QCOMPARE(picker->calAppuntamenti->selectedDate(), QDate(2024, 3, 15));
                QCOMPARE(picker->lblMemory->text(), QStringLiteral("rapporti_dataric"));
            }();
            picker->btnImportaData->click();
            return d->result();
        };
        card->txtDataRic->setFocus();
        // A key typed into the date field opens the picker; the field's old text does not set the
        // starting day.
        QTest::keyClick(card->txtDataRic, Qt::Key_X);
        // The imported date is written in dd/MM/yyyy.
        QCOMPARE(card->txtDataRic->text(), QStringLiteral("15/03/2024"));

        // Annulla leaves the field as it was, also when empty.
        env->onModal = [](QDialog* d) {
            auto* picker = qobject_cast<TfrmCalendario*>(d);
            // The day is changed before Annulla, so the check shows that even a new selection is
            // not written.
            picker->calAppuntamenti->setSelectedDate(QDate(2024, 4, 1));
            picker->btnAnnulla->click();
            return d->result();
        };
        card->txtDataFine->setFocus();
        QTest::keyClick(card->txtDataFine, Qt::Key_5);
        QCOMPARE(card->txtDataFine->text(), QString());
        // Another day picked on the calendar goes to the field of the target word.
        env->onModal = [](QDialog* d) {
            auto* picker = qobject_cast<TfrmCalendario*>(d);
            picker->calAppuntamenti->setSelectedDate(QDate(2024, 12, 1));
            picker->btnImportaData->click();
            return d->result();
        };
        QTest::keyClick(card->txtDataFine, Qt::Key_5);
        QCOMPARE(card->txtDataFine->text(), QStringLiteral("01/12/2024"));
        // fieldOf maps a target word to the name of the card field it fills; a word it does not
        // know gives an empty name.
        QCOMPARE(TfrmCalendario::fieldOf(QStringLiteral("rapporti_datainizio")),
                 QStringLiteral("txtDataInizio"));
        QCOMPARE(TfrmCalendario::fieldOf(QStringLiteral("clienti")), QString());
    }

    // Typed on the calendar after the digit that opened it: "⏎" is Enter, "⌫" Backspace, "→" an arrow,
    // "⎋" Escape. `field` is what the date field holds after; `open` whether the picker is still open.
    void datePickerTakesTypedDates_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("said"); // the picker's status line after the keys
        // Status line shown while nothing is wrong, expected also after a date has been accepted.
        const QString hint =
            u"Scrivere la data (gg/mm/aaaa) o sceglierla sul calendario, poi premere Invio."_s;
        // Status line shown when the typed text cannot be read as a date at all.
        const QString notADate = u"Data non riconosciuta: scriverla come gg/mm/aaaa, per esempio 10/12/2026, "
                                 "con o senza le barre."_s;
        QTest::newRow("a date") << u"10/12/2026⏎"_s << u"10/12/2026"_s << false << hint;
        QTest::newRow("no slashes") << u"10122026⏎"_s << u"10/12/2026"_s << false << hint;
        QTest::newRow("two-digit year") << u"1/5/26⏎"_s << u"01/05/2026"_s << false << hint;
        QTest::newRow("two-digit year, no slashes") << u"100526⏎"_s << u"10/05/2026"_s << false << hint;
        QTest::newRow("dots") << u"10.12.2026⏎"_s << u"10/12/2026"_s << false << hint;
        QTest::newRow("corrected") << u"10/12/2027⌫6⏎"_s << u"10/12/2026"_s << false << hint;
        // February 2026 has 28 days, so the date is refused: the field keeps 05/05/2020 and the
        // picker stays open.
        QTest::newRow("impossible day") << u"31/02/2026⏎"_s << u"05/05/2020"_s << true
                                        << u"La data 31/02/2026 non esiste: febbraio 2026 ha 28 giorni."_s;
        QTest::newRow("leap day") << u"29/02/2028⏎"_s << u"29/02/2028"_s << false << hint;
        QTest::newRow("impossible month") << u"10/13/2026⏎"_s << u"05/05/2020"_s << true
                                          << u"La data 10/13/2026 non esiste: i mesi vanno da 01 a 12."_s;
        // Four digits alone are not accepted as a date.
        QTest::newRow("too few digits") << u"1012⏎"_s << u"05/05/2020"_s << true << notADate;
        QTest::newRow("three-digit year") << u"10/12/202⏎"_s << u"05/05/2020"_s << true << notADate;
        // Escape closes the picker without writing, even after a valid date.
        QTest::newRow("Escape") << u"10/12/2026⎋"_s << u"05/05/2020"_s << false << hint;
        // An arrow leaves the typed date for the calendar's day.
        QTest::newRow("arrow") << u"10→⏎"_s << u"16/03/2024"_s << false << hint;
    }
    void datePickerTakesTypedDates() {
        QFETCH(QString, keys);
        QFETCH(QString, field);
        QFETCH(bool, open);
        QFETCH(QString, said);
        setToday(QDate(2024, 3, 15));
        openYear(QStringLiteral("2024"));
        card->txtDataPrel->setText(u"05/05/2020"_s);
        QString shownFirst;
        bool stillOpen = false;
        QString status;
        env->onModal = [&](QDialog* d) {
            auto* picker = qobject_cast<TfrmCalendario*>(d);
            picker->show();
            shownFirst = picker->lblDataScritta->text();
            // The calendar's day grid is found by its internal Qt object name; keys are sent there
            // as if typed on the days.
            QWidget* days = picker->calAppuntamenti->findChild<QWidget*>(u"qt_calendar_calendarview"_s);
            // The first key is skipped here because it went into the date field and opened the
            // picker.
            for (QChar k : keys.mid(1)) {
                if (k == u'⏎')
                    QTest::keyClick(days, Qt::Key_Return);
                else if (k == u'⌫')
                    QTest::keyClick(days, Qt::Key_Backspace);
                else if (k == u'→')
                    QTest::keyClick(days, Qt::Key_Right);
                else if (k == u'⎋')
                    QTest::keyClick(days, Qt::Key_Escape);
                else
                    QTest::keyClicks(days, QString(k));
            }
            // Read before hiding, since hiding makes the picker invisible.
            stillOpen = picker->isVisible();
            status = picker->panInfo->text();
            picker->hide();
            return d->result();
        };
        card->txtDataPrel->setFocus();
        QTest::keyClicks(card->txtDataPrel, keys.left(1));
        // Exactly one modal window, the calendar, was opened.
        QCOMPARE(env->modalNames, QStringList{u"frmCalendario"_s});
        // The digit that opened the calendar is the first of the date typed there.
        QCOMPARE(shownFirst, keys.left(1));
        QCOMPARE(card->txtDataPrel->text(), field);
        QCOMPARE(stillOpen, open);
        QCOMPARE(status, said);
    }

    // A letter opens the calendar with nothing typed; the typed text shows as it is typed.
    void datePickerShowsTheTypedText() {
        setToday(QDate(2024, 3, 15));
        openYear(QStringLiteral("2024"));
        QStringList shown;
        env->onModal = [&](QDialog* d) {
            // The list starts with the text shown before any key, captured before show.
            auto* picker = qobject_cast<TfrmCalendario*>(d);
            QWidget* days = picker->calAppuntamenti->findChild<QWidget*>(u"qt_calendar_calendarview"_s);
            shown << picker->lblDataScritta->text();
            // Shown, the picker has the focus on its days: what is typed goes there.
            picker->show();
            picker->activateWindow();
            // If the picker is not active or its days do not have focus, the handler returns early
            // and the list comparison below fails.
            if (!QTest::qWaitForWindowActive(picker) || QApplication::focusWidget() != days) return 0;
            for (const char* k : {"1", "0", "/", "1", "2", "/", "2", "0", "2", "6"}) {
                // Keys go to whatever has focus, so this also checks that the days keep focus
                // while typing.
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(k));
                shown << picker->lblDataScritta->text();
            }
            // Complete, the date is on the calendar too.
            shown << Formats::shortDate(picker->calAppuntamenti->selectedDate());
            picker->hide();
            return static_cast<int>(QDialog::Rejected);
        };
        card->txtDataFine->setFocus();
        QTest::keyClick(card->txtDataFine, Qt::Key_A);
        // A letter opens the picker with the gg/mm/aaaa placeholder, then one entry follows per
        // key; the last entry is the calendar's selection, formatted as a date.
        QCOMPARE(shown, QStringList({u"gg/mm/aaaa"_s, u"1"_s, u"10"_s, u"10/"_s, u"10/1"_s, u"10/12"_s,
                                     u"10/12/"_s, u"10/12/2"_s, u"10/12/20"_s, u"10/12/202"_s,
                                     u"10/12/2026"_s, u"10/12/2026"_s}));
        // The handler rejects, so the field stays empty.
        QCOMPARE(card->txtDataFine->text(), QString());
    }

    // The year typed in the calendar's header moves there, and Enter then imports a day of that year.
    void datePickerYearInTheHeader() {
        setToday(QDate(2024, 3, 15));
        openYear(QStringLiteral("2024"));
        QDate afterYear;
        bool openAfterYear = false;
        env->onModal = [&](QDialog* d) {
            auto* picker = qobject_cast<TfrmCalendario*>(d);
            picker->show();
            // The header's year button and year spin box are Qt's internal children, found by
            // their object names.
            auto* yearButton =
                picker->calAppuntamenti->findChild<QAbstractButton*>(u"qt_calendar_yearbutton"_s);
            auto* yearBox = picker->calAppuntamenti->findChild<QSpinBox*>(u"qt_calendar_yearedit"_s);
            // The checks run in a void lambda because QVERIFY returns with no value and this
            // handler returns an int.
            [&] {
                QVERIFY(yearButton && yearBox);
                QTest::mouseClick(yearButton, Qt::LeftButton);
                QVERIFY(yearBox->isVisible());
            }();
            // Selecting first makes the typed year replace the old one.
            yearBox->selectAll();
            QTest::keyClicks(yearBox, u"2021"_s);
            QTest::keyClick(yearBox, Qt::Key_Return);
            afterYear = picker->calAppuntamenti->selectedDate();
            openAfterYear = picker->isVisible();
            QTest::keyClick(picker->calAppuntamenti->findChild<QWidget*>(u"qt_calendar_calendarview"_s),
                            Qt::Key_Return);
            return d->result();
        };
        card->txtDataInizio->setFocus();
        QTest::keyClick(card->txtDataInizio, Qt::Key_Space);
        // Changing the year keeps day and month, so the selection moves to 15/03/2021 and the
        // picker stays open.
        QCOMPARE(afterYear, QDate(2021, 3, 15));
        QVERIFY(openAfterYear);
        // Enter on the days imports the day from the new year.
        QCOMPARE(card->txtDataInizio->text(), u"15/03/2021"_s);
    }

    // A card of an older year's archive: an empty date opens the calendar on that year, a filled one on
    // today.
    void datePickerOpensOnTheArchiveYear_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("inField");
        QTest::addColumn<QDate>("opensOn");
        // An older year with an empty field opens on the same day and month in that year.
        QTest::newRow("older year, empty")
            << QDate(2024, 3, 15) << u"2022"_s << QString() << QDate(2022, 3, 15);
        // A filled field opens on today, not on the field's date.
        QTest::newRow("older year, filled")
            << QDate(2024, 3, 15) << u"2022"_s << u"01/01/2022"_s << QDate(2024, 3, 15);
        // 29 February does not exist in 2023, so the picker opens on 28 February.
        QTest::newRow("leap day of an older year")
            << QDate(2024, 2, 29) << u"2023"_s << QString() << QDate(2023, 2, 28);
        QTest::newRow("this year") << QDate(2024, 3, 15) << u"2024"_s << QString() << QDate(2024, 3, 15);
        // A later year opens on today.
        QTest::newRow("a later year") << QDate(2024, 3, 15) << u"2025"_s << QString() << QDate(2024, 3, 15);
    }
    void datePickerOpensOnTheArchiveYear() {
        QFETCH(QDate, today);
        QFETCH(QString, year);
        QFETCH(QString, inField);
        QFETCH(QDate, opensOn);
        setToday(today);
        openYear(year);
        card->txtDataRic->setText(inField);
        QDate shown;
        // The handler only records the starting day and rejects.
        env->onModal = [&](QDialog* d) {
            shown = qobject_cast<TfrmCalendario*>(d)->calAppuntamenti->selectedDate();
            return static_cast<int>(QDialog::Rejected);
        };
        card->txtDataRic->setFocus();
        // Any key in the field opens the picker.
        QTest::keyClick(card->txtDataRic, Qt::Key_X);
        QCOMPARE(shown, opensOn);
    }

    // ---- Logo window ----

    void logoWindowShowsAppliesAndCancels() {
        const QString logo = env->path(QStringLiteral("Logo.bmp"));
        openYear(QStringLiteral("2024"));
        // No Logo.bmp: the built-in photograph; applying writes it at 298 x 186.
        env->onModal = [](QDialog* d) {
            auto* w = qobject_cast<TfrmLogo*>(d);
            w->btnApplica->click();
            return d->result();
        };
        QTest::mouseClick(card->btnLogo, Qt::LeftButton);
        QCOMPARE(env->modalNames.last(), QStringLiteral("frmLogo"));
        QImage written(logo);
        QCOMPARE(written.size(), QSize(298, 186));
        // BMP files start with the bytes BM.
        QCOMPARE(fileBytes(logo).left(2), QByteArray("BM"));

        // Ctrl+Shift+O opens it from any box of the card, as the tooltip says.
        QCOMPARE(card->btnLogo->toolTip(),
                 u"Carica il logo da inserire nelle stampe dei rapporti di prova. (Ctrl+Shift+O)"_s);
        // Closes the window without touching it; only the opening is counted.
        env->onModal = [](QDialog* d) { return d->result(); };
        card->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(card));
        // The shortcut is pressed in the customer box and still opens the logo window, the second
        // one in this test.
        QTest::keyClick(card->txtCliente, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(env->modalNames.size(), 2);
        QCOMPARE(env->modalNames.last(), u"frmLogo"_s);

        // A 1000 x 500 JPEG is written as a BMP of its own size; the JPEG itself is not copied.
        const QString jpeg = env->path(QStringLiteral("rosso.jpg"));
        QImage red(1000, 500, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(jpeg, "JPG"));
        // Checks the file dialog's title and filters, then returns the JPEG as if the user had
        // picked it.
        env->onChooseFile = [&](const QString& title, const QString& filter) {
            [&] {
                QCOMPARE(title, QStringLiteral("Selezionare il logo della Ditta in formato Jpeg o Bitmap."));
                QVERIFY(filter.startsWith(QStringLiteral("Immagine JPEG (*.jpg *.jpeg)")));
                QVERIFY(filter.contains(QStringLiteral("Immagine Bitmap (*.bmp)")));
            }();
            return jpeg;
        };
        env->onModal = [](QDialog* d) {
            auto* w = qobject_cast<TfrmLogo*>(d);
            w->btnSfoglia->click();
            w->btnApplica->click();
            return d->result();
        };
        QTest::mouseClick(card->btnLogo, Qt::LeftButton);
        written = QImage(logo);
        QCOMPARE(written.size(), QSize(1000, 500));
        // JPEG is lossy, so the centre pixel is checked with margins rather than as exact red.
        QVERIFY(qRed(written.pixel(500, 250)) > 240 && qGreen(written.pixel(500, 250)) < 20);
        // Only the source JPEG remains as a .jpg; the logo is written only as Logo.bmp.
        QCOMPARE(QDir(env->folder()).entryList({QStringLiteral("*.jpg")}),
                 QStringList{QStringLiteral("rosso.jpg")});

        // Cancel after the eraser leaves the file byte for byte.
        const QByteArray before = fileBytes(logo);
        QImage previewed;
        env->onModal = [&](QDialog* d) {
            auto* w = qobject_cast<TfrmLogo*>(d);
            // The preview is taken before the eraser, showing the loaded 1000 x 500 picture.
            previewed = w->imgLogo->picture();
            w->btnCancLogo->click();
            w->btnAnnulla->click();
            return d->result();
        };
        QTest::mouseClick(card->btnLogo, Qt::LeftButton);
        QCOMPARE(previewed.size(), QSize(1000, 500));
        QCOMPARE(fileBytes(logo), before);

        // Eraser and apply: a 2 x 2 white picture.
        env->onModal = [](QDialog* d) {
            auto* w = qobject_cast<TfrmLogo*>(d);
            w->btnCancLogo->click();
            w->btnApplica->click();
            return d->result();
        };
        QTest::mouseClick(card->btnLogo, Qt::LeftButton);
        written = QImage(logo);
        QCOMPARE(written.size(), QSize(2, 2));
        QCOMPARE(written.pixel(1, 1), qRgb(255, 255, 255));
    }

    // A name typed without extension gets the first of JPG, JPEG, BMP that exists, else ".jpg".
    void logoTypedNameGetsTheDefaultExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QSize>("preview");
        // logo has both a JPG and a BMP on disk; JPG is tried first, so the 40 x 20 one opens.
        QTest::newRow("jpg before bmp") << u"logo"_s << u"logo.jpg"_s << QSize(40, 20);
        QTest::newRow("jpeg") << u"foto"_s << u"foto.jpeg"_s << QSize(20, 10);
        QTest::newRow("bmp") << u"schema"_s << u"schema.bmp"_s << QSize(10, 10);
        // With no file of any extension, .jpg is added and the missing file gives the built-in 298
        // x 186 picture.
        QTest::newRow("none exists: .jpg, the built-in picture")
            << u"nessuno"_s << u"nessuno.jpg"_s << QSize(298, 186);
        QTest::newRow("an extension is kept") << u"schema.bmp"_s << u"schema.bmp"_s << QSize(10, 10);
    }
    void logoTypedNameGetsTheDefaultExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(QSize, preview);
        const struct {
            const char16_t* name;
            QSize size;
            const char* format;
        } files[] = {{u"logo.jpg", {40, 20}, "JPG"},
                     {u"logo.bmp", {30, 30}, "BMP"},
                     {u"foto.jpeg", {20, 10}, "JPG"},
                     {u"schema.bmp", {10, 10}, "BMP"}};
        for (const auto& f : files) {
            QImage picture(f.size, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            QVERIFY(picture.save(env->path(QString::fromUtf16(f.name)), f.format));
        }
        // The order in which the extensions are tried.
        const QStringList defaults{u"JPG"_s, u"JPEG"_s, u"BMP"_s};
        // The helper is checked directly, then the same name goes through the window's Sfoglia
        // below.
        QCOMPARE(FileChooser::withDefaultExtension(env->path(typed), defaults), env->path(opened));
        TfrmLogo w(card);
        w.FormShow();
        // The eraser makes the preview 2 x 2 before browsing, so a size change shows that the file
        // was loaded.
        w.btnCancLogo->click();
        env->onChooseFile = [&](const QString&, const QString&) { return env->path(typed); };
        w.btnSfoglia->click();
        // Reset, so later dialogs in this test are not answered by this handler.
        env->onChooseFile = {};
        QCOMPARE(w.imgLogo->picture().size(), preview);
    }

    void logoWindowFallsBackToTheBuiltInPicture() {
        const QString logo = env->path(QStringLiteral("Logo.bmp"));
        // A file that begins with BM but is no picture.
        writeFile(logo, "BM this is not a picture");
        TfrmLogo w(card);
        w.FormShow();
        QCOMPARE(w.imgLogo->picture().size(), QSize(298, 186));
        // The preview equals the built-in picture once converted to the preview's own format.
        QCOMPARE(w.imgLogo->picture(), defaultLogo().convertToFormat(w.imgLogo->picture().format()));
        // A picked file that is no picture gives the built-in one too; a cancelled dialog keeps the preview.
        w.btnCancLogo->click();
        env->onChooseFile = [&](const QString&, const QString&) { return logo; };
        // Picking the same bad file again gives the built-in picture.
        w.btnSfoglia->click();
        QCOMPARE(w.imgLogo->picture().size(), QSize(298, 186));
        w.btnCancLogo->click();
        // With no handler the file dialog comes back as cancelled, and the 2 x 2 preview stays.
        env->onChooseFile = {};
        w.btnSfoglia->click();
        QCOMPARE(w.imgLogo->picture().size(), QSize(2, 2));
        // The euro picture puts the built-in picture back in the preview.
        w.imgEuro->click();
        QCOMPARE(w.imgLogo->picture().size(), QSize(298, 186));
        // A logo that cannot be written: silent, the old file stays.
        QFile::remove(logo);
        // A folder in the logo's place makes the write fail.
        QVERIFY(QDir(env->folder()).mkdir(QStringLiteral("Logo.bmp")));
        w.btnCancLogo->click();
        w.btnApplica->click();
        // The failure shows no message, the folder stays, and no file is written.
        QVERIFY(env->messages.isEmpty());
        QVERIFY(QFileInfo(logo).isDir());
        QCOMPARE(QDir(env->folder()).entryList(QDir::Files), QStringList{});
    }
};

QTEST_MAIN(TstReportWindows)
#include "tst_reportwindows.moc"
