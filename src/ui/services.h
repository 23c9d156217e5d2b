#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace campionix {

// Shows a secondary window modally and returns its result. Tests replace the
// event loop with a hook that receives the dialog and drives it.
int runModal(QDialog* dialog);
void setModalHook(std::function<int(QDialog*)> hook);

// The operating system's "open" action on a document, a web address or a mail link.
class TMisc {
public:
    // Enclosing double quotes are dropped; the target is handed to the desktop
    // services directly, never through a shell. Failures are not reported.
    static void Open(const QString& target);
    static void setOpenHook(std::function<void(const QString&)> hook);
};

// Runs a user action; anything it throws is shown as an error box with the
// failure's text instead of ending the program.
void guarded(QWidget* parent, const std::function<void()>& action);

} // namespace campionix
