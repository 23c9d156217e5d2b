#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace campionix {

// Shows a secondary window modally and returns its result. Tests replace the
// event loop with a hook that receives the dialog and drives it.
int runModal(QDialog* dialog);
void setModalHook(std::function<int(QDialog*)> hook);
// After a modal window closes: its owner's window is active again.
void giveBackActivation(QWidget* owner);

// The operating system's "open" action on a document, a web address or a mail link.
class TMisc {
  public:
    // Enclosing double quotes are dropped; the target is handed to the desktop
    // services directly, never through a shell. Failures are not reported.
    static void Open(const QString& target);
    // A document of the program folder opened with the desktop's program for its type (through
    // `xdg-open`, see runDesktopHelper); false when none started.
    static bool OpenDocument(const QString& path);
    // Tests: receives every target instead of the desktop and answers whether it opened.
    static void setOpenHook(std::function<bool(const QString&)> hook);
};

// The file-open dialog. `filter` is a Qt name filter list ("Immagine JPEG (*.jpg *.jpeg);;Immagine
// Bitmap (*.bmp)"); the first entry is selected. Returns the chosen path, or an empty text when the
// user cancels. Tests answer through the hook (title, filter) instead of a dialog.
// `defaultExtensions` ({"jpg", "jpeg", "bmp"}): a name typed without an extension gets the first of
// them that names an existing file, else the first one.
class FileChooser {
  public:
    // `startFolder` (may be empty) is where the dialog opens.
    static QString open(QWidget* parent, const QString& title, const QString& filter,
                        const QString& startFolder = {}, const QStringList& defaultExtensions = {});
    // The file-save dialog, starting on `suggested`; the same hook answers it.
    static QString save(QWidget* parent, const QString& title, const QString& filter,
                        const QString& suggested);
    static void setHook(std::function<QString(const QString& title, const QString& filter)> hook);
    static QString withDefaultExtension(const QString& path, const QStringList& defaultExtensions);
    // The folder dialog: the chosen folder, or an empty text when the user cancels.
    // Tests answer through the hook (title, start folder) instead of a dialog.
    static QString folder(QWidget* parent, const QString& title, const QString& startFolder);
    static void setFolderHook(std::function<QString(const QString& title, const QString& startFolder)> hook);
};

// The help window on a topic, by its title ("Applicazione Rapporti di prova."). The help
// windows register the handler at start-up; before that the call does nothing.
void showHelp(QWidget* parent, const QString& topicTitle);
void setHelpHandler(std::function<void(QWidget*, const QString&)> handler);

// Qt's own windows and buttons (file and print dialogs, standard buttons) in Italian like the
// rest of the program, from the toolkit's translation installed with it; false when it is missing
// (they then stay in English and nothing else changes).
bool installToolkitItalian();

// The application's general error message: "Si è verificato un errore: " and the cause.
QString generalErrorMessage(const QString& cause);

// Runs a user action; anything it throws is shown as the general error message
// in an error box instead of ending the program (the window stays open).
void guarded(QWidget* parent, const std::function<void()>& action);

} // namespace campionix
