#include "ui/appcontext.h"

#include <QCoreApplication>
#include <QDir>

namespace campionix {

AppContext& AppContext::instance() {
    static AppContext context;
    return context;
}

QString AppContext::path(const QString& fileName) const { return QDir(m_folder).filePath(fileName); }

void AppContext::quit() {
    if (m_quitHook) m_quitHook();
    else QCoreApplication::quit();
}

} // namespace campionix
