#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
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
// The status line while an action waits for another workstation that is using the
// file (a backup reading the archive, a restore replacing it, a save of its own).
QString lockWaitSentence();
// From now on, while the program waits for a lock another copy of it holds, the
// status line of the window in use says lockWaitSentence(), and afterwards shows
// again what it showed (only waits on the windows' own thread). Called at start-up.
void showLockWaits();

namespace Aids {

// The accessible name of a field from its caption: "Cognome e nome o ragione
// sociale:" is read "Cognome e nome o ragione sociale".
QString spokenCaption(const QString& caption);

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

// What you see is what is stored: in a box whose value goes into an archive,
// every character the archives' code page cannot hold is replaced, as it is
// typed or pasted, by the character the archive will store (its base letter,
// else "?"), and `panInfo` (may be null) says so once for each change:
// "Il carattere ≤ non può essere archiviato ed è stato sostituito con ?."
// `field` is a QLineEdit, an editable QComboBox or a QPlainTextEdit; the bytes
// stored are the same as without the aid.
//
// With `Comparisons` (the limit and result boxes of the model and report
// cards) "≤" and "≥" become "<=" and ">=" instead, so a limit keeps its
// meaning; the text is then cut to the box's capacity like any text.
enum class Storable { Plain, Comparisons };
void storableOnly(QWidget* field, QLabel* panInfo, Storable rule = Storable::Plain);

// The text as the archive will give it back, and the first character that
// changes on the way with what replaces it (both empty when nothing changes).
struct StorableText {
    QString text;
    QString lost;
    QString substitute;
};
StorableText storable(QStringView text, Storable rule = Storable::Plain);
QString storableSentence(const QString& lost, const QString& substitute);

} // namespace Aids

} // namespace campionix
