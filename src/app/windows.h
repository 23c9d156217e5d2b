#pragma once

#include <QList>

class QWidget;

namespace campionix {

class TfrmPassword;
class TfrmAvvio;
class TfrmCambiaPassword;
class TfrmParametri;
class TfrmClienti;
class TfrmMenuRapporti;
class TfrmRapporti;

// The main windows: one instance each, created at start-up in this order and
// shown and hidden for the whole run (exactly one is visible at a time).
struct MainWindows {
    TfrmPassword* frmPassword = nullptr;
    TfrmAvvio* frmAvvio = nullptr;
    TfrmCambiaPassword* frmCambiaPassword = nullptr;
    TfrmParametri* frmParametri = nullptr;
    TfrmClienti* frmClienti = nullptr;
    TfrmMenuRapporti* frmMenuRapporti = nullptr;
    TfrmRapporti* frmRapporti = nullptr;

    // Every main window, in the order of creation.
    QList<QWidget*> all() const;
};

MainWindows& windows();

// Creates the windows (the process-wide formats are set on the way) and shows the login window.
void startUp();
// Destroys them (end of the program, end of a test).
void shutDown();

// Opens a secondary window one area offers the others (AppContext::openWindow):
// "frmTrovaClienti" (the client search, in the mode given).
void openAreaWindow(QWidget* owner, const QString& windowName, const QString& mode);

// Shows `next` and hides `current`.
void switchWindow(QWidget* current, QWidget* next);

// Closing a working window: the main menu comes back.
void backToMenu(QWidget* current);

} // namespace campionix
