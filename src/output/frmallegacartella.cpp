/*
 * The attachment dialog of a card, and the name rules for its attachment folder in the program
 * folder. The dialog builds three identical slots (a read-only name box, a clear icon, Sfoglia,
 * Apri and a description). Each slot is kept both in the named public members and in m_slots for
 * the numbered accessors. openAttachments stores the mode word in the hidden lblMemory, copies the
 * caller's lblFile/lblDesc labels into the slots and runs the dialog modally. Sfoglia copies the
 * picked file into the folder at once. Applica writes the slots back to the labels of the window
 * that the mode word names, then closes.
 */
#include "output/frmallegacartella.h"

#include "core/programfolder.h"
#include "storage/codepage.h"
#include "storage/durablefile.h"
#include "storage/posixfile.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace campionix {

using namespace Qt::StringLiterals;

namespace Attachments {

QString folderName() {
    return kAttachmentsFolder;
}
QString folder() {
    return app().path(folderName());
}

bool isBareName(const QString& name) {
    // Empty, "." and ".." would name the folder or its parent rather than a file in it.
    if (name.isEmpty() || name == u"."_s || name == u".."_s) return false;
    // Either slash, and NUL, are refused on every platform, not only where they separate paths.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0))) return false;
    // Whatever the system makes of the name, its file must sit in the folder itself.
    const QString base = QDir::cleanPath(folder());
    // For "a.txt" the cleaned path is folder/a.txt, whose parent is the folder itself, so the name
    // passes.
    return QFileInfo(QDir::cleanPath(base + u'/' + name)).absolutePath() ==
           QFileInfo(base).absoluteFilePath();
}

QString storableName(const QString& name) {
    constexpr qsizetype kCapacity = 250; // the File01..File03 fields of every record
    // The name is trimmed, then round-tripped through the archive's code page and trimmed again,
    // so the result is the name a record reads back.
    QString stored = trimmed(fromCp1252(toCp1252(trimmed(name))));
    if (stored.size() <= kCapacity) return stored;
    const qsizetype dot = stored.lastIndexOf(u'.');
    // The extension is kept only when the dot is not the first character and the extension is at
    // most 32 characters with the dot. A 300-character "….pdf" becomes its first 246 characters
    // plus ".pdf", which is 250.
    const QString extension = (dot > 0 && stored.size() - dot <= 32) ? stored.sliced(dot) : QString();
    return stored.left(kCapacity - extension.size()) + extension;
}

} // namespace Attachments

