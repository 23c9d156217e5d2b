/*
 * Implements the backup window, which offers three operations. Create asks for a folder outside
 * the program folder, zips the data under a progress window and remembers that folder. Restore
 * verifies a chosen zip under a cancellable progress window and shows its files in a table. After
 * confirmation it locks the archives, saves the current data into an automatic copy, restores from
 * the checked copy and records the outcome. Verify hands the work to the history window. Every
 * remembered value lives in one section of the settings file, written by remember and read by
 * showFolder and proposedFolder, and any failure to read or write it is silently ignored.
 */
#include "app/frmbackup.h"

#include "core/backup.h"
#include "core/programfolder.h"
#include "output/frmstorico.h"
#include "storage/inifile.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/framedwindow.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace campionix {

using namespace Qt::StringLiterals;

namespace {

// The settings section shared by every remembered value, and the key holding the folder of the
// last copy, stored with native separators.
const QString kSection = u"Copia di sicurezza"_s;
const QString kKey = u"Cartella"_s;
// The last restore: when, from which copy, and what it did.
const QString kRestoredAt = u"UltimoRipristino"_s;
const QString kRestoredFrom = u"CopiaRipristinata"_s;
// Holds the files actually replaced (r.files - r.unchanged); the ones already equal are kept apart
// under the next key.
const QString kRestoredFiles = u"FileRipristinati"_s;
const QString kUnchangedFiles = u"FileGiaUguali"_s;

// One row per button. The constructor walks kCommands twice, once to create the buttons and once
// to pair each with its hover sentence, so both lists follow this order.
struct Command {
    // A pointer to member, so the loop can store each new button into its field through
    // this->*member.
    QPushButton* TfrmBackup::*member;
    const char16_t* name;
    const char16_t* text;
    const char16_t* art;
    const char16_t* sentence;
};

const Command kCommands[] = {
    {&TfrmBackup::btnCrea, u"btnCrea", u"Crea copia…", u"cmd_salva",
     u"Crea una copia di sicurezza di tutti i dati in una cartella a scelta."},
    {&TfrmBackup::btnRipristina, u"btnRipristina", u"Ripristina…", u"cmd_ripristina",
     u"Sostituisce i dati attuali con quelli di una copia di sicurezza, dopo averla controllata."},
    {&TfrmBackup::btnVerifica, u"btnVerifica", u"Verifica i dati", u"cmd_verifica_dati",
     u"Verifica lo storico delle modifiche di ogni archivio e che le schede corrispondano alla loro ultima "
     u"versione."},
    {&TfrmBackup::btnChiudi, u"btnChiudi", u"Chiudi", u"cmd_esci",
     u"Chiude la finestra e torna al menu principale."},
};

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// "1,2 MB": megabytes with one decimal, never shown as nothing.
QString megabytes(qint64 bytes) {
    // Clamping to 0.1 keeps a small copy from reading "0,0 MB": 5000 bytes is about 0.0048 MB and
    // is shown as "0,1 MB". The dot is swapped for the Italian decimal comma.
    const double mb = std::max(0.1, double(bytes) / (1024.0 * 1024.0));
    return QString::number(mb, 'f', 1).replace(u'.', u',') + u" MB"_s;
}

// A file's size as the table shows it; an archive also says its cards.
QString sizeText(const QString& name, qint64 bytes) {
    QString text;
    // Under 1024 bytes the count is exact; otherwise one decimal in KB or MB, for example 1536
    // bytes gives "1,5 KB".
    if (bytes < 1024)
        text = QString::number(bytes) + u" byte"_s;
    else if (bytes < 1024 * 1024)
        text = QString::number(double(bytes) / 1024.0, 'f', 1).replace(u'.', u',') + u" KB"_s;
    else
        text = QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1).replace(u'.', u',') + u" MB"_s;
    // A nonzero record size marks an archive. The card count uses integer division, so 2560 bytes
    // with 256-byte records gives "(10 schede)".
    const int record = ProgramFolder::recordSizeOf(name);
    if (record) {
        const qint64 cards = bytes / record;
        text += cards == 1 ? u" (1 scheda)"_s : u" (%1 schede)"_s.arg(cards);
    }
    return text;
}

