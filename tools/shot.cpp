// Developer tool: lays out one window of the program at a screen size and saves it as PNG.
//   campionix_shot <program folder> <window> <out.png> [width height] [results|page2|<typed date>]
// For frmCalendario the last word is typed on the calendar; a final "!" presses Enter.
// Windows: frmAvvio, frmClienti, frmParametri, frmMenuRapporti, frmRapporti, frmNumerazione,
// frmCalendario, frmLogo.

#include "app/frmpassword.h"
#include "app/windows.h"
#include "core/programfolder.h"
#include "reports/frmcalendario.h"
#include "reports/frmlogo.h"
#include "reports/frmnumerazione.h"
#include "reports/frmrapporti.h"
#include "ui/appcontext.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace campionix;

// Starts the program on the given folder and finds the named window; frmNumerazione, frmCalendario
// and frmLogo are instead built as children of frmRapporti. The window's rendering is then saved
// as a PNG. A found window is un-maximized and resized to width x height, which defaults to 1366 x
// 768; a built one keeps its own size. For frmRapporti, "results" clicks the results button, and
// "page2" clicks it and then the next button. For frmCalendario, each character of the last
// argument goes to the day view as a key press, with "!" as Return. The grab runs 300 ms into the
// event loop; an unknown name exits with 2.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 4) {
        qWarning("usage: campionix_shot <program folder> <window> <out.png> [width height] [results|page2]");
        return 2;
    }
    app().setProgramFolder(QDir(args[1]).absolutePath());
    const QString name = args[2];
    const QString out = args[3];
    const QSize size = args.size() >= 6 ? QSize(args[4].toInt(), args[5].toInt()) : QSize(1366, 768);
    const QString extra = args.size() >= 7 ? args[6] : QString();
    startUp();
    windows().frmPassword->hide();
    windows().frmRapporti->lblFile->setText(app().path(reportArchiveName(QStringLiteral("2025"))));
    windows().frmRapporti->setWindowTitle(QStringLiteral(" Campionix - Rapporti di prova anno 2025"));

    QWidget* target = nullptr;
    std::unique_ptr<QWidget> secondary;
    for (QWidget* w : windows().all())
        if (w->objectName() == name) target = w;
    if (name == QStringLiteral("frmNumerazione")) {
        auto* n = new TfrmNumerazione(windows().frmRapporti);
        n->setWindowTitle(QStringLiteral(" Impostazione inizio numerazione rapporti di prova"));
        n->FormShow();
        secondary.reset(n);
    } else if (name == QStringLiteral("frmCalendario")) {
        auto* c = new TfrmCalendario(windows().frmRapporti);
        secondary.reset(c);
        QWidget* days = c->calAppuntamenti->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
        for (QChar k : extra) {
            const int key = k == u'!' ? int(Qt::Key_Return) : int(k.unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, k == u'!' ? QString() : QString(k));
            if (days) QApplication::sendEvent(days, &press);
        }
    } else if (name == QStringLiteral("frmLogo")) {
        auto* l = new TfrmLogo(windows().frmRapporti);
        l->FormShow();
        secondary.reset(l);
    }
    if (secondary) target = secondary.get();
    if (!target) {
        qWarning("unknown window %s", qPrintable(name));
        return 2;
    }
    if (!secondary) {
        target->setWindowState(Qt::WindowNoState);
        target->resize(size);
    }
    target->show();
    if (auto* r = qobject_cast<TfrmRapporti*>(target)) {
        if (extra == QStringLiteral("results")) r->btnRisultati_A->click();
        if (extra == QStringLiteral("page2")) {
            r->btnRisultati_A->click();
            r->btnAvanti->click();
        }
    }
    QTimer::singleShot(300, [&] {
        target->grab().save(out);
        application.quit();
    });
    return application.exec();
}
