#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace campionix {

// The kinds of message box. Information, warning and error boxes carry OK and
// Cancel (the answer is not used); plain boxes OK only; confirmations Yes and No.
enum class MsgKind { Information, Warning, Error, Plain, Confirmation };

struct ShownMessage {
    MsgKind kind;
    QString text;
    bool operator==(const ShownMessage&) const = default;
};

namespace Messages {

void info(QWidget* parent, const QString& text);
void warning(QWidget* parent, const QString& text);
void error(QWidget* parent, const QString& text);
void plain(QWidget* parent, const QString& text);
// True unless the user answers No.
bool confirm(QWidget* parent, const QString& text);
// The same question, placed so that it does not cover `keepInSight` (the table it is
// about): beside its window where the screen has room, else below or above it.
bool confirmClearOf(QWidget* parent, const QString& text, const QWidget* keepInSight);
// Where a box of size `box` goes (its top-left corner) so that it covers nothing of
// `keep`, which lies in `window`, on the screen area `screen`: to the right of the
// window, to its left, below `keep`, above it; where none fits, where it covers least.
QPoint placeClearOf(const QSize& box, const QRect& window, const QRect& keep, const QRect& screen);

// Replaces the boxes: the hook gets each message and, for a confirmation,
// answers it (true = yes). An empty hook restores the real boxes.
using Hook = std::function<bool(const ShownMessage&)>;
void setHook(Hook hook);

// The caption of a box of that kind.
QString caption(MsgKind kind);

} // namespace Messages

// The message of every archive window when the archive cannot be reached.
QString archiveAccessMessage();

// The warning shown where the program folder holds a symbolic link in the place of
// one of its files or folders (`link`, a full path): the program never reads or
// writes through it.
QString linkRefusalMessage(const QString& link);
// The message of an action on `path` (a file or folder of the program folder) that
// failed: linkRefusalMessage() when a symbolic link is on its way, otherwise
// archiveAccessMessage().
QString accessFailureMessage(const QString& path);

} // namespace campionix