namespace {

QFont verdana(int points, bool bold) {
    QFont f;
    // The second family is a fallback where Verdana is not installed.
    f.setFamilies({u"Verdana"_s, u"DejaVu Sans"_s});
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// The main window a mode word writes back to.
QString callerWindow(const QString& mode) {
    if (mode == u"clienti"_s) return u"frmClienti"_s;
    if (mode == u"parametri"_s) return u"frmParametri"_s;
    if (mode == u"rapporti"_s) return u"frmRapporti"_s;
    return {};
}

} // namespace

TfrmAllegaCartella::TfrmAllegaCartella(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    Formats::apply();
    setObjectName(u"frmAllegaCartella"_s);
    setWindowTitle(u" Allega file"_s);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize makes the dialog take its content's size and stay at that size.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* background = new GradientBackground(QColor(0xF4, 0xF7, 0xFB), QColor(0xDD, 0xE7, 0xF2), this);
    background->setObjectName(u"bkgSfondo"_s);
    outer->addWidget(background);
    auto* column = new QVBoxLayout(background);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(10);

    imgLogo = new Picture(u"banner_allegati"_s, QSize(460, 90), background);
    imgLogo->setObjectName(u"imgLogo"_s);
    imgLogo->setAccessibleName(u"Allega file"_s);
    column->addWidget(imgLogo, 0, Qt::AlignHCenter);

    // Pointers to the named members, so the loop below can fill txtFile01 to txtDesc03 by index.
    QLineEdit** files[] = {&txtFile01, &txtFile02, &txtFile03};
    PictureButton** clears[] = {&imgCancella01, &imgCancella02, &imgCancella03};
    QPushButton** browses[] = {&btnSfoglia01, &btnSfoglia02, &btnSfoglia03};
    QPushButton** opens[] = {&btnApri01, &btnApri02, &btnApri03};
    QLineEdit** descs[] = {&txtDesc01, &txtDesc02, &txtDesc03};
    QPalette grey;
    grey.setColor(QPalette::Text, QColor(0x60, 0x60, 0x60));
    grey.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));

    for (int i = 0; i < 3; ++i) {
        // The suffixes "01" to "03" match the caller's lblFile01..lblDesc03 labels read by
        // loadFrom and btnApplicaClick.
        const QString nn = twoDigits(i + 1);
        const QString ordinal = QString::number(i + 1) + u"°"_s;
        auto* frame = new GradientBackground(QColor(0xBF, 0xD8, 0xEF), Qt::white, background);
        frame->setObjectName(u"panSlot"_s + nn);
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(12, 8, 12, 10);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(4);

        const QString fileCaption = u"Nome "_s + ordinal + u" file allegato:"_s;
        const QString descCaption = u"Descrizione "_s + ordinal + u" file allegato:"_s;
        auto* titFile = new QLabel(fileCaption, frame);
        titFile->setObjectName(u"titFile"_s + nn);
        auto* titDesc = new QLabel(descCaption, frame);
        titDesc->setObjectName(u"titDesc"_s + nn);

        auto* file = new QLineEdit(frame);
        file->setObjectName(u"txtFile"_s + nn);
        // The name changes only through Sfoglia, the clear icon, Delete, or loadFrom, never by
        // typing.
        file->setReadOnly(true);
        file->setFont(verdana(10, true));
        file->setPalette(grey);
        file->setMinimumWidth(330);
        file->setAccessibleName(fileCaption);
        titFile->setBuddy(file);

        auto* clear = new PictureButton(u"icon_cancella"_s, frame);
        clear->setObjectName(u"imgCancella"_s + nn);
        clear->setPictureSize(QSize(22, 22));
        clear->setFixedSize(24, 24);
        CommandKeys::setUp(
            clear, u"Togli il "_s + ordinal + u" file allegato"_s,
            u"Toglie il file dalla scheda; anche il tasto Canc nella casella del nome lo toglie."_s);

        auto* browse = new QPushButton(u"Sfoglia..."_s, frame);
        browse->setObjectName(u"btnSfoglia"_s + nn);
        browse->setAccessibleName(u"Sfoglia: scegli il "_s + ordinal + u" file da allegare"_s);
        auto* open = new QPushButton(u"Apri"_s, frame);
        open->setObjectName(u"btnApri"_s + nn);
        open->setAccessibleName(u"Apri il "_s + ordinal + u" file allegato"_s);
        // With autoDefault off, Enter in a box does not press a slot button.
        for (QPushButton* b : {browse, open})
            b->setAutoDefault(false);

        auto* desc = new QLineEdit(frame);
        desc->setObjectName(u"txtDesc"_s + nn);
        desc->setFont(verdana(12, true));
        desc->setAccessibleName(descCaption);
        titDesc->setBuddy(desc);

        grid->addWidget(titFile, 0, 0, 1, 4);
        grid->addWidget(file, 1, 0);
        grid->addWidget(clear, 1, 1);
        grid->addWidget(browse, 1, 2);
        grid->addWidget(open, 1, 3);
        grid->addWidget(titDesc, 2, 0, 1, 4);
        grid->addWidget(desc, 3, 0, 1, 4);
        column->addWidget(frame);

        *files[i] = file;
        *clears[i] = clear;
        *browses[i] = browse;
        *opens[i] = open;
        *descs[i] = desc;
        // The same widgets go into m_slots, which backs txtFile(n) and txtDesc(n).
        m_slots[static_cast<size_t>(i)] = {file, clear, browse, open, desc};

        const int n = i + 1;
        // Apri is there exactly when the slot names a file, however the name got there.
        connect(file, &QLineEdit::textChanged, open,
                [open](const QString& t) { open->setEnabled(!trimmed(t).isEmpty()); });
        // textChanged fires only on a change, so an empty box at start would never disable Apri
        // without this line.
        open->setEnabled(false);
        // Lets eventFilter catch Delete in the name box.
        file->installEventFilter(this);
        connect(clear, &PictureButton::clicked, this,
                [this, n] { guarded(this, [this, n] { imgCancellaClick(n); }); });
        connect(browse, &QPushButton::clicked, this,
                [this, n] { guarded(this, [this, n] { btnSfogliaClick(n); }); });
        connect(open, &QPushButton::clicked, this,
                [this, n] { guarded(this, [this, n] { btnApriClick(n); }); });
    }

    btnApplica = new QPushButton(u"Applica e chiudi"_s, background);
    btnApplica->setObjectName(u"btnApplica"_s);
    btnApplica->setAccessibleName(u"Applica e chiudi"_s);
    btnAnnulla = new QPushButton(u"Annulla"_s, background);
    btnAnnulla->setObjectName(u"btnAnnulla"_s);
    btnAnnulla->setAccessibleName(u"Annulla"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnApplica, btnAnnulla}) {
        b->setMinimumSize(140, 32);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);

    // The hidden label holds the mode word set by openAttachments and read by btnApplicaClick.
    lblMemory = new QLabel(background);
    lblMemory->setObjectName(u"lblMemory"_s);
    lblMemory->hide();

    // Tab order: name, Sfoglia, Apri, description of each slot, then the two buttons.
    QWidget* previous = nullptr;
    // The clear icons are left out of the tab order. Each slot's description is followed by the
    // next slot's name.
    for (const Slot& s : m_slots)
        for (QWidget* w : {static_cast<QWidget*>(s.file), static_cast<QWidget*>(s.browse),
                           static_cast<QWidget*>(s.open), static_cast<QWidget*>(s.desc)}) {
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
    // Here previous is the third slot's description.
    setTabOrder(previous, btnApplica);
    setTabOrder(btnApplica, btnAnnulla);

    connect(btnApplica, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnApplicaClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { btnAnnullaClick(); });

    // The size is fixed first, so centring uses the final size.
    adjustSize();
    centerOnScreen(this);
}