QString dateText(const QDateTime& when) {
    // An invalid time gives an empty cell rather than a garbled date.
    return when.isValid() ? when.toString(u"dd/MM/yyyy HH:mm"_s) : QString();
}

} // namespace

QString TfrmBackup::restoreQuestion() {
    return u"Attenzione: i dati attuali verranno sostituiti con quelli della copia.\r\n\r\nSi vuole procedere?"_s;
}

QString TfrmBackup::insideProgramFolderMessage(const QString& folder) {
    return u"Attenzione: la cartella scelta è la cartella del programma o una cartella al suo interno:\r\n"_s +
           native(folder) +
           u"\r\n\r\nUna copia di sicurezza salvata lì andrebbe persa insieme ai dati che deve proteggere. "
           u"Scegliere un'altra cartella, meglio se su un altro disco o su una chiavetta USB."_s;
}

// With no files replaced the tail follows a colon, otherwise a semicolon. restored=0, unchanged=3
// gives "Nessun file ripristinato: 3 erano già uguali alla copia."; unchanged=0 adds nothing.
QString TfrmBackup::restoreSummary(int restored, int unchanged) {
    QString text = restored == 0   ? u"Nessun file ripristinato"_s
                   : restored == 1 ? u"Ripristinato 1 file"_s
                                   : u"Ripristinati %1 file"_s.arg(restored);
    if (unchanged == 1)
        text += restored == 0 ? u": 1 era già uguale alla copia"_s : u"; 1 era già uguale alla copia"_s;
    else if (unchanged > 1)
        text +=
            (restored == 0 ? u": %1 erano già uguali alla copia"_s : u"; %1 erano già uguali alla copia"_s)
                .arg(unchanged);
    return text + u'.';
}

// None and Cancelled give an empty string. Every other refusal gets the shared header saying the
// data were untouched, then a reason that names check.file where one file is at fault.
QString TfrmBackup::refusalMessage(const Backup::Check& check) {
    using R = Backup::Refusal;
    QString why;
    switch (check.refusal) {
    case R::None:
        return {};
    case R::Unreadable:
        why = u"Il file è danneggiato, incompleto oppure non è una copia di sicurezza in formato zip."_s;
        break;
    case R::Empty:
        why = u"La copia non contiene dati di Campionix."_s;
        break;
    case R::ForeignName:
        why = u"La copia contiene un file che non fa parte dei dati di Campionix: "_s + check.file;
        break;
    case R::NotAFile:
        why = u"La copia contiene un elemento che non è un file: "_s + check.file;
        break;
    case R::Duplicate:
        why = u"La copia contiene due volte il file "_s + check.file + u'.';
        break;
    case R::SizeMismatch:
        why = u"La dimensione del file "_s + check.file +
              u" non corrisponde a quella dichiarata nella copia."_s;
        break;
    case R::TooLarge:
        why = u"La copia dichiara molti più dati di quanti un file della sua dimensione possa contenere."_s;
        break;
    case R::NoRoom:
        why = u"I dati della copia non entrano nello spazio libero del disco."_s;
        break;
    case R::Cancelled:
        return {};
    case R::BadCrc:
        why = u"Il file "_s + check.file + u" nella copia è danneggiato: il controllo CRC non corrisponde."_s;
        break;
    case R::WrongRecordSize:
        why =
            u"Il file "_s + check.file +
            u" nella copia non è un archivio valido: la sua dimensione non corrisponde a un numero intero di schede."_s;
        break;
    }
    return u"Attenzione: la copia di sicurezza scelta non può essere ripristinata; i dati attuali non sono stati toccati.\r\n\r\n"_s +
           why;
}

// None, Io and Zip fall through to result.error as it is. The other failures build a sentence
// around result.path, except NoRoom, which has no file to name.
QString TfrmBackup::failureMessage(const Backup::Result& result) {
    using F = Backup::Failure;
    switch (result.failure) {
    case F::None:
    case F::Io:
    case F::Zip:
        break;
    case F::FileShrank:
        return result.path + u": il file si è accorciato durante la copia"_s;
    case F::ReadBack:
        // The cause in parentheses is added only when the result carries one.
        return result.path + u": la verifica della copia scritta non è riuscita"_s +
               (result.error.isEmpty() ? QString() : u" ("_s + result.error + u')');
    case F::ChangedSinceCheck:
        return result.path + u": la copia è cambiata dopo la verifica"_s;
    case F::FolderNotMade:
        return result.path + u": la cartella non si può creare"_s;
    case F::Link:
        return result.path +
               u" è un collegamento simbolico e non un file o una cartella del programma: per sicurezza il "
               u"programma non lo segue. Sostituire il collegamento con il file o la cartella originali."_s;
    case F::NoRoom:
        return u"I dati della copia non entrano nello spazio libero del disco."_s;
    }
    return result.error;
}

