/*
 * Sets up an isolated program for the window tests. The constructor points the application at two
 * temporary folders and replaces its message, modal, shell-open, file-chooser, print-dialog and
 * quit services with lambdas. These lambdas record into TestEnv's public fields and answer from
 * its scripted ones, and the destructor clears the hooks again. Because every lambda captures
 * this, a TestEnv must outlive any window action that can reach one of them.
 */
#include "support/testenv.h"

#include "app/windows.h"
#include "core/crypt.h"
#include "core/programfolder.h"
#include "output/pdfsignature.h"
#include "output/printing.h"
#include "ui/appcontext.h"
#include "ui/services.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPrinter>

namespace campionix::test {

TestEnv::TestEnv() {
    app().setProgramFolder(m_dir.path());
    app().setUserConfigFolder(m_userDir.path());
    // Certificates never come from the real user's database in a test.
    PdfSignature::setDefaultNssFolder(QStringLiteral("sql:") + m_userDir.path() + QStringLiteral("/nssdb"));
    app().setQuitHook([this] { ++quits; });
    // Cards opened without the start-up still reach the other areas' windows.
    app().setWindowOpener(openAreaWindow);
    Messages::setHook([this](const ShownMessage& m) {
        messages << m;
        // Each confirmation consumes one scripted answer: with answers {false}, the first question
        // gets no and every later one gets yes.
        return answers.isEmpty() ? true : answers.takeFirst();
    });
    setModalHook([this](QDialog* d) {
        modalNames << d->objectName();
        if (onModal) return onModal(d);
        // Without onModal the dialog counts as rejected, so code waiting on a modal window goes on
        // as if the user cancelled.
        return static_cast<int>(QDialog::Rejected);
    });
    TMisc::setOpenHook([this](const QString& t) {
        opened << t;
        return !openFails;
    });
    FileChooser::setHook([this](const QString& title, const QString& filter) {
        chooserTitles << title;
        return onChooseFile ? onChooseFile(title, filter) : QString();
    });
    FileChooser::setFolderHook([this](const QString& title, const QString& start) {
        chooserTitles << title;
        folderStarts << start;
        return onChooseFolder ? onChooseFolder(title, start) : QString();
    });
    Printing::setDialogHook([this](QPrinter& printer) {
        printJobs << printer.docName();
        // An empty printToPdf plays a cancelled print dialog; otherwise the job is redirected to
        // that PDF file.
        if (printToPdf.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdf);
        return true;
    });
}

TestEnv::~TestEnv() {
    Messages::setHook({});
    setModalHook({});
    TMisc::setOpenHook({});
    FileChooser::setHook({});
    FileChooser::setFolderHook({});
    Printing::setDialogHook({});
    app().setQuitHook({});
    // The clock is cleared too, though the constructor never sets it, so a test that fixed the
    // time leaves none behind.
    app().setClock({});
    app().setWindowOpener({});
    app().setUserConfigFolder({});
}

QString TestEnv::path(const QString& fileName) const {
    return QDir(m_dir.path()).filePath(fileName);
}

void TestEnv::writePasswordStore(const QString& password) {
    PasswordStore::write(path(kPasswordStoreFile), Crypt::Codifica(PasswordStore::normalized(password)));
}

QList<ShownMessage> TestEnv::takeMessages() {
    QList<ShownMessage> out;
    // Swapping with an empty list returns the messages and empties the field in one step.
    out.swap(messages);
    return out;
}

void typeInto(QWidget* w, const QString& text) {
    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w, text);
}

} // namespace campionix::test
