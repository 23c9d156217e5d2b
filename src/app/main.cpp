#include "app/windows.h"
#include "ui/appcontext.h"
#include "ui/widgets.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Software drawing everywhere: the program runs from shared folders and USB sticks on any machine.
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Campionix"));
    // The task switcher and the desktop entry know the program by its icon and by campionix.desktop.
    QApplication::setWindowIcon(campionix::Art::icon(QStringLiteral("app_icon")));
    QGuiApplication::setDesktopFileName(QStringLiteral("campionix"));
    QApplication::setQuitOnLastWindowClosed(false);
    campionix::app().setProgramFolder(QCoreApplication::applicationDirPath());
    campionix::startUp();
    const int rc = QApplication::exec();
    campionix::shutDown();
    return rc;
}
