/*
 * Wraps Qt's modal dialogs, file choosers and the desktop's open action, each behind a hook kept
 * in a function-local static. When a hook is set, the real dialog or desktop call is skipped and
 * the hook's answer is returned instead. Every real modal path ends in giveBackActivation, so the
 * owner's window is active again afterwards. installToolkitItalian loads Qt's own translation at
 * most once, and guarded turns any exception from a user action into the general error box.
 */
#include "ui/services.h"

#include "ui/mail.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QUrl>

#include <exception>

namespace campionix {

namespace {
// Each hook starts empty, which means the real behaviour; setting an empty function restores it.
std::function<int(QDialog*)>& modalHook() {
    static std::function<int(QDialog*)> h;
    return h;
}
std::function<bool(const QString&)>& openHook() {
    static std::function<bool(const QString&)> h;
    return h;
}
std::function<QString(const QString&, const QString&)>& chooserHook() {
    static std::function<QString(const QString&, const QString&)> h;
    return h;
}
std::function<QString(const QString&, const QString&)>& folderHook() {
    static std::function<QString(const QString&, const QString&)> h;
    return h;
}
// The help handler has no real default: while it is empty, showHelp does nothing.
std::function<void(QWidget*, const QString&)>& helpHandler() {
    static std::function<void(QWidget*, const QString&)> h;
    return h;
}
} // namespace

QString FileChooser::open(QWidget* parent, const QString& title, const QString& filter,
                          const QString& startFolder, const QStringList& defaultExtensions) {
    // Unlike save, the hook's answer here still gets the default extension added.
    if (chooserHook()) return withDefaultExtension(chooserHook()(title, filter), defaultExtensions);
    QFileDialog dialog(parent, title, startFolder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Selects the first filter entry: for "Immagine JPEG (*.jpg *.jpeg);;Immagine Bitmap (*.bmp)"
    // that is "Immagine JPEG (*.jpg *.jpeg)".
    dialog.selectNameFilter(filter.section(QStringLiteral(";;"), 0, 0));
    // The dialog itself completes a typed name with the extension of the filter on show.
    auto suffixFor = [defaultExtensions](const QString& nameFilter) {
        // With {jpg, jpeg, bmp} and the filter "Immagine Bitmap (*.bmp)" the suffix is bmp; if no
        // extension appears as *.ext in the filter the first one is used, and with no extensions
        // there is no default suffix.
        for (const QString& e : defaultExtensions)
            if (nameFilter.contains(QStringLiteral("*.") + e.toLower(), Qt::CaseInsensitive))
                return e.toLower();
        return defaultExtensions.isEmpty() ? QString() : defaultExtensions.first().toLower();
    };
    dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixFor](const QString& f) { dialog.setDefaultSuffix(suffixFor(f)); });
    const int result = dialog.exec();
    giveBackActivation(parent);
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return withDefaultExtension(dialog.selectedFiles().constFirst(), defaultExtensions);
}

QString FileChooser::withDefaultExtension(const QString& path, const QStringList& defaultExtensions) {
    // The path is kept as given when it is empty, already has a suffix or names a folder.
    if (path.isEmpty() || defaultExtensions.isEmpty()) return path;
    const QFileInfo info(path);
    if (!info.suffix().isEmpty() || info.isDir()) return path;
    // Each extension is tried in lower then upper case: "foto" with {jpg, bmp} checks foto.jpg,
    // foto.JPG, foto.bmp and foto.BMP, and returns foto.jpg when none of them exists.
    for (const QString& e : defaultExtensions)
        for (const QString& ext : {e.toLower(), e.toUpper()})
            if (const QString candidate = path + u'.' + ext; QFileInfo(candidate).isFile()) return candidate;
    return path + u'.' + defaultExtensions.first().toLower();
}

QString FileChooser::folder(QWidget* parent, const QString& title, const QString& startFolder) {
    if (folderHook()) return folderHook()(title, startFolder);
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, startFolder);
    giveBackActivation(parent);
    return chosen;
}

void FileChooser::setFolderHook(std::function<QString(const QString&, const QString&)> hook) {
    folderHook() = std::move(hook);
}

QString FileChooser::save(QWidget* parent, const QString& title, const QString& filter,
                          const QString& suggested) {
    if (chooserHook()) return chooserHook()(title, filter);
    // Passed by pointer so the dialog opens on the first filter entry.
    QString selected = filter.section(QStringLiteral(";;"), 0, 0);
    const QString chosen = QFileDialog::getSaveFileName(parent, title, suggested, filter, &selected);
    giveBackActivation(parent);
    return chosen;
}

void FileChooser::setHook(std::function<QString(const QString&, const QString&)> hook) {
    chooserHook() = std::move(hook);
}

void showHelp(QWidget* parent, const QString& topicTitle) {
    if (helpHandler()) helpHandler()(parent, topicTitle);
}

void setHelpHandler(std::function<void(QWidget*, const QString&)> handler) {
    helpHandler() = std::move(handler);
}

int runModal(QDialog* dialog) {
    // The hook's return stands in for exec's result, and activation is not handed back on that
    // path.
    if (modalHook()) return modalHook()(dialog);
    const int result = dialog->exec();
    giveBackActivation(dialog->parentWidget());
    return result;
}

void giveBackActivation(QWidget* owner) {
    // Without a window manager (a bare X server, the VNC screen) nobody hands
    // the activation back to the window under a closed modal one, and its
    // command keys would stop working.
    if (!owner) return;
    QWidget* window = owner->window();
    // Acts only when the owner's window is shown and no other modal window is still open, so a
    // window stacked over it keeps the activation.
    if (window->isVisible() && !QApplication::activeModalWidget()) window->activateWindow();
}

void setModalHook(std::function<int(QDialog*)> hook) {
    modalHook() = std::move(hook);
}

void TMisc::Open(const QString& target) {
    QString t = target;
    // One pair of enclosing quotes is removed; a lone quote character is left as it is.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) t = t.sliced(1, t.size() - 2);
    if (openHook()) {
        openHook()(t);
        return;
    }
    // The scheme test ignores case; any other target is treated as a local file path.
    const bool isLink = t.startsWith(u"mailto:", Qt::CaseInsensitive) ||
                        t.startsWith(u"http:", Qt::CaseInsensitive) ||
                        t.startsWith(u"https:", Qt::CaseInsensitive);
    QDesktopServices::openUrl(isLink ? QUrl(t) : QUrl::fromLocalFile(t));
}

bool TMisc::OpenDocument(const QString& path) {
    if (openHook()) return openHook()(path);
    return runDesktopHelper(QStringLiteral("xdg-open"), {path});
}

void TMisc::setOpenHook(std::function<bool(const QString&)> hook) {
    openHook() = std::move(hook);
}

bool installToolkitItalian() {
    static QTranslator* translator = nullptr;
    // The static pointer is set only after a successful load, so a failed attempt is retried on
    // the next call and a success is never repeated.
    if (translator) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

QString generalErrorMessage(const QString& cause) {
    return QStringLiteral("Si è verificato un errore: ") + cause;
}

void guarded(QWidget* parent, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        Messages::error(parent, generalErrorMessage(QString::fromUtf8(e.what())));
    } catch (...) {
        // Exceptions not derived from std::exception still get an error box, with a fixed cause.
        Messages::error(parent, generalErrorMessage(QStringLiteral("errore imprevisto.")));
    }
}

} // namespace campionix
