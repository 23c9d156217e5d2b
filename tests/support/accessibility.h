#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace campionix::test {

class TestEnv;

// Types `text` into `w` one character at a time as a keyboard layout would
// deliver it, any character included ("≤", "ŝ", an emoji); QTest::keyClicks
// only reaches Latin-1.
void typeCharacters(QWidget* w, const QString& text);

// The controls of `window` a user can reach (enabled, not hidden on purpose,
// taking the focus or reacting to a click) whose accessible name, as a screen
// reader gets it, is empty: "objectName (class)", one per offender. Controls on
// a page not shown now count too; the parts of a compound control (the box of
// an editable list) are judged with it.
QStringList unnamedControls(QWidget* window);

// The picture buttons of `window` (hidden, disabled and on pages not shown included) that no
// command key reaches, or whose tooltip does not show it, by object name.
QStringList keylessPictures(QWidget* window);
// The command keys of `window` that two of its commands claim: "key: name, name".
QStringList sharedKeys(QWidget* window);

// Walks windows for unnamed controls: each window checked, then each command
// of it clicked in turn, and every secondary window that opens on the way is
// checked through the modal hook of `env` before it is closed. Offenders are
// gathered as "window: control (class)".
class AccessibilityWalk {
  public:
    explicit AccessibilityWalk(TestEnv& env);
    ~AccessibilityWalk();

    // Checks `window`; with `clickCommands`, also clicks every enabled button
    // it holds (calling `reshow` before each click, since a command may hide
    // the window) and checks what they open. Buttons named in `skip` are not clicked.
    void visit(QWidget* window, bool clickCommands = false, const std::function<void()>& reshow = {},
               const QStringList& skip = {});
    // Checks a window now (the modal hook does this for every window it receives): its
    // controls, its title and its icon.
    void check(QWidget* window);

    QStringList offenders;
    QStringList visited; // object names of the windows checked, in order
    // The picture buttons with no command key, as "window: button" (a picture stays out of the Tab
    // chain, so without a key the keyboard cannot reach it), and the keys two commands of a window claim.
    QStringList keyless;

  private:
    TestEnv& m_env;
};

} // namespace campionix::test