QString TfrmBackup::notSyncedNote(const QStringList& files) {
    // An empty string lets callers append the note unconditionally.
    if (files.isEmpty()) return {};
    return u"\r\n\r\nAttenzione: il disco non ha confermato la scrittura della cartella di questi file, che "
           u"in caso di interruzione improvvisa potrebbero tornare come prima:\r\n"_s +
           files.join(u"\r\n"_s);
}

TfrmBackup::TfrmBackup(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    Formats::apply();
    setObjectName(u"frmBackup"_s);
    setWindowTitle(u" Copia di sicurezza"_s);
    setWindowIcon(Art::icon(u"icon_backup"_s));

    // The frame supplies the background, the column that takes the button row, the panel, the
    // inner layout of the panel and the title parts.
    const FramedWindow frame =
        frameWindow(this, u"panCopia"_s, u"icon_backup"_s, u"imgBackup"_s, u"Copia di sicurezza dei dati"_s);
    auto* background = frame.background;
    auto* column = frame.column;
    auto* panel = frame.panel;
    auto* inside = frame.inside;
    imgBackup = frame.picture;
    lblTitolo = frame.title;

    lblSpiegazione = new QLabel(
        u"La copia di sicurezza raccoglie in un solo file zip tutti i dati del programma: clienti, "
        u"modelli di analisi, rapporti di prova di ogni anno, impostazioni, logo, password, documenti "
        u"allegati e rapporti in PDF. Il file viene riletto e controllato prima di dare la copia per "
        u"buona. Conviene crearla spesso e conservarla su un altro disco o su una chiavetta USB.\n\n"
        u"Il ripristino controlla per intero la copia scelta, mostra i file che verranno sostituiti e, "
        u"dopo la conferma, salva automaticamente i dati attuali nella cartella della copia prima di "
        u"sostituirli. La verifica dei dati controlla lo storico delle modifiche di ogni archivio e che "
        u"ogni scheda corrisponda alla sua ultima versione registrata."_s,
        panel);
    lblSpiegazione->setObjectName(u"lblSpiegazione"_s);
    lblSpiegazione->setWordWrap(true);
    lblSpiegazione->setFont(makeFont(u"Tahoma"_s, 10, false));
    inside->addWidget(lblSpiegazione);

    lblCartella = new QLabel(panel);
    lblCartella->setObjectName(u"lblCartella"_s);
    lblCartella->setWordWrap(true);
    lblCartella->setFont(makeFont(u"Tahoma"_s, 10, true));
    inside->addWidget(lblCartella);

    lblCopia = new QLabel(panel);
    lblCopia->setObjectName(u"lblCopia"_s);
    lblCopia->setWordWrap(true);
    lblCopia->setFont(makeFont(u"Tahoma"_s, 10, true));
    // Hidden until a copy has been checked; showTable shows it together with the table.
    lblCopia->hide();
    inside->addWidget(lblCopia);

    // The five columns match the five cells showTable builds for each row: name, current size and
    // date, then size and date in the copy.
    grdRipristino = new QTableWidget(0, 5, panel);
    grdRipristino->setObjectName(u"grdRipristino"_s);
    grdRipristino->setAccessibleName(u"File che verranno sostituiti"_s);
    grdRipristino->setHorizontalHeaderLabels({u"File"_s, u"Dimensione attuale"_s, u"Data attuale"_s,
                                              u"Dimensione nella copia"_s, u"Data nella copia"_s});
    grdRipristino->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRipristino->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRipristino->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRipristino->verticalHeader()->hide();
    grdRipristino->setWordWrap(false);
    // Only the name column stretches; the size and date columns fit their contents.
    grdRipristino->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 5; ++c)
        grdRipristino->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    grdRipristino->setMinimumHeight(230);
    grdRipristino->hide();
    // Stretch factor 1 gives the table any spare height.
    inside->addWidget(grdRipristino, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // The buttons are parented to the background; their order on screen is set just below, with
    // Chiudi pushed to the right by the stretch.
    for (const Command& c : kCommands) {
        auto* b = new QPushButton(QString::fromUtf16(c.text), background);
        b->setObjectName(QString::fromUtf16(c.name));
        b->setIcon(Art::icon(QString::fromUtf16(c.art)));
        b->setIconSize(QSize(22, 22));
        b->setMinimumSize(170, 36);
        this->*(c.member) = b;
    }
    buttons->addWidget(btnCrea);
    buttons->addWidget(btnRipristina);
    buttons->addWidget(btnVerifica);
    buttons->addStretch();
    buttons->addWidget(btnChiudi);
    column->addLayout(buttons);

    QList<QPair<QPushButton*, QString>> commands;
    for (const Command& c : kCommands)
        commands.append({this->*(c.member), QString::fromUtf16(c.sentence)});
    // Each button is paired with its sentence for the status line; the returned object is kept in
    // m_hover.
    m_hover = addStatusLine(
        this, frame, panInfo,
        u"Scegliere se creare una copia di sicurezza, ripristinarne una o verificare i dati."_s, commands);
    // Enter closes the window rather than starting a copy or a restore.
    btnChiudi->setDefault(true);

    connect(btnCrea, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnCreaClick(); }); });
    connect(btnRipristina, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnRipristinaClick(); }); });
    connect(btnVerifica, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnVerificaClick(); }); });
    // Chiudi rejects the dialog, which ends the modal run started by openBackup.
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(btnCrea, btnRipristina);
    setTabOrder(btnRipristina, btnVerifica);
    setTabOrder(btnVerifica, btnChiudi);
    setTabOrder(btnChiudi, grdRipristino);

    // Fills lblCartella from the settings before the window first appears.
    showFolder();
    resize(940, 470);
    centerOnScreen(this);
}