QLineEdit* TfrmAllegaCartella::txtFile(int n) const {
    // at() throws std::out_of_range for any n outside 1 to 3.
    return m_slots.at(static_cast<size_t>(n - 1)).file;
}
QLineEdit* TfrmAllegaCartella::txtDesc(int n) const {
    return m_slots.at(static_cast<size_t>(n - 1)).desc;
}

QString TfrmAllegaCartella::overwriteQuestion() {
    return u"Attenzione: nella cartella dei documenti allegati è presente un file con lo stesso nome.\r\n\r\n"
           u"Si vuole sovrascrivere il file esistente?"_s;
}

void TfrmAllegaCartella::loadFrom(const QWidget* caller) {
    // With no caller the slots stay empty. A label the caller lacks leaves its box unchanged.
    if (!caller) return;
    for (int n = 1; n <= 3; ++n) {
        if (const auto* l = caller->findChild<QLabel*>(u"lblFile"_s + twoDigits(n)))
            txtFile(n)->setText(trimmed(l->text()));
        if (const auto* l = caller->findChild<QLabel*>(u"lblDesc"_s + twoDigits(n)))
            txtDesc(n)->setText(trimmed(l->text()));
    }
}

void TfrmAllegaCartella::btnSfogliaClick(int n) {
    QLineEdit* box = txtFile(n);
    const QString source = FileChooser::open(this, dialogTitle(), dialogFilter());
    // A closed dialog leaves the slot as it was.
    if (source.isEmpty()) return;
    const QString name = Attachments::storableName(QFileInfo(source).fileName());
    // A name that fails the check is dropped without a message.
    if (!Attachments::isBareName(name)) return;

    const QString folder = Attachments::folder();
    // Made where missing, never through a link in the program folder.
    if (!Posix::Descriptor(Posix::openFolder(folder, true))) {
        Messages::warning(this, accessFailureMessage(folder));
        return;
    }
    const QFileInfo target(QDir(folder).filePath(name));
    const QFileInfo picked(source);
    // The folder's own copy picked again: it is already where it belongs.
    if (target.exists() && picked.exists() && picked.canonicalFilePath() == target.canonicalFilePath()) {
        box->setText(name);
        return;
    }
    // Answering No links the card to the file already there (two cards may share a document).
    if (target.exists() && !Messages::confirm(this, overwriteQuestion())) {
        box->setText(name);
        return;
    }
    // The box changes only after a copy succeeds, so a failed copy keeps the slot's previous name.
    if (copyIn(source, name)) box->setText(name);
}

