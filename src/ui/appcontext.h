#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

namespace campionix {

// The program folder, the clock and the end of the program: the only way any
// window reaches them, so tests can put the folder in a temporary place and
// fix the date.
class AppContext {
  public:
    static AppContext& instance();

    QString programFolder() const { return m_folder; }
    // Also the folder inside which no symbolic link is ever followed (storage/posixfile.h).
    void setProgramFolder(const QString& folder);
    // A file of the program folder.
    QString path(const QString& fileName) const;

    // The workstation user's own settings (never in the shared program folder): by default
    // ~/.config/Campionix; tests put it in a temporary place.
    QString userConfigFolder() const;
    void setUserConfigFolder(const QString& folder) { m_userFolder = folder; }

    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    QDate today() const { return now().date(); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Ends the program (leaves the event loop); tests replace it.
    void quit();
    void setQuitHook(std::function<void()> hook) { m_quitHook = std::move(hook); }

    // Window switching, registered by the start-up: `current` is hidden and the
    // main menu, or the main window of that object name ("frmRapporti"), shown.
    void backToMenu(QWidget* current) const;
    void switchTo(QWidget* current, const QString& windowName) const;
    void setWindowSwitcher(std::function<void(QWidget*, const QString&)> switcher) {
        m_switcher = std::move(switcher);
    }

    // A secondary window of another area, by its object name ("frmTrovaClienti")
    // with the mode word its lblMemory takes ("rapporti"); registered by the start-up,
    // so a card never includes another area's windows.
    using WindowOpener = std::function<void(QWidget* owner, const QString& windowName, const QString& mode)>;
    void openWindow(QWidget* owner, const QString& windowName, const QString& mode) const;
    void setWindowOpener(WindowOpener opener) { m_opener = std::move(opener); }

  private:
    QString m_folder;
    QString m_userFolder;
    std::function<void(QWidget*, const QString&)> m_switcher;
    WindowOpener m_opener;
    std::function<QDateTime()> m_clock;
    std::function<void()> m_quitHook;
};

inline AppContext& app() {
    return AppContext::instance();
}

} // namespace campionix