QString TfrmBackup::settingsPath() const {
    return app().path(kSettingsFile);
}

// Any IniError reads as an empty string, so an unreadable settings file looks like nothing
// remembered.
QString TfrmBackup::remembered(const QString& key) const {
    try {
        return iniRead(settingsPath(), kSection, key);
    } catch (const IniError&) {
        return {};
    }
}

QString TfrmBackup::rememberedFolder() const {
    return remembered(kKey);
}

// Pairs are written one by one in list order; the try wraps the whole loop, so the first failing
// write also abandons the pairs after it.
void TfrmBackup::remember(const QList<QPair<QString, QString>>& values) {
    // A settings file that cannot be written spoils neither a good copy nor a restore done.
    try {
        for (const auto& [key, value] : values)
            iniWrite(settingsPath(), kSection, key, value);
    } catch (const IniError&) {
    }
}

// Tried in order: the remembered folder if it still exists as a directory and lies outside the
// program folder, then the home folder if outside, then the parent of the program folder.
QString TfrmBackup::proposedFolder() const {
    const QString program = app().programFolder();
    const QString last = rememberedFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir() && !Backup::isInside(last, program)) return last;
    const QString home = QDir::homePath();
    if (!Backup::isInside(home, program)) return home;
    // A home inside the program folder: the folder that holds it.
    return QFileInfo(program).absolutePath();
}

// Builds up to two lines: the last copy's folder and the last restore. A restore time that is
// missing or not ISO gives an invalid date and no restore line.
void TfrmBackup::showFolder() {
    QStringList lines;
    const QString folder = rememberedFolder();
    if (!folder.isEmpty()) lines << u"Cartella dell'ultima copia: "_s + native(folder);
    const QDateTime restoredAt = QDateTime::fromString(remembered(kRestoredAt), Qt::ISODate);
    if (restoredAt.isValid()) {
        QString line = u"Ultimo ripristino: "_s + dateText(restoredAt);
        if (const QString from = remembered(kRestoredFrom); !from.isEmpty())
            line += u", dalla copia "_s + QFileInfo(from).fileName();
        // Counts that are missing or garbled read as 0 through toInt.
        line +=
            u". "_s + restoreSummary(remembered(kRestoredFiles).toInt(), remembered(kUnchangedFiles).toInt());
        lines << line;
    }
    // Shown only when neither line could be built.
    if (lines.isEmpty()) lines << u"Nessuna copia di sicurezza creata finora da questa installazione."_s;
    lblCartella->setText(lines.join(u'\n'));
}

