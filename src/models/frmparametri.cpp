#include "models/frmparametri.h"

#include "app/windows.h"

#include <QCloseEvent>

namespace campionix {

TfrmParametri::TfrmParametri(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmParametri"));
    setWindowState(Qt::WindowMaximized);
}

void TfrmParametri::closeEvent(QCloseEvent* e) {
    e->accept();
    backToMenu(this);
}

} // namespace campionix
