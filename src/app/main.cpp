#include "app/windows.h"
#include "ui/appcontext.h"
#include "ui/services.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Software drawing everywhere: the program runs from shared folders and USB sticks on any machine.
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Campionix"));
    QApplication::setQuitOnLastWindowClosed(false);
    campionix::installToolkitItalian();
    campionix::app().setProgramFolder(QCoreApplication::applicationDirPath());
    campionix::startUp();
    const int rc = QApplication::exec();
    campionix::shutDown();
    return rc;
}
