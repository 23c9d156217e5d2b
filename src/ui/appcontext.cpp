/*
 * Holds the program-wide context in one function-local static instance. Setting the folder also
 * tells the POSIX layer which folder to guard. Quitting and window changes go through hooks that
 * the start-up or tests register: an unset quit hook falls back to leaving the Qt event loop.
 */
#include "ui/appcontext.h"

#include "storage/posixfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace campionix {

AppContext& AppContext::instance() {
    static AppContext context;
    return context;
}

void AppContext::setProgramFolder(const QString& folder) {
    m_folder = folder;
    Posix::setGuardedFolder(folder);
}

QString AppContext::path(const QString& fileName) const {
    return QDir(m_folder).filePath(fileName);
}

QString AppContext::userConfigFolder() const {
    if (!m_userFolder.isEmpty()) return m_userFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Campionix");
}

void AppContext::quit() {
    if (m_quitHook)
        m_quitHook();
    else
        QCoreApplication::quit();
}

void AppContext::backToMenu(QWidget* current) const {
    switchTo(current, QStringLiteral("frmAvvio"));
}

// With no switcher registered the call does nothing, so `current` stays on screen.
void AppContext::switchTo(QWidget* current, const QString& windowName) const {
    if (m_switcher) m_switcher(current, windowName);
}

void AppContext::openWindow(QWidget* owner, const QString& windowName, const QString& mode) const {
    if (m_opener) m_opener(owner, windowName, mode);
}

} // namespace campionix