namespace {

// The progress window of a work that has no Annulla: neither its close button nor Esc
// stops it half-way; it goes when the work is over.
class UnstoppableProgress final : public QProgressDialog {
  public:
    using QProgressDialog::QProgressDialog;

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void reject() override {}
};

} // namespace

// The range 0..1000 matches the scaling in follow. Callers hold the returned dialog in a
// unique_ptr and delete it when the work ends, which is what closes it.
QProgressDialog* TfrmBackup::progressWindow(const QString& text, bool cancellable) {
    QProgressDialog* p = cancellable ? new QProgressDialog(text, u"Annulla"_s, 0, 1000, this)
                                     : new UnstoppableProgress(text, QString(), 0, 1000, this);
    // The unstoppable window also loses its title-bar close button.
    if (!cancellable) p->setWindowFlag(Qt::WindowCloseButtonHint, false);
    p->setObjectName(u"frmProgresso"_s);
    p->setWindowTitle(u" Copia di sicurezza"_s);
    p->setWindowModality(Qt::WindowModal);
    // With auto close and reset off, reaching 1000 neither hides nor resets the bar; the window
    // stays until it is deleted.
    p->setAutoClose(false);
    p->setAutoReset(false);
    // A window appears only if the work lasts longer than a second.
    p->setMinimumDuration(1000);
    p->setMinimumWidth(460);
    if (!cancellable) p->setCancelButton(nullptr);
    p->setAccessibleName(text);
    p->setValue(0);
    return p;
}

namespace {
// Moves the bar and keeps the window alive; false once the user cancels.
Backup::Progress follow(QProgressDialog* p) {
    // Scales done/total to 0..1000: done=3, total=7 gives 428. A zero total gives 0, and done
    // above total is capped at 1000.
    return [p](qint64 done, qint64 total) {
        const int value = total > 0 ? int(std::min<qint64>(1000, done * 1000 / total)) : 0;
        // Setting the value only when it changes avoids a redundant update for every small step.
        if (value != p->value()) p->setValue(value);
        // Pumping events repaints the bar and lets a click on Annulla register; returning false
        // asks the Backup operation to stop.
        QCoreApplication::processEvents();
        return !p->wasCanceled();
    };
}
} // namespace

void TfrmBackup::btnCreaClick() {
    const QString program = app().programFolder();
    QString folder;
    // Never into the program folder: the copy would go with the data it protects.
    for (;;) {
        folder =
            FileChooser::folder(this, u"Scegliere la cartella della copia di sicurezza"_s, proposedFolder());
        // An empty result means the chooser was dismissed, so nothing happens.
        if (folder.isEmpty()) return;
        if (!Backup::isInside(folder, program)) break;
        // After the warning the chooser opens again, until the user picks a folder outside the
        // program folder or dismisses it.
        Messages::warning(this, insideProgramFolderMessage(folder));
    }
    // Checked after the folder choice: with no data files there is nothing to zip.
    if (ProgramFolder::backedUpFiles(program).isEmpty()) {
        Messages::warning(this,
                          u"Attenzione: nella cartella del programma non ci sono ancora dati da copiare."_s);
        return;
    }
    // The zip's name comes from the current time and is placed in the chosen folder through
    // Backup::freePath.
    const QString zip = Backup::freePath(folder, Backup::copyFileName(app().now()));
    std::unique_ptr<QProgressDialog> progress(
        progressWindow(u"Creazione della copia di sicurezza in corso..."_s, true));
    const Backup::Result r = Backup::create(program, zip, follow(progress.get()));
    // The progress window is deleted before any message box appears.
    progress.reset();
    // A cancelled copy ends with no message and nothing remembered.
    if (r.outcome == Backup::Outcome::Cancelled) return;
    if (!r.ok()) {
        Messages::warning(this, u"Attenzione: la copia di sicurezza non è stata creata.\r\n\r\n"_s +
                                    failureMessage(r));
        return;
    }
    // The folder is remembered for the next time.
    remember({{kKey, native(QFileInfo(folder).absoluteFilePath())}});
    showFolder();
    // The first arg fills %1 with the file count; the two-argument arg then fills %2 and %3 with
    // the size and the zip path.
    Messages::info(this, u"La copia di sicurezza è stata creata: %1 file, %2.\r\n\r\n%3"_s.arg(r.files).arg(
                             megabytes(r.bytes), native(zip)) +
                             notSyncedNote(r.notSynced));
}

