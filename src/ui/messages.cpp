#include "ui/messages.h"

#include "storage/posixfile.h"
#include "ui/services.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace campionix {

namespace {

Messages::Hook& hook() {
    static Messages::Hook h;
    return h;
}

bool show(QWidget* parent, MsgKind kind, const QString& text) {
    if (hook()) return hook()({kind, text});
    QMessageBox box(parent);
    box.setWindowTitle(Messages::caption(kind));
    box.setText(text);
    switch (kind) {
    case MsgKind::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    if (auto* b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("OK"));
    if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("Annulla"));
    if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("Sì"));
    if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("No"));
    box.setDefaultButton(kind == MsgKind::Confirmation ? QMessageBox::Yes : QMessageBox::Ok);
    const int answer = box.exec();
    giveBackActivation(parent);
    return answer != QMessageBox::No;
}

} // namespace

namespace Messages {

void info(QWidget* parent, const QString& text) {
    show(parent, MsgKind::Information, text);
}
void warning(QWidget* parent, const QString& text) {
    show(parent, MsgKind::Warning, text);
}
void error(QWidget* parent, const QString& text) {
    show(parent, MsgKind::Error, text);
}
void plain(QWidget* parent, const QString& text) {
    show(parent, MsgKind::Plain, text);
}
bool confirm(QWidget* parent, const QString& text) {
    return show(parent, MsgKind::Confirmation, text);
}

void setHook(Hook h) {
    hook() = std::move(h);
}

QString caption(MsgKind kind) {
    switch (kind) {
    case MsgKind::Information:
        return QStringLiteral("Informazione");
    case MsgKind::Warning:
        return QStringLiteral("Attenzione");
    case MsgKind::Error:
        return QStringLiteral("Errore");
    case MsgKind::Confirmation:
        return QStringLiteral("Conferma");
    case MsgKind::Plain:
        break;
    }
    return QStringLiteral("Campionix");
}

} // namespace Messages

QString archiveAccessMessage() {
    return QStringLiteral(
        "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\r"
        "Accertarsi di possedere i privilegi di scrittura nella cartella di installazione del "
        "programma.");
}

QString linkRefusalMessage(const QString& link) {
    return QStringLiteral(
               "Attenzione: %1 è un collegamento simbolico e non un file o una cartella del "
               "programma.\r\n\r\n"
               "Per sicurezza il programma non legge e non scrive attraverso i collegamenti nella propria "
               "cartella: sostituire il collegamento con il file o la cartella originali.")
        .arg(link);
}

QString accessFailureMessage(const QString& path) {
    const QString link = Posix::linkOnTheWay(path);
    return link.isEmpty() ? archiveAccessMessage() : linkRefusalMessage(link);
}

} // namespace campionix
