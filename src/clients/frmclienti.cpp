#include "clients/frmclienti.h"

#include "app/windows.h"

#include <QCloseEvent>

namespace campionix {

TfrmClienti::TfrmClienti(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmClienti"));
    setWindowState(Qt::WindowMaximized);
}

void TfrmClienti::closeEvent(QCloseEvent* e) {
    e->accept();
    backToMenu(this);
}

} // namespace campionix
