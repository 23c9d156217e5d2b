// The help topics, the help window and its guide link, the information and credits windows,
// and the help buttons of the main menu and the cards.

#include "app/frmavvio.h"
#include "app/helptexts.h"
#include "app/helpwindows.h"
#include "clients/frmclienti.h"
#include "clients/frmexpclienti.h"
#include "models/frmexpparametri.h"
#include "models/frmparametri.h"
#include "reports/frmexprapporti.h"
#include "reports/frmmenurapporti.h"
#include "reports/frmrapporti.h"
#include "support/testenv.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace campionix;
using namespace campionix::test;
using namespace Qt::StringLiterals;

namespace {

// What the help window showed, caught by the modal hook.
struct Shown {
    // Object name of the dialog, telling which window opened.
    QString window;
    QString caption;
    QString title;
    QString text;
    // Whether the guide box refused edits.
    bool readOnly = false;
};

// Records the help windows opened while `action` runs.
QList<Shown> helpShown(TestEnv& env, const std::function<void()>& action) {
    QList<Shown> shown;
    // The hook sees each modal dialog before it would block, copies what it shows, and answers
    // Rejected, so the test goes on without a user.
    env.onModal = [&shown](QDialog* d) {
        // Title and text stay empty for dialogs without lblTitolo or txtGuida.
        Shown s{d->objectName(), d->windowTitle(), {}, {}, false};
        if (auto* t = d->findChild<QLabel*>(u"lblTitolo"_s)) s.title = t->text();
        if (auto* g = d->findChild<QPlainTextEdit*>(u"txtGuida"_s)) {
            s.text = g->toPlainText();
            s.readOnly = g->isReadOnly();
        }
        shown << s;
        return int(QDialog::Rejected);
    };
    action();
    // The hook is removed because it captures the local list by reference, which is gone once this
    // function returns.
    env.onModal = {};
    return shown;
}

// The text as a plain text box gives it back: one line break per paragraph end.
QString asShown(const QString& text) {
    QString t = text;
    // For example, "a\r\n\r\nb" comes back as "a\n\nb".
    return t.replace(u"\r\n"_s, u"\n"_s);
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
  private slots:
    // Registered once for the whole test case, before any test function runs.
    void initTestCase() { registerHelpWindow(); }

    void topicsAndParagraphs_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("paragraphs");
        // Paragraph count per topic, where paragraphs are separated by an empty CRLF line.
        QTest::newRow("menu") << u"Uno sguardo a Campionix."_s << 31;
        QTest::newRow("clienti") << u"Applicazione Anagrafica clienti."_s << 9;
        QTest::newRow("modelli") << u"Applicazione Modelli di analisi."_s << 6;
        QTest::newRow("rapporti") << u"Applicazione Rapporti di prova."_s << 10;
        QTest::newRow("exp clienti") << u"Esportazione archivio clienti in Microsoft Excel."_s << 3;
        QTest::newRow("exp modelli") << u"Esportazione archivio modelli di analisi in Microsoft Excel."_s
                                     << 3;
        QTest::newRow("exp rapporti")
            << u"Esportazione archivio rapporti di prova in Microsoft Excel."_s << 3;
    }
    void topicsAndParagraphs() {
        QFETCH(QString, title);
        QFETCH(int, paragraphs);
        const HelpTopic t = HelpTexts::topic(title);
        QCOMPARE(t.title, title);
        // Splitting on the double CRLF: a topic of 3 paragraphs holds 2 separators.
        const QStringList parts = t.text().split(u"\r\n\r\n"_s);
        QCOMPARE(parts.size(), paragraphs);
        for (const QString& p : parts) {
            QVERIFY(!p.trimmed().isEmpty());
            // A single line break inside a paragraph means a separator written wrongly.
            QVERIFY2(!p.contains(u'\r') && !p.contains(u'\n'), qPrintable(p));
        }
        // The window shows exactly that text, read-only.
        TestEnv env;
        // Opening help with no parent window is caught by the modal hook, once.
        const QList<Shown> shown = helpShown(env, [&] { showHelp(nullptr, title); });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].window, u"frmGuida"_s);
        // The caption keeps its leading space.
        QCOMPARE(shown[0].caption, u" Guida all'utilizzo del software"_s);
        QCOMPARE(shown[0].title, title);
        QCOMPARE(shown[0].text, asShown(t.text()));
        QVERIFY(shown[0].readOnly);
    }

    // The rule sentences, each in its topics and nowhere else.
    void quotedSentences_data() {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QStringList>("topics");
        // Titles are taken from HelpTexts, so the rows follow any change of wording.
        const QString menu = HelpTexts::overviewTitle(), clients = HelpTexts::clientsTitle(),
                      models = HelpTexts::modelsTitle(), reports = HelpTexts::reportsTitle();
        QTest::newRow("nome cliente")
            << u"Si tenga presente che il campo relativo al nome del cliente è a compilazione obbligatoria."_s
            << QStringList{menu};
        QTest::newRow("trenta parametri")
            << u"Si tenga presente che in ogni modello di analisi è possibile indicare fino a un massimo di trenta parametri."_s
            << QStringList{menu, models};
        QTest::newRow("campi obbligatori")
            << u"Si tenga presente che i campi riguardanti la denominazione del laboratorio di analisi, il nome del committente, il numero progressivo e la data di emissione del documento, la tipologia di analisi eseguita e il campione analizzato sono a compilazione obbligatoria."_s
            << QStringList{menu, reports};
        QTest::newRow("numerazione")
            << u"Quando si preme il pulsante Nuovo, il software attribuisce al documento un numero che tiene conto di quanti rapporti di prova sono già presenti in archivio, partendo da 1 se l'archivio è vuoto."_s
            << QStringList{menu, reports};
        QTest::newRow("logo")
            << u"E' possibile utilizzare come logo una qualsiasi immagine in formato Jpeg o Bitmap."_s
            << QStringList{menu, reports};
        QTest::newRow("stampa")
            << u"La stampa su carta del rapporto di prova occupa un solo foglio di formato A4."_s
            << QStringList{menu, reports};
        QTest::newRow("password") << u"girasolefresco"_s << QStringList{menu};
    }
    void quotedSentences() {
        QFETCH(QString, sentence);
        QFETCH(QStringList, topics);
        for (const HelpTopic& t : HelpTexts::topics())
            QVERIFY2(t.text().contains(sentence) == topics.contains(t.title), qPrintable(t.title));
    }

    // The overview is the three applications' topics with the client variants, between its own paragraphs.
    void overviewHoldsTheApplications() {
        // Overview layout by paragraph index: 0–1 first, 2–10 the clients paragraphs, 11–16 the
        // models ones, 17–26 the reports ones, and the rest up to 31.
        const QStringList all = HelpTexts::topic(HelpTexts::overviewTitle()).paragraphs;
        const QStringList clients = HelpTexts::topic(HelpTexts::clientsTitle()).paragraphs;
        const QStringList models = HelpTexts::topic(HelpTexts::modelsTitle()).paragraphs;
        const QStringList reports = HelpTexts::topic(HelpTexts::reportsTitle()).paragraphs;
        QCOMPARE(all.mid(11, 6), models);
        QCOMPARE(all.mid(17, 10), reports);
        const QStringList menuClients = all.mid(2, 9);
        for (int i = 0; i < 9; ++i) {
            if (i == 2) {
                // Paragraph 2 is the clients paragraph followed by exactly one more sentence,
                // counted by its ". " separators.
                QVERIFY(menuClients[i].startsWith(clients[i] + u' '));
                QCOMPARE(menuClients[i].count(u". "_s), clients[i].count(u". "_s) + 1);
            } else if (i == 8) {
                // Paragraph 8 is a shortened form of the clients one.
                QVERIFY(menuClients[i].size() < clients[i].size());
            } else {
                QCOMPARE(menuClients[i], clients[i]);
            }
        }
        for (const QString& title :
             {HelpTexts::clientsTitle(), HelpTexts::modelsTitle(), HelpTexts::reportsTitle()})
            QVERIFY(HelpTexts::topic(title).text().contains(u"fino a tre file"_s));
        // Limits are often written with ≤ and ≥, which the archives cannot keep.
        for (const QString& title : {HelpTexts::modelsTitle(), HelpTexts::reportsTitle()}) {
            const QString text = HelpTexts::topic(title).text();
            QVERIFY(text.contains(u"<= e >="_s));
        }
    }

    void helpButtonsOfTheWindows() {
        TestEnv env;
        TfrmAvvio menu;
        TfrmClienti clients;
        TfrmParametri models;
        // Each button is paired with the topic title its window must show.
        const QList<std::pair<PictureButton*, QString>> buttons = {
            {menu.imgGuida, HelpTexts::overviewTitle()},
            {clients.cmdGuida, HelpTexts::clientsTitle()},
            {models.cmdGuida, HelpTexts::modelsTitle()},
        };
        for (const auto& [button, title] : buttons) {
            QVERIFY(button->isEnabled());
            const QList<Shown> shown = helpShown(env, [b = button] { QTest::mouseClick(b, Qt::LeftButton); });
            // Each click must open exactly one help window, with that title and that text.
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].title, title);
            QCOMPARE(shown[0].text, asShown(HelpTexts::topic(title).text()));
        }
        // No message box came with any of the help windows.
        QVERIFY(env.messages.isEmpty());
    }

    // The three export windows show their own topics.
    void exportWindows() {
        TestEnv env;
        TfrmExpClienti clients;
        TfrmExpParametri models;
        TfrmExpRapporti reports(env.path(u"2025.rap"_s));
        const QList<std::pair<PictureButton*, QString>> buttons = {
            {clients.cmdGuida, HelpTexts::clientExportTitle()},
            {models.cmdGuida, HelpTexts::modelExportTitle()},
            {reports.cmdGuida, HelpTexts::reportExportTitle()},
        };
        for (const auto& [button, title] : buttons) {
            const QList<Shown> shown = helpShown(env, [b = button] { QTest::mouseClick(b, Qt::LeftButton); });
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].title, title);
            QCOMPARE(shown[0].text, asShown(HelpTexts::topic(title).text()));
        }
    }

    // From the keyboard the menu opens help, information and credits too.
    void menuKeys() {
        TestEnv env;
        TfrmAvvio menu;
        // The window must be normal and active for the key clicks to reach it.
        menu.setWindowState(Qt::WindowNoState);
        menu.show();
        menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        // Alt+I, F1 and Alt+K open information, help and credits, recorded in that order.
        QTest::keyClick(&menu, Qt::Key_I, Qt::AltModifier);
        QTest::keyClick(&menu, Qt::Key_F1);
        QTest::keyClick(&menu, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(env.modalNames, (QStringList{u"frmInfo"_s, u"frmGuida"_s, u"frmSplash"_s}));
    }

    // The report card and the archive chooser show the same topic.
    void reportCardAndChooserAlike() {
        TestEnv env;
        TfrmMenuRapporti chooser;
        TfrmRapporti card;
        QList<Shown> shown = helpShown(env, [&] {
            QTest::mouseClick(chooser.imgGuida, Qt::LeftButton);
            QTest::mouseClick(card.cmdGuida, Qt::LeftButton);
        });
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].title, HelpTexts::reportsTitle());
        QCOMPARE(shown[0].text, asShown(HelpTexts::topic(HelpTexts::reportsTitle()).text()));
        QCOMPARE(shown[1].title, shown[0].title);
        QCOMPARE(shown[1].text, shown[0].text);
    }

    void textCannotBeEdited() {
        TestEnv env;
        TfrmGuida w;
        // A long topic, so the box has something to scroll.
        w.txtGuida->setPlainText(HelpTexts::topic(HelpTexts::reportsTitle()).text());
        w.show();
        const QString before = w.txtGuida->toPlainText();
        w.txtGuida->setFocus();
        // Typed letters, Backspace and Delete must all leave the text as it was.
        QTest::keyClicks(w.txtGuida, u"abc"_s);
        QTest::keyClick(w.txtGuida, Qt::Key_Backspace);
        QTest::keyClick(w.txtGuida, Qt::Key_Delete);
        QCOMPARE(w.txtGuida->toPlainText(), before);
        // A long topic scrolls inside its box.
        QVERIFY(w.txtGuida->verticalScrollBar()->maximum() > 0);
    }

    // Link text and picture: orange while held, dark blue again on release; a click opens the guide,
    // whether or not the file is there, and nothing else happens.
    void guideLink() {
        TestEnv env;
        TfrmGuida w;
        w.show();
        QCOMPARE(w.lnkWeb->text(), u"Visualizza guida in formato PDF"_s);
        // Dark blue 0x00008B at rest, and orange 0xFFA500 while either the text or the picture is
        // held.
        QCOMPARE(w.lnkWeb->currentColor(), QColor(0x00, 0x00, 0x8B));
        QTest::mousePress(w.lnkWeb, Qt::LeftButton);
        QCOMPARE(w.lnkWeb->currentColor(), QColor(0xFF, 0xA5, 0x00));
        QTest::mouseRelease(w.lnkWeb, Qt::LeftButton);
        QCOMPARE(w.lnkWeb->currentColor(), QColor(0x00, 0x00, 0x8B));
        QTest::mousePress(w.imgPDF, Qt::LeftButton);
        QCOMPARE(w.lnkWeb->currentColor(), QColor(0xFF, 0xA5, 0x00));
        QTest::mouseRelease(w.imgPDF, Qt::LeftButton);
        QCOMPARE(w.lnkWeb->currentColor(), QColor(0x00, 0x00, 0x8B));
        // The guide file is never created here, so the two opens show the link opens even a
        // missing file.
        const QString guide = env.path(u"Guida.pdf"_s);
        // One open per press and release over the text and one over the picture.
        QCOMPARE(env.opened, (QStringList{guide, guide}));
        QVERIFY(!QFile::exists(guide));
        QVERIFY(env.messages.isEmpty());
        QVERIFY(w.isVisible());
        QTest::mouseClick(w.btnChiudi, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    void infoAndCredits() {
        TestEnv env;
        TfrmAvvio menu;
        QString infoLink, siteLink, infoCaption;
        // For each dialog, this hook shows it, clicks its link text and then its picture, closes
        // it, and returns its result.
        env.onModal = [&](QDialog* d) -> int {
            d->show();
            auto* link = d->findChild<LinkText*>(u"lnkWeb"_s);
            if (d->objectName() == u"frmInfo") {
                infoLink = link->text();
                infoCaption = d->windowTitle();
                QTest::mouseClick(link, Qt::LeftButton);
                QTest::mouseClick(d->findChild<PictureButton*>(u"imgEmail"_s), Qt::LeftButton);
            } else {
                siteLink = link->text();
                QTest::mouseClick(link, Qt::LeftButton);
                QTest::mouseClick(d->findChild<PictureButton*>(u"imgWeb"_s), Qt::LeftButton);
            }
            QTest::mouseClick(d->findChild<QPushButton*>(u"btnChiudi"_s), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(menu.imgInfo, Qt::LeftButton);
        QTest::mouseClick(menu.imgCopyright, Qt::LeftButton);
        QCOMPARE(env.modalNames, (QStringList{u"frmInfo"_s, u"frmSplash"_s}));
        QCOMPARE(infoCaption, u" Informazioni su Campionix"_s);
        QCOMPARE(infoLink, u"assistenza@campionix.it"_s);
        QCOMPARE(siteLink, u"https://www.campionix.it"_s);
        const QString mail =
            u"mailto:assistenza@campionix.it?subject=Software Campionix&body=Salve, desidererei "
            u"avere le seguenti informazioni sul software in oggetto:"_s;
        // mailLink gives the mailto link wrapped in double quotes, while the system open receives
        // it without them.
        QCOMPARE(TfrmInfo::mailLink(), u'"' + mail + u'"');
        // Each link is opened twice, once by its text and once by its picture.
        QCOMPARE(env.opened, (QStringList{mail, mail, siteLink, siteLink}));
        QVERIFY(env.messages.isEmpty());
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
