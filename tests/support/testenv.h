#pragma once

#include "ui/messages.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>

class QDialog;

namespace campionix::test {

// A temporary program folder and the recording side of every hook: messages
// (with scripted answers to confirmations), modal windows, shell opens and the
// end of the program. Restores the real services when it goes.
class TestEnv {
  public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    QString folder() const { return m_dir.path(); }
    // The workstation user's own settings, apart from the program folder.
    QString userFolder() const { return m_userDir.path(); }
    QString path(const QString& fileName) const;

    // Writes the password store with `password` as the stored password.
    void writePasswordStore(const QString& password = QStringLiteral("girasolefresco"));

    // What was shown, in order; takeMessages() returns and forgets it.
    QList<ShownMessage> messages;
    QList<ShownMessage> takeMessages();
    // Answers to the next confirmations (true = yes); default yes.
    QList<bool> answers;

    // Receives every modal window instead of exec(); returns its result. By default the dialog is rejected.
    std::function<int(QDialog*)> onModal;
    QList<QString> modalNames; // objectName of every modal window shown

    // Answers the file-open dialog (title, filter); by default the user cancels (empty path).
    std::function<QString(const QString&, const QString&)> onChooseFile;
    QStringList chooserTitles; // title of every file-open dialog shown
    // Answers the folder dialog (title, start folder); by default the user cancels.
    std::function<QString(const QString&, const QString&)> onChooseFolder;
    QStringList folderStarts; // start folder of every folder dialog shown

    // The print dialog: the document name of every print job offered; the user confirms and the
    // pages go to this PDF file when it is set, and cancels otherwise.
    QStringList printJobs;
    QString printToPdf;

    QStringList opened;     // targets of the shell-open service
    bool openFails = false; // no program opens a document
    int quits = 0;          // times the program was asked to end

  private:
    QTemporaryDir m_dir;
    QTemporaryDir m_userDir;
};

// The child of `parent` with that object name and type T (searched recursively), or nullptr
// when there is none; a missing one is named in a warning, so the check or the crash that
// follows in the test can be traced to the control.
template <typename T> T* child(QObject* parent, const QString& name) {
    T* w = parent->findChild<T*>(name);
    if (!w) qWarning("missing control %s", qPrintable(name));
    return w;
}

// Messages as the tests expect them.
inline ShownMessage info(const QString& text) {
    return {MsgKind::Information, text};
}
inline ShownMessage warning(const QString& text) {
    return {MsgKind::Warning, text};
}
inline ShownMessage error(const QString& text) {
    return {MsgKind::Error, text};
}
inline ShownMessage plain(const QString& text) {
    return {MsgKind::Plain, text};
}

// Types text into a widget as a user would, with focus first.
void typeInto(QWidget* w, const QString& text);

} // namespace campionix::test
