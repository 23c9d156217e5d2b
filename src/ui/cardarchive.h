#pragma once

#include "ui/messages.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace campionix {

class Record;
struct RecordLayout;

namespace CardIndex {
class View;
}

// The archive commands every card window shares: first, previous, next, last,
// store (overwrite at the shown position or append) and duplicate. The card on
// screen is the window's controls; its 1-based position is the text of
// `position` (empty for a card not yet stored). Each command opens the archive,
// works and closes it.
class CardArchive {
  public:
    CardArchive(QWidget* window, const RecordLayout& layout, const QString& fileName, QLabel* position);

    // Record -> screen and screen -> record; the generic mapping of the window by default.
    std::function<void(const Record&)> show;
    std::function<void(Record&)> collect;
    // The archive file; by default the file name in the program folder.
    std::function<QString()> pathOf;
    // The kind of box of the access message for each command.
    MsgKind failureKind = MsgKind::Error;
    MsgKind duplicateFailureKind = MsgKind::Error;
    // Looked at by store() before it writes, with what this workstation knows of
    // the archive (`view`: the count, the other cards' kept fields), once with no
    // lock held and again under the archive's lock: `index` is the card's 0-based
    // index, or -1 for a new card. It may change the screen (the report number) and
    // returns the question the user must answer before the write, or an empty text.
    // The lock is never held while a question is on screen: store() asks, then
    // looks again, and asks again when the question is not the one answered.
    std::function<QString(const CardIndex::View& view, qint64 index)> checkBeforeStore;
    // After a No to that question; nothing was written.
    std::function<void()> storeDeclined;

    void first();
    void previous();
    void next();
    void last();
    // Stores the card; the caller has already checked the required fields.
    // True when the card was written.
    bool store();
    // Turns the card on screen into a new card: `clearAttachments` empties its
    // attachments, the position is emptied, `focus` gets the focus.
    void duplicate(const std::function<void()>& clearAttachments, QWidget* focus);

    QString path() const;
    const RecordLayout& layout() const { return m_layout; }

    // Puts an earlier version of the stored card on screen, unsaved, as if typed:
    // the next store records it as a version brought back when it is still as shown.
    void showVersion(const QByteArray& card);

    static QString emptyArchiveMessage();

  private:
    template <typename Fn> void run(MsgKind failure, Fn&& fn);
    void showAt(class TArchivioSchede& archive, qint64 index);

    QWidget* m_window;
    const RecordLayout& m_layout;
    QString m_fileName;
    QLabel* m_position;
    // The version shown by showVersion(): its position and the card the screen then gave.
    QString m_versionPosition;
    QByteArray m_versionShown;
};

// A field a card must have: when it is blank, the warning is shown, the field
// gets the focus and the result is false.
bool requireText(QWidget* window, QLineEdit* field, const QString& warning);

} // namespace campionix
