/*
 * Test helpers that check windows for gaps a keyboard or screen-reader user would meet: reachable
 * controls with no accessible name, picture buttons that no command key reaches or whose tooltip
 * leaves the key out, and keys that two commands of one window claim. unnamedControls walks the
 * child tree itself and stops at secondary windows and at compound controls, while keylessPictures
 * and sharedKeys search every descendant. AccessibilityWalk gathers all three into its lists for
 * each window. visit can click each button of a window; while it does, it swaps TestEnv's onModal
 * hook so that every dialog that opens is checked and rejected instead of waiting for input.
 * typeCharacters sends any Unicode text as key events.
 */
#include "support/accessibility.h"

#include "support/testenv.h"
#include "ui/commandkeys.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace campionix::test {

namespace {

// Controls whose children are parts of them (the box of an editable list, a view's viewport).
bool compound(QWidget* w) {
    // The children of these controls are not walked, so their inner widgets are never reported on
    // their own.
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QTabBar*>(w);
}

bool reachable(QWidget* w) {
    // isHidden is true only for a widget hidden itself, so controls on a tab page not shown now
    // still count. A widget with a focus proxy hands its focus on and is left out.
    if (!w->isEnabled() || w->isHidden() || w->focusProxy()) return false;
    if (w->focusPolicy() != Qt::NoFocus) return true;
    // A button with no focus can still be reached by a click, so it counts as reachable.
    return qobject_cast<QAbstractButton*>(w) != nullptr;
}

QString spokenName(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    // A widget with no accessible interface gets an empty name and is reported if reachable.
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

void walk(QWidget* w, QStringList& out) {
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow()) continue; // secondary windows are walked on their own
        const QString name = c->objectName().isEmpty() ? QStringLiteral("<no name>") : c->objectName();
        if (reachable(c) && spokenName(c).isEmpty())
            out << name + QStringLiteral(" (") + QLatin1StringView(c->metaObject()->className()) + u')';
        // The text box of an editable list box is a control of its own for a screen reader
        // (its focus goes to the list box, so it is judged with it).
        if (auto* combo = qobject_cast<QComboBox*>(c);
            combo && combo->lineEdit() && reachable(c) && spokenName(combo->lineEdit()).isEmpty())
            out << name + QStringLiteral(" (its text box)");
        // Non-compound children are walked even when the child itself is unreachable, so the
        // controls inside a disabled container are still checked.
        if (!compound(c)) walk(c, out);
    }
}

} // namespace

void typeCharacters(QWidget* w, const QString& text) {
    w->setFocus(Qt::OtherFocusReason);
    // When the widget has a focus proxy, the keys go to the proxy, because that is where the focus
    // lands.
    QWidget* target = w->focusProxy() ? w->focusProxy() : w;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is sent as one character. A high surrogate at the very end is sent
        // alone.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n;
        // A Latin-1 character goes through keyClick. Any other character is sent as a press and
        // release with Key_unknown that carries the text, which a text widget inserts.
        if (ch.size() == 1 && ch[0].unicode() < 0x100) {
            QTest::keyClick(target, ch[0].toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

QStringList keylessPictures(QWidget* window) {
    QStringList out;
    for (PictureButton* p : window->findChildren<PictureButton*>()) {
        // findChildren also returns buttons inside child windows; those are skipped here.
        if (p->window() != window) continue; // a window of its own is checked on its own
        const QKeySequence key = CommandKeys::keyReaching(p);
        if (key.isEmpty())
            out << p->objectName();
        else if (!p->toolTip().endsWith(u" ("_s + key.toString(QKeySequence::NativeText) + u')'))
            out << p->objectName() + u" (its tooltip does not show "_s + key.toString() + u')';
    }
    return out;
}

QStringList sharedKeys(QWidget* window) {
    QStringList out;
    QMap<QString, QStringList> owners;
    for (QShortcut* s : window->findChildren<QShortcut*>()) {
        auto* w = qobject_cast<QWidget*>(s->parent());
        // A shortcut is skipped if its parent is not a widget, belongs to another window, or has
        // no key. Keys are grouped by their text, and QMap keeps them sorted.
        if (!w || w->window() != window || s->key().isEmpty()) continue;
        owners[s->key().toString()] << w->objectName();
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1) out << it.key() + u": "_s + it.value().join(u", "_s);
    return out;
}

QStringList unnamedControls(QWidget* window) {
    QStringList out;
    walk(window, out);
    return out;
}

AccessibilityWalk::AccessibilityWalk(TestEnv& env) : m_env(env) {}

AccessibilityWalk::~AccessibilityWalk() = default;

void AccessibilityWalk::check(QWidget* window) {
    visited << window->objectName();
    // The task switcher and the window's frame name it and show the program's icon.
    if (window->windowTitle().trimmed().isEmpty())
        offenders << window->objectName() + QStringLiteral(": no window title");
    if (window->windowIcon().isNull()) offenders << window->objectName() + QStringLiteral(": no window icon");
    for (const QString& o : unnamedControls(window))
        offenders << window->objectName() + QStringLiteral(": ") + o;
    for (const QString& p : keylessPictures(window))
        keyless << window->objectName() + QStringLiteral(": ") + p;
    for (const QString& k : sharedKeys(window))
        keyless << window->objectName() + QStringLiteral(": one key for two commands, ") + k;
}

void AccessibilityWalk::visit(QWidget* window, bool clickCommands, const std::function<void()>& reshow,
                              const QStringList& skip) {
    check(window);
    if (!clickCommands) return;
    // The caller's hook is saved here and put back after the clicks.
    const auto previous = m_env.onModal;
    // Each dialog that opens is checked and then answered with Rejected, so the click returns
    // without waiting for input.
    m_env.onModal = [this](QDialog* d) {
        check(d);
        return static_cast<int>(QDialog::Rejected);
    };
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    for (QAbstractButton* found : buttons) {
        // A click or a reshow can delete the buttons collected earlier; QPointer turns such a
        // button into null, and it is then skipped.
        QPointer<QAbstractButton> b(found);
        // The reshow comes before the checks, so enabled and hidden are read on the window as
        // shown again.
        if (reshow) reshow();
        if (!b || !b->isEnabled() || b->isHidden() || skip.contains(b->objectName())) continue;
        // Picture buttons that do not react are not clicked.
        if (auto* p = qobject_cast<PictureButton*>(b.data()); p && !p->isReactive()) continue;
        b->click();
    }
    m_env.onModal = previous;
}

} // namespace campionix::test