// One row per entry of the check. The current file is looked up by the same name in the program
// folder; a missing one shows "(assente)" and an empty date.
void TfrmBackup::showTable(const QString& zip, const Backup::Check& check) {
    const QDir program(app().programFolder());
    grdRipristino->setRowCount(int(check.entries.size()));
    for (int row = 0; row < check.entries.size(); ++row) {
        const Backup::CopyEntry& e = check.entries[row];
        const QFileInfo now(program.filePath(e.name));
        const QStringList cells = {e.name, now.exists() ? sizeText(e.name, now.size()) : u"(assente)"_s,
                                   now.exists() ? dateText(now.lastModified()) : QString(),
                                   sizeText(e.name, e.size), dateText(e.modified)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every column except the name is right-aligned, so sizes and dates line up.
            if (c != 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdRipristino->setItem(row, c, item);
        }
    }
    lblCopia->setText(u"La copia %1 è integra e contiene %2 file. Verranno sostituiti questi file:"_s
                          .arg(QFileInfo(zip).fileName())
                          .arg(check.entries.size()));
    lblCopia->show();
    grdRipristino->show();
    // The window grows to at least 640 pixels high to make room for the table, then is centered
    // again.
    if (height() < 640) resize(width(), 640);
    centerOnScreen(this);
}

void TfrmBackup::btnRipristinaClick() {
    const QString program = app().programFolder();
    const QString zip = FileChooser::open(this, u"Scegliere la copia di sicurezza da ripristinare"_s,
                                          u"Copia di sicurezza di Campionix (*.zip)"_s, proposedFolder());
    // A dismissed chooser leaves everything as it was.
    if (zip.isEmpty()) return;
    // Hides the table of an earlier attempt, so a refused or cancelled check leaves no stale list
    // on screen.
    lblCopia->hide();
    grdRipristino->hide();

    Backup::Check check;
    {
        std::unique_ptr<QProgressDialog> progress(
            progressWindow(u"Controllo della copia di sicurezza in corso..."_s, true));
        check = Backup::verify(zip, program, follow(progress.get()));
        // A cancelled check returns with no message.
        if (progress->wasCanceled()) return;
    }
    if (!check.ok()) {
        Messages::warning(this, refusalMessage(check));
        return;
    }
    showTable(zip, check);
    // Asked beside the table, which the user reads while answering.
    if (!Messages::confirmClearOf(this, restoreQuestion(), grdRipristino)) return;

    const QString notDone =
        u"Attenzione: il ripristino non è stato eseguito e i dati sono rimasti come erano.\r\n\r\n"_s;
    // From here to the end of the restore the archives it replaces are locked: a save of another
    // workstation lands before the automatic copy (and is in it) or waits, saying so in its status
    // line, and lands in the restored archive. The locks are never held across a message.
    Backup::RestoreLocks locks;
    // If the archives cannot be locked, the warning says nothing was done and the restore stops
    // before any copy or change.
    if (const Backup::Result locked = Backup::lockForRestore(check, program, locks); !locked.ok()) {
        Messages::warning(this, notDone + failureMessage(locked));
        return;
    }

    // What is there now, first into a copy of its own beside the chosen one (never in the
    // program folder: there it would go with the data).
    const QStringList before = ProgramFolder::backedUpFiles(program);
    QString safety;
    QString lastFolder = rememberedFolder();
    // With no current data, no automatic copy is made: safety stays empty and no kept-data note is
    // shown.
    if (!before.isEmpty()) {
        QString folder = QFileInfo(zip).absolutePath();
        // A zip picked from inside the program folder would put the automatic copy there, so
        // proposedFolder is used instead.
        if (Backup::isInside(folder, program)) folder = proposedFolder();
        safety = Backup::freePath(folder, Backup::preRestoreFileName(app().now()));
        std::unique_ptr<QProgressDialog> progress(
            progressWindow(u"Copia automatica dei dati attuali in corso..."_s, true));
        // The held locks are passed in, so the automatic copy is made while the archives stay
        // locked.
        const Backup::Result saved = Backup::create(program, safety, follow(progress.get()), &locks);
        progress.reset();
        if (saved.outcome == Backup::Outcome::Cancelled) return;
        if (!saved.ok()) {
            // The locks are released before the warning, keeping the rule that they are never held
            // across a message.
            locks.release();
            Messages::warning(
                this,
                u"Attenzione: non è stato possibile creare la copia automatica dei dati attuali, "
                "quindi il ripristino non è stato eseguito e i dati sono rimasti come erano.\r\n\r\n"_s +
                    failureMessage(saved));
            return;
        }
        // The folder of the automatic copy becomes the remembered folder.
        lastFolder = native(QFileInfo(folder).absoluteFilePath());
    }

    Backup::Result r;
    {
        // The progress window has no Annulla: once files start being replaced the restore cannot
        // be stopped half-way.
        std::unique_ptr<QProgressDialog> progress(
            progressWindow(u"Ripristino dei dati in corso..."_s, false));
        // From the very file that was checked and shown.
        r = Backup::restore(check, program, follow(progress.get()), &locks);
    }
    // The locks are released before anything is written to the settings or shown.
    locks.release();
    lblCopia->hide();
    grdRipristino->hide();
    // The settings may have come back from the copy: the folder of the last copy made here stays.
    QList<QPair<QString, QString>> memory;
    // Written back even on failure, because the restore may have replaced the settings file and
    // lost the key.
    if (!lastFolder.isEmpty()) memory.append({kKey, lastFolder});
    if (r.ok())
        memory += {{kRestoredAt, app().now().toString(Qt::ISODate)},
                   {kRestoredFrom, native(zip)},
                   {kRestoredFiles, QString::number(r.files - r.unchanged)},
                   {kUnchangedFiles, QString::number(r.unchanged)}};
    remember(memory);
    showFolder();
    const QString kept =
        safety.isEmpty()
            ? QString()
            : u"\r\n\r\nI dati com'erano prima del ripristino sono nella copia automatica:\r\n"_s +
                  native(safety);
    if (!r.ok()) {
        // Stopped before any file was replaced: the data are as they were.
        if (r.files == 0)
            Messages::warning(this, notDone + failureMessage(r) + kept);
        else {
            QString done = restoreSummary(r.files - r.unchanged, r.unchanged);
            // The summary follows "Prima dell'interruzione: ", so its first letter is lowered:
            // "Ripristinati 2 file." becomes "ripristinati 2 file.".
            done[0] = done[0].toLower();
            Messages::warning(this, u"Attenzione: il ripristino si è interrotto sul file %1.\r\n\r\n%2"_s.arg(
                                        r.file, failureMessage(r)) +
                                        u"\r\n\r\nPrima dell'interruzione: "_s + done + kept);
        }
        return;
    }
    // Files that existed before the restore but are not in the copy were left as they were, and
    // the report lists them.
    QStringList absent;
    QStringList inCopy;
    for (const Backup::CopyEntry& e : std::as_const(check.entries))
        inCopy << e.name;
    for (const QString& name : before)
        if (!inCopy.contains(name)) absent << name;
    QString text =
        u"Il ripristino è stato completato. "_s + restoreSummary(r.files - r.unchanged, r.unchanged) + kept;
    if (!absent.isEmpty())
        text += u"\r\n\r\nQuesti file non sono nella copia e sono rimasti come erano:\r\n"_s +
                absent.join(u"\r\n"_s);
    // Added only when the restore returned files holding cards saved during it.
    if (!r.keptNewCards.isEmpty())
        text +=
            u"\r\n\r\nLe schede salvate da un'altra postazione durante il ripristino sono state conservate, "
            u"dopo quelle della copia, in:\r\n"_s +
            r.keptNewCards.join(u"\r\n"_s);
    text += notSyncedNote(r.notSynced);
    Messages::info(this, text);
}

void TfrmBackup::btnVerificaClick() {
    TfrmStorico::verifyFolder(this);
}

// The unique_ptr deletes the window when openBackup returns, so each call builds a fresh one.
void openBackup(QWidget* owner) {
    std::unique_ptr<TfrmBackup> w(new TfrmBackup(owner));
    runModal(w.get());
}

} // namespace campionix