bool TfrmAllegaCartella::copyIn(const QString& source, const QString& name) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        // A source that cannot be opened never reaches the folder, and the target is left as it
        // was.
        Messages::warning(this, archiveAccessMessage());
        return false;
    }
    // The copy goes to a temporary file beside the target and replaces it only when whole and synced.
    const bool ok = replaceFileDurably(QDir(Attachments::folder()).filePath(name), [&](FileSink& sink) {
        QByteArray block;
        while (!in.atEnd()) {
            block = in.read(1 << 20);
            // An empty read with an error makes the lambda return false, and the copy is
            // abandoned.
            if (block.isEmpty() && in.error() != QFileDevice::NoError) return false;
            if (!sink.write(block)) return false;
        }
        // Catches an error on the last read, after which atEnd may already be true.
        return in.error() == QFileDevice::NoError;
    });
    if (!ok) Messages::warning(this, accessFailureMessage(QDir(Attachments::folder()).filePath(name)));
    return ok;
}

void TfrmAllegaCartella::btnApriClick(int n) {
    const QString name = trimmed(txtFile(n)->text());
    // Checked again because names can also arrive from the caller's labels through loadFrom.
    if (!Attachments::isBareName(name)) return;
    TMisc::Open(u"\""_s + QDir(Attachments::folder()).filePath(name) + u"\""_s);
}

void TfrmAllegaCartella::imgCancellaClick(int n) {
    // Only the name is cleared and the description stays. Clearing disables Apri through
    // textChanged.
    txtFile(n)->clear();
}

bool TfrmAllegaCartella::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
        for (int n = 1; n <= 3; ++n)
            if (watched == txtFile(n)) {
                imgCancellaClick(n);
                // Consuming the key stops the read-only box from handling it as well.
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void TfrmAllegaCartella::btnApplicaClick() {
    const QString windowName = callerWindow(trimmed(lblMemory->text()));
    QWidget* caller = nullptr;
    if (!windowName.isEmpty()) {
        // The parent chain is searched first, then every top-level window. The first widget with
        // the matching object name wins.
        for (QWidget* w = parentWidget(); w && !caller; w = w->parentWidget())
            if (w->objectName() == windowName) caller = w;
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (qsizetype i = 0; !caller && i < tops.size(); ++i)
            if (tops[i]->objectName() == windowName) caller = tops[i];
    }
    // With no matching window nothing is written back, but the dialog still closes as accepted.
    if (caller) {
        for (int n = 1; n <= 3; ++n) {
            if (auto* l = caller->findChild<QLabel*>(u"lblFile"_s + twoDigits(n)))
                l->setText(trimmed(txtFile(n)->text()));
            if (auto* l = caller->findChild<QLabel*>(u"lblDesc"_s + twoDigits(n)))
                l->setText(trimmed(txtDesc(n)->text()));
        }
    }
    accept();
}

void TfrmAllegaCartella::btnAnnullaClick() {
    reject();
}

void openAttachments(QWidget* caller, const QString& mode) {
    // The dialog is deleted when this function returns, after runModal.
    std::unique_ptr<TfrmAllegaCartella> w(new TfrmAllegaCartella(caller));
    // The mode goes in before the dialog is shown, so Applica can find the caller.
    w->lblMemory->setText(mode);
    w->loadFrom(caller);
    runModal(w.get());
}

} // namespace campionix
