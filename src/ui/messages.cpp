/*
 * Every box of the program goes through show(). With a hook set, the message is handed to the hook
 * and no box appears. Otherwise show() builds a PlacedBox, sets its icon, buttons and Italian
 * button labels by kind, runs it modally and gives activation back to the parent. For
 * confirmClearOf the box is moved in its showEvent to a spot that placeClearOf computes from the
 * box's settled size. The access messages choose their text by whether Posix::linkOnTheWay finds a
 * symbolic link on the path.
 */
#include "ui/messages.h"

#include "storage/posixfile.h"
#include "ui/services.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace campionix {

namespace {

// A function-local static that stays empty until setHook; every show() call reads it.
Messages::Hook& hook() {
    static Messages::Hook h;
    return h;
}

// A message box that can be placed once its size is known (Qt settles it as it shows the
// box, just before the window appears on the screen).
class PlacedBox final : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;
    std::function<void(QMessageBox&)> place;

  protected:
    // place runs after the base showEvent, when Qt has settled the box's size.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (place) place(*this);
    }
};

bool show(QWidget* parent, MsgKind kind, const QString& text, const QWidget* clearOf = nullptr) {
    // The hook's answer is returned as is; callers of non-confirmation kinds ignore it.
    if (hook()) return hook()({kind, text});
    PlacedBox box(parent);
    if (clearOf)
        box.place = [clearOf](QMessageBox& b) {
            // When the table is hidden, the box stays where Qt put it.
            if (!clearOf->isVisible()) return;
            const QWidget* window = clearOf->window();
            const QScreen* screen = window->screen();
            if (!screen) return;
            // The box's frame is not known before it is on the screen: room is left for one.
            QSize size = b.frameGeometry().size();
            // While the frame size still equals the client size, no frame is known yet, so a fixed
            // allowance is added.
            if (size == b.size()) size += QSize(8, 34);
            // The table's rectangle is taken in global coordinates, the same space as the window
            // frame and the screen.
            const QRect keep(clearOf->mapToGlobal(QPoint(0, 0)), clearOf->size());
            b.move(Messages::placeClearOf(size, window->frameGeometry(), keep, screen->availableGeometry()));
        };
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
    // Only No gives false, so OK and Cancel both count as true.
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
bool confirmClearOf(QWidget* parent, const QString& text, const QWidget* keepInSight) {
    return show(parent, MsgKind::Confirmation, text, keepInSight);
}

// The four candidates are tried in order, and the first that lies wholly on the screen without
// touching keep wins. Example: screen 1920x1080 at the origin, window right edge 1499, box
// 400x150, keep top 200 and left 300: the first candidate is (1512, 200), which spans x 1512 to
// 1911, fits and is returned.
QPoint placeClearOf(const QSize& box, const QRect& window, const QRect& keep, const QRect& screen) {
    constexpr int gap = 12;
    const auto clampX = [&](int x) {
        // Here screen.right()+1 minus the box's width is the last x at which the box still ends on
        // the screen.
        return std::max(screen.left(), std::min(x, screen.right() + 1 - box.width()));
    };
    const auto clampY = [&](int y) {
        return std::max(screen.top(), std::min(y, screen.bottom() + 1 - box.height()));
    };
    const int midX = keep.center().x() - box.width() / 2;
    const QPoint candidates[] = {
        {window.right() + 1 + gap, clampY(keep.top())},
        {window.left() - gap - box.width(), clampY(keep.top())},
        {clampX(midX), keep.bottom() + 1 + gap},
        {clampX(midX), keep.top() - gap - box.height()},
    };
    QPoint best;
    // A value of -1 means no candidate has been measured yet. The strict < keeps the earlier
    // candidate on a tie.
    qint64 least = -1;
    for (const QPoint& at : candidates) {
        const QRect r(at, box);
        if (screen.contains(r) && !r.intersects(keep)) return at;
        // Kept on the screen, it covers this much of the table.
        const QRect onScreen(clampX(at.x()), clampY(at.y()), box.width(), box.height());
        const QRect covered = onScreen.intersected(keep);
        // The area is computed in 64 bits so the product of width and height cannot overflow int.
        const qint64 area = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (least < 0 || area < least) {
            least = area;
            best = onScreen.topLeft();
        }
    }
    return best;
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
    // Plain boxes fall through to this caption.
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
    // An empty result means no link lies on the path.
    const QString link = Posix::linkOnTheWay(path);
    return link.isEmpty() ? archiveAccessMessage() : linkRefusalMessage(link);
}

} // namespace campionix
