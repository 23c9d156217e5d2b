#pragma once

#include <QColor>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace campionix {

// The status line of a window: over a control of the table it shows the
// control's sentence; over anything else of the window it is emptied.
class StatusHover : public QObject {
    Q_OBJECT
  public:
    StatusHover(QWidget* window, QLabel* panInfo);
    void add(QWidget* control, const QString& sentence);
    // A control without a sentence that leaves the line as it is when the mouse enters it.
    void keep(QWidget* control);
    // Watches the window and every widget in it now; call after building it.
    void install();
    QString sentenceOf(QWidget* control) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* m_window;
    QLabel* m_panInfo;
    QHash<QObject*, QString> m_sentences;
    QSet<QObject*> m_kept;
};

// The status line `panInfo` of the card and export windows: white Tahoma
// 12-point text on a slate-blue bar.
QLabel* makeStatusLine(QWidget* parent, const QString& text, int height);
// The first sentence of the card windows.
QString cardReadySentence();

namespace Aids {

// The yellow rectangle `eff<Name>` behind `field`, 4 pixels larger on every
// side, shown while the field has the focus.
QWidget* focusRectangle(QWidget* field, const QString& effName);

// A field whose background turns `focused` while it has the focus and is `normal` otherwise.
void focusBackground(QLineEdit* field, const QColor& normal, const QColor& focused, const QColor& frame);

// Enter moves the focus from `field` to `next` (never submits anything).
void enterMovesTo(QWidget* field, QWidget* next);
// Enter in `field` runs `action` instead.
void onEnter(QWidget* field, std::function<void()> action);

// Only digits 0-9, Backspace, Delete, Left and Right reach the box; Enter
// goes on to the Enter chain and Tab to the next field; every other key does nothing.
void digitsOnly(QWidget* field);

// On each key release the whole text becomes upper case (a-z only).
void upperOnKeyRelease(QLineEdit* field);

// After each change the user types, the text is trimmed (and upper-cased when `upper`).
void trimWhileTyping(QLineEdit* field, bool upper);

// Also trims when the focus leaves the box.
void trimOnLeave(QLineEdit* field);

// A province box: typed text trimmed and upper-cased while typing and on
// leaving; the list selection cleared whenever it is about to get the focus.
void provinceBox(QComboBox* box);

// The text with the cursor kept in place when a typing aid rewrites it.
void replaceText(QLineEdit* field, const QString& text);

} // namespace Aids

} // namespace campionix
