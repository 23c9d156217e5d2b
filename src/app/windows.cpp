#include "app/windows.h"
#include "core/programfolder.h"

#include "app/frmavvio.h"
#include "app/frmpassword.h"
#include "app/helpwindows.h"
#include "clients/clientlists.h"
#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "models/frmparametri.h"
#include "output/frmallegacartella.h"
#include "reports/frmmenurapporti.h"
#include "reports/frmrapporti.h"
#include "storage/durablefile.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/formats.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QScreen>

namespace campionix {

MainWindows& windows() {
    static MainWindows w;
    return w;
}

void startUp() {
    Formats::apply();
    // Named temporary files of a replacement cut short (where the file system has no nameless ones),
    // in every folder of the program folder where files are replaced.
    for (const QString& folder : ProgramFolder::dataFolders(app().programFolder()))
        removeDurableLeftovers(folder);
    // A save that waits for another workstation says so in the status line.
    showLockWaits();
    // The task switcher and the desktop entry know the program by its icon and by campionix.desktop;
    // a secondary window without an icon of its own shows the program's.
    QApplication::setWindowIcon(Art::icon(QStringLiteral("app_icon")));
    QGuiApplication::setDesktopFileName(QStringLiteral("campionix"));
    MainWindows& w = windows();
    app().setWindowSwitcher([](QWidget* current, const QString& name) {
        for (QWidget* next : windows().all())
            if (next && next->objectName() == name) return switchWindow(current, next);
    });
    app().setWindowOpener(openAreaWindow);
    w.frmPassword = new TfrmPassword;
    w.frmAvvio = new TfrmAvvio;
    w.frmCambiaPassword = new TfrmCambiaPassword;
    registerHelpWindow();
    w.frmParametri = new TfrmParametri;
    w.frmClienti = new TfrmClienti;
    w.frmMenuRapporti = new TfrmMenuRapporti;
    w.frmRapporti = new TfrmRapporti;
    w.frmMenuRapporti->setReportWindow(w.frmRapporti);
    w.frmPassword->show();
}

void shutDown() {
    app().setWindowSwitcher({});
    MainWindows& w = windows();
    delete w.frmRapporti;
    delete w.frmMenuRapporti;
    delete w.frmClienti;
    delete w.frmParametri;
    delete w.frmCambiaPassword;
    delete w.frmAvvio;
    delete w.frmPassword;
    w = MainWindows{};
}

void openAreaWindow(QWidget* owner, const QString& windowName, const QString& mode) {
    if (windowName == QStringLiteral("frmTrovaClienti")) openClientSearch(owner, mode);
}

QList<QWidget*> MainWindows::all() const {
    return {frmPassword, frmAvvio, frmCambiaPassword, frmParametri, frmClienti, frmMenuRapporti, frmRapporti};
}

void switchWindow(QWidget* current, QWidget* next) {
    if (next->windowState() & Qt::WindowMaximized) {
        // Also fill the screen where no window manager maximises (a bare X server, the VNC screen).
        if (const QScreen* screen = next->screen()) next->setGeometry(screen->availableGeometry());
        next->setWindowState(next->windowState() | Qt::WindowMaximized);
    }
    next->show();
    next->raise();
    next->activateWindow();
    if (current && current != next) current->hide();
}

void backToMenu(QWidget* current) {
    switchWindow(current, windows().frmAvvio);
}

} // namespace campionix
