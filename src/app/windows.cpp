#include "app/windows.h"

#include "app/frmavvio.h"
#include "app/frmpassword.h"
#include "clients/frmclienti.h"
#include "models/frmparametri.h"
#include "ui/formats.h"

namespace campionix {

MainWindows& windows() {
    static MainWindows w;
    return w;
}

void startUp() {
    Formats::apply();
    MainWindows& w = windows();
    w.frmPassword = new TfrmPassword;
    w.frmAvvio = new TfrmAvvio;
    w.frmCambiaPassword = new TfrmCambiaPassword;
    w.frmParametri = new TfrmParametri;
    w.frmClienti = new TfrmClienti;
    w.frmPassword->show();
}

void shutDown() {
    MainWindows& w = windows();
    delete w.frmClienti;
    delete w.frmParametri;
    delete w.frmCambiaPassword;
    delete w.frmAvvio;
    delete w.frmPassword;
    w = MainWindows{};
}

void switchWindow(QWidget* current, QWidget* next) {
    next->show(); // a window that opens maximised keeps that state while hidden
    next->raise();
    next->activateWindow();
    if (current && current != next) current->hide();
}

void backToMenu(QWidget* current) { switchWindow(current, windows().frmAvvio); }

} // namespace campionix
