/*
 * ProgressSteps opens a window-modal progress dialog on construction and shows it at once. The
 * caller then calls begin(n) for items 1 to total, polls cancelled() between items, and may call
 * keepAlive() inside a long item. The destructor closes and deletes the dialog, then gives
 * activation back to the owner. The test hook, if set, receives the dialog and the item number at
 * every begin.
 */
#include "ui/progress.h"

#include "ui/services.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

namespace campionix {

namespace {

std::function<void(QProgressDialog&, int)>& hook() {
    static std::function<void(QProgressDialog&, int)> h;
    return h;
}

} // namespace

void ProgressSteps::setHook(std::function<void(QProgressDialog&, int)> h) {
    hook() = std::move(h);
}

ProgressSteps::ProgressSteps(QWidget* owner, const QString& title, const QString& what, int total)
    : m_owner(owner), m_what(what), m_total(total) {
    m_dialog = new QProgressDialog(owner);
    m_dialog->setObjectName(QStringLiteral("frmProgresso"));
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), m_dialog);
    cancel->setObjectName(QStringLiteral("btnAnnulla"));
    m_dialog->setCancelButton(cancel);
    auto* bar = new QProgressBar(m_dialog);
    bar->setObjectName(QStringLiteral("prgAvanzamento"));
    bar->setAccessibleName(title);
    m_dialog->setBar(bar);
    // With these off, the dialog neither hides nor resets when the value reaches total; it stays
    // until the destructor.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // Zero makes the dialog appear at once instead of waiting to estimate the time.
    m_dialog->setMinimumDuration(0);
    m_dialog->setMinimumWidth(420);
    m_dialog->setRange(0, total);
    m_dialog->setValue(0);
    m_dialog->show();
}

ProgressSteps::~ProgressSteps() {
    m_dialog->close();
    // Deleted here and not later, since this object made the dialog and ends with it.
    delete m_dialog;
    giveBackActivation(m_owner);
}

void ProgressSteps::begin(int n) {
    m_dialog->setLabelText(QStringLiteral("%1 %2 di %3").arg(m_what).arg(n).arg(m_total));
    // The bar shows the items finished before n. For example, begin(3) of 10 shows "… 3 di 10"
    // with the bar at 2 of 10.
    m_dialog->setValue(n - 1);
    // A modal progress window has taken its events in setValue; a repaint is due at every item.
    QCoreApplication::processEvents();
    if (hook()) hook()(*m_dialog, n);
}

void ProgressSteps::keepAlive() {
    // Lets repaints and a click on Annulla through during an item that takes long.
    QCoreApplication::processEvents();
}

bool ProgressSteps::cancelled() const {
    return m_dialog->wasCanceled();
}

} // namespace campionix
