/*
 * Shows the saved versions of one card from an archive's history, with the fields changed in the
 * selected version. The constructor builds the framed window, then load reads the history into
 * m_versions and the version table. Each selection change runs showChanges, which compares the
 * version's before and after card data and fills the lower table. The buttons put a version back
 * on the card, check the history of the whole program folder and reload, or print the change table
 * as fixed-width text. verificationMessage turns a folder check into the Italian report, and
 * openCardHistory checks the card's position text before running the dialog modally.
 */
#include "output/frmstorico.h"

#include "core/programfolder.h"
#include "output/listprint.h"
#include "storage/codepage.h"
#include "storage/history.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/cardarchive.h"
#include "ui/commandkeys.h"
#include "ui/framedwindow.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace campionix {

using namespace Qt::StringLiterals;

namespace {

// Describes one button. member is the TfrmStorico field that receives the created button, and
// sentence is the help line passed to the status line. build walks the table twice: first to
// create the buttons, then to pair each one with its sentence.
struct Command {
    QPushButton* TfrmStorico::*member;
    const char16_t* name;
    const char16_t* text;
    const char16_t* art;
    const char16_t* sentence;
};

const Command kCommands[] = {
    {&TfrmStorico::btnMostra, u"btnMostra", u"Mostra questa versione", u"cmd_ripristina",
     u"Riporta sulla scheda la versione selezionata, senza salvarla: Salva la registra come una modifica."},
    {&TfrmStorico::btnVerifica, u"btnVerifica", u"Verifica", u"cmd_verifica_dati",
     u"Verifica lo storico di tutti gli archivi e che le schede corrispondano alla loro ultima versione."},
    {&TfrmStorico::btnStampa, u"btnStampa", u"Stampa", u"cmd_stampa",
     u"Stampa la tabella dei campi modificati nella versione selezionata."},
    {&TfrmStorico::btnChiudi, u"btnChiudi", u"Chiudi", u"cmd_esci",
     u"Chiude lo storico e torna alla scheda."},
};

// The final return covers any value not handled by the switch.
QString kindText(History::Kind kind) {
    switch (kind) {
    case History::Kind::New:
        return u"Nuova scheda"_s;
    case History::Kind::Change:
        return u"Modifica"_s;
    case History::Kind::BroughtBack:
        return u"Versione ripristinata"_s;
    case History::Kind::Recovery:
        return u"Recupero dopo un'interruzione"_s;
    }
    return u"Sconosciuta"_s;
}

// "05/03/2026 17:40:12 (UTC+01:00)": local time as the workstation had it.
QString whenText(const QDateTime& when) {
    // The offset is in seconds. For example, -12600 gives 210 minutes and the suffix
    // "(UTC-03:30)"; zero gives "(UTC+00:00)".
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return when.toString(u"dd/MM/yyyy HH:mm:ss"_s) +
           u" (UTC%1%2:%3)"_s.arg(QString(QChar(offset < 0 ? u'-' : u'+')))
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

// Builds a read-only table with whole-row, single selection and no row numbers; rows are added
// later by the callers.
QTableWidget* table(QWidget* parent, const QString& name, const QString& spoken,
                    const QStringList& headings) {
    auto* t = new QTableWidget(0, int(headings.size()), parent);
    t->setObjectName(name);
    t->setAccessibleName(spoken);
    t->setHorizontalHeaderLabels(headings);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->setWordWrap(false);
    t->setFont(makeFont(u"Tahoma"_s, 9, false));
    return t;
}

// A text cut into pieces of `width` characters, at spaces where it can.
QStringList wrapped(const QString& text, int width) {
    // For example, "alpha beta gamma" with width 10 cuts at the space at index 10, giving "alpha
    // beta" and "gamma". When there is no usable space (cut at or before 0), the text is cut hard
    // at width. Empty text gives one empty piece.
    QStringList out;
    QString rest = text;
    while (rest.size() > width) {
        qsizetype cut = rest.lastIndexOf(u' ', width);
        if (cut <= 0) cut = width;
        out << rest.left(cut);
        rest = rest.mid(cut).trimmed();
    }
    out << rest;
    return out;
}

} // namespace

QString TfrmStorico::notStoredMessage() {
    return u"Attenzione: lo storico è disponibile soltanto per le schede già inserite in archivio."_s;
}

// The card widget is the dialog's parent and is searched by captionOf. The window hints leave only
// a title and a close button. position is the card's 1-based place in the archive.
TfrmStorico::TfrmStorico(QWidget* card, CardArchive& archive, qint64 position, const QString& lineCaption)
    : QDialog(card, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_card(card), m_archive(archive), m_position(position), m_lineCaption(lineCaption) {
    setObjectName(u"frmStorico"_s);
    setWindowTitle(u" Storico delle modifiche della scheda"_s);
    setWindowIcon(Art::icon(u"cmd_storico"_s));
    build();
    load();
}

void TfrmStorico::build() {
    FrameStyle sizes;
    sizes.column = {18, 14, 18, 12};
    sizes.columnSpacing = 10;
    sizes.inside = {16, 12, 16, 12};
    sizes.insideSpacing = 8;
    sizes.headingSpacing = 12;
    sizes.picture = 44;
    sizes.titlePoints = 13;
    const FramedWindow frame =
        frameWindow(this, u"panStorico"_s, u"cmd_storico"_s, u"imgStorico"_s, {}, sizes);
    auto* background = frame.background;
    auto* column = frame.column;
    auto* panel = frame.panel;
    auto* inside = frame.inside;
    lblTitolo = frame.title;
    lblTitolo->setWordWrap(true);

    grdVersioni = table(panel, u"grdVersioni"_s, u"Versioni della scheda"_s,
                        {u"Data e ora"_s, u"Postazione"_s, u"Utente"_s, u"Tipo"_s, u"Campi modificati"_s});
    grdVersioni->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns size to their contents, except column 3 (the kind), which takes up any spare width.
    grdVersioni->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    inside->addWidget(grdVersioni, 2);

    lblModifiche = new QLabel(panel);
    lblModifiche->setObjectName(u"lblModifiche"_s);
    lblModifiche->setFont(makeFont(u"Tahoma"_s, 10, true));
    inside->addWidget(lblModifiche);
    grdModifiche = table(panel, u"grdModifiche"_s, u"Campi modificati nella versione selezionata"_s,
                         {u"Campo"_s, u"Prima"_s, u"Dopo"_s});
    grdModifiche->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdModifiche->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdModifiche->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // One line a field; a long value is shown whole by its tooltip and in the print.
    grdModifiche->setTextElideMode(Qt::ElideRight);
    inside->addWidget(grdModifiche, 3);
    lblModifiche->setBuddy(grdModifiche);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    for (const Command& c : kCommands) {
        auto* b = new QPushButton(QString::fromUtf16(c.text), background);
        b->setObjectName(QString::fromUtf16(c.name));
        b->setIcon(Art::icon(QString::fromUtf16(c.art)));
        b->setIconSize(QSize(22, 22));
        b->setMinimumSize(150, 36);
        b->setAutoDefault(false);
        // The button is stored into the member named in the table. The buttons must therefore all
        // exist before the layout, the status line and the connections below use those members.
        this->*(c.member) = b;
    }
    buttons->addWidget(btnMostra);
    buttons->addWidget(btnVerifica);
    buttons->addWidget(btnStampa);
    buttons->addStretch();
    buttons->addWidget(btnChiudi);
    column->addLayout(buttons);

    QList<QPair<QPushButton*, QString>> commands;
    for (const Command& c : kCommands)
        commands.append({this->*(c.member), QString::fromUtf16(c.sentence)});
    m_hover = addStatusLine(this, frame, panInfo,
                            u"Selezionare una versione per vedere i campi modificati."_s, commands);

    connect(grdVersioni, &QTableWidget::itemSelectionChanged, this, [this] { showChanges(); });
    connect(btnMostra, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnMostraClick(); }); });
    connect(btnVerifica, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnVerificaClick(); }); });
    connect(btnStampa, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnStampaClick(); }); });
    // Closing rejects, while showing a version accepts, so callers can tell the two apart.
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(grdVersioni, grdModifiche);
    setTabOrder(grdModifiche, btnMostra);
    setTabOrder(btnMostra, btnVerifica);
    setTabOrder(btnVerifica, btnStampa);
    setTabOrder(btnStampa, btnChiudi);

    // Fits a 1366 x 768 screen with the window's title bar.
    const QScreen* screen = m_card ? m_card->screen() : QGuiApplication::primaryScreen();
    // If no screen is found, a 1366 x 768 area is assumed. For example, with 1366 x 728 available
    // the window is min(1180, 1346) x min(680, 688) = 1180 x 680, centred in that area.
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    resize(std::min(1180, room.width() - 20), std::min(680, room.height() - 40));
    move(room.center() - rect().center());
}

QString TfrmStorico::captionOf(const FieldDef& field) const {
    // The caption is taken from a "txt" or "chk" control for the field on the card, if it has an
    // accessible name. Otherwise attachment fields get a numbered description, and any other field
    // shows its raw name.
    for (const QString& prefix : {u"txt"_s, u"chk"_s}) {
        const QWidget* control = m_card->findChild<QWidget*>(prefix + field.name());
        if (control && !control->accessibleName().isEmpty()) return control->accessibleName();
    }
    if (field.prefix == "File") return u"Allegato %1"_s.arg(field.number);
    if (field.prefix == "Desc") return u"Descrizione dell'allegato %1"_s.arg(field.number);
    return field.name();
}

void TfrmStorico::load() {
    m_versions.clear();
    const QString archivePath = m_archive.path();
    const QString archiveName = QFileInfo(archivePath).fileName();
    lblTitolo->setText(u"Storico delle modifiche della scheda %1 di %2"_s.arg(m_position).arg(archiveName));
    bool ok = true;
    const QList<History::Entry> entries = History::entriesOfCard(
        CardHistory::historyPath(archivePath), CardHistory::lookupPath(archivePath), m_position - 1, &ok);
    // A read failure is reported, but the dialog still lists whatever entries were returned.
    if (!ok) Messages::error(this, archiveAccessMessage());
    const RecordLayout& layout = m_archive.layout();
    for (const History::Entry& e : entries) {
        Version v;
        v.when = whenText(e.when());
        v.host = e.host;
        v.user = e.user;
        v.kind = kindText(e.kind);
        v.card = e.newCard();
        v.before = e.oldCard();
        // The last column holds the number of changed fields, worked out with the same comparison
        // that showChanges uses.
        v.changed = QString::number(CardHistory::changedFields(layout, v.before, v.card).size());
        m_versions.append(v);
    }
    // A card stored before the history began: its first change kept the version it had.
    if (!entries.isEmpty() && entries.last().kind != History::Kind::New &&
        !m_versions.last().before.isEmpty()) {
        // This extra row has no time, workstation or user. showChanges therefore gives it the
        // generic heading, and its empty before makes every field it has appear as a change.
        Version v;
        v.kind = u"Versione precedente allo storico"_s;
        v.card = m_versions.last().before;
        m_versions.append(v);
    }
    grdVersioni->setRowCount(int(m_versions.size()));
    for (int row = 0; row < m_versions.size(); ++row) {
        const Version& v = m_versions[row];
        const QStringList cells = {v.when, v.host, v.user, v.kind, v.changed};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 4) item->setTextAlignment(Qt::AlignCenter);
            grdVersioni->setItem(row, c, item);
        }
    }
    // showChanges changes the label only when a row is selected, so this message stays up when
    // there are no versions.
    if (m_versions.isEmpty())
        lblModifiche->setText(u"Nessuna modifica registrata per questa scheda: lo storico comincia dal "
                              u"prossimo salvataggio."_s);
    // Selecting the first row triggers showChanges through the selection signal; the direct call
    // below also covers the empty case, where it disables the buttons.
    if (!m_versions.isEmpty()) grdVersioni->selectRow(0);
    showChanges();
}

int TfrmStorico::selected() const {
    const auto rows = grdVersioni->selectionModel()->selectedRows();
    // Returns -1 when no row is selected; with single selection there is at most one row.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmStorico::showChanges() {
    const int row = selected();
    grdModifiche->setRowCount(0);
    // Showing a version needs card data, so it is disabled for a version whose card is empty.
    // Printing only needs a selection.
    btnMostra->setEnabled(row >= 0 && !m_versions[row].card.isEmpty());
    btnStampa->setEnabled(row >= 0);
    if (row < 0) return;
    const Version& v = m_versions[row];
    lblModifiche->setText(v.when.isEmpty() ? u"Campi della versione selezionata:"_s
                                           : u"Campi modificati nella versione del %1:"_s.arg(v.when));
    const RecordLayout& layout = m_archive.layout();
    const QList<CardHistory::FieldChange> changes = CardHistory::changedFields(layout, v.before, v.card);
    // A line of results or parameters is shown whole, once, with every field of it.
    auto lineText = [&](const QByteArray& card, int line) {
        QStringList parts;
        for (const CardHistory::FieldChange& c : CardHistory::changedFields(layout, {}, card))
            if (c.line == line) parts << c.after;
        return parts.join(u" | "_s);
    };
    QList<QStringList> rows;
    // When line captions are in use, a line where several fields changed is still shown as one
    // row: the first change adds the whole line and later ones are skipped. m_lineCaption takes
    // the line number as %1.
    std::map<int, bool> linesDone;
    for (const CardHistory::FieldChange& c : changes) {
        if (c.line > 0 && !m_lineCaption.isEmpty()) {
            if (linesDone[c.line]) continue;
            linesDone[c.line] = true;
            rows.append({m_lineCaption.arg(c.line), lineText(v.before, c.line), lineText(v.card, c.line)});
        } else {
            rows.append({captionOf(*c.field), c.before, c.after});
        }
    }
    grdModifiche->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            // The tooltip holds the full text, because cells are elided to one line.
            item->setToolTip(rows[r][c]);
            grdModifiche->setItem(r, c, item);
        }
}

QString TfrmStorico::versionTitle() const {
    const int row = selected();
    if (row < 0) return {};
    const Version& v = m_versions[row];
    // The title is the dialog heading plus the version kind; the time, workstation and user are
    // added only when the version has a time, which the extra pre-history row does not.
    QString title = lblTitolo->text() + u" - "_s + v.kind;
    if (!v.when.isEmpty())
        title += u" del "_s + v.when + u", postazione "_s + v.host + u", utente "_s + v.user;
    return title;
}

QStringList TfrmStorico::printedLines() const {
    // The three columns plus two single spaces make 34 + 62 + 62 + 2 = 160 characters, the same
    // length as the dash line under the headings.
    constexpr int kCaption = 34, kValue = 62;
    auto row = [](const QString& a, const QString& b, const QString& c) {
        return a.leftJustified(kCaption, u' ', true) + u' ' + b.leftJustified(kValue, u' ', true) + u' ' +
               c.leftJustified(kValue, u' ', true);
    };
    QStringList out;
    out << row(u"CAMPO"_s, u"PRIMA"_s, u"DOPO"_s) << QString(kCaption + 2 * kValue + 2, u'-');
    for (int r = 0; r < grdModifiche->rowCount(); ++r) {
        const QStringList a = wrapped(grdModifiche->item(r, 0)->text(), kCaption);
        const QStringList b = wrapped(grdModifiche->item(r, 1)->text(), kValue);
        const QStringList c = wrapped(grdModifiche->item(r, 2)->text(), kValue);
        // A table row takes as many printed lines as its longest wrapped cell; value returns an
        // empty string for shorter cells, so they print as padding.
        const qsizetype n = std::max({a.size(), b.size(), c.size()});
        for (qsizetype i = 0; i < n; ++i)
            out << row(a.value(i), b.value(i), c.value(i)).trimmed();
    }
    return out;
}

void TfrmStorico::btnMostraClick() {
    const int row = selected();
    if (row < 0 || m_versions[row].card.isEmpty()) return;
    // The version is handed to the archive to show on the card, and the dialog then closes with
    // accept.
    m_archive.showVersion(m_versions[row].card);
    accept();
}

void TfrmStorico::btnVerificaClick() {
    verifyFolder(this);
    // Reloads so the tables show the history as it is after the check.
    load();
}

void TfrmStorico::btnStampaClick() {
    if (selected() < 0) return;
    printList(this, versionTitle(), printedLines());
}

QString TfrmStorico::verificationMessage(const CardHistory::FolderCheck& check) {
    using P = History::Problem;
    QStringList wrong;
    QStringList notes;
    // Each problem text names the archive. Depending on the kind, p.a and p.b are entry numbers or
    // a card number. Recovered cases go to notes, not to the problem list.
    for (const CardHistory::FolderProblem& fp : check.problems) {
        const P& p = fp.problem;
        const QString& a = fp.archive;
        switch (p.kind) {
        case P::NotAHistory:
            wrong << u"Lo storico di %1 non è un file di storico valido"_s.arg(a);
            break;
        case P::Unreadable:
            wrong << u"Lo storico di %1 non si può leggere: %2"_s.arg(a, p.cause);
            break;
        case P::Damaged:
            wrong << u"Lo storico di %1 è danneggiato dalla voce %2 in poi"_s.arg(a).arg(p.a);
            break;
        case P::Incomplete:
            wrong << u"La voce %2 dello storico di %1 è incompleta"_s.arg(a).arg(p.a);
            break;
        case P::Altered:
            wrong << u"La voce %1 dello storico di %2 è stata alterata"_s.arg(p.a).arg(a);
            break;
        case P::Removed:
            // When p.a equals p.b, a single removed entry is reported; otherwise the range from
            // p.a to p.b is reported.
            wrong << (p.a == p.b ? u"La voce %1 dello storico di %2 è stata tolta"_s.arg(p.a).arg(a)
                                 : u"Le voci dalla %1 alla %2 dello storico di %3 sono state tolte"_s.arg(p.a)
                                       .arg(p.b)
                                       .arg(a));
            break;
        case P::Swapped:
            wrong << u"Le voci %1 e %2 dello storico di %3 sono state scambiate di posto"_s.arg(p.a)
                         .arg(p.b)
                         .arg(a);
            break;
        case P::Moved:
            wrong << u"La voce %1 dello storico di %2 è stata spostata"_s.arg(p.a).arg(a);
            break;
        case P::ChainBroken:
            wrong << u"La catena dello storico di %2 è interrotta alla voce %1"_s.arg(p.a).arg(a);
            break;
        case P::CardChanged:
            wrong << u"La scheda %1 di %2 è stata modificata fuori dal programma"_s.arg(p.a).arg(a);
            break;
        case P::CardMissing:
            wrong << u"La scheda %1 di %2 non è più nell'archivio"_s.arg(p.a).arg(a);
            break;
        case P::ArchiveMissing:
            wrong << u"L'archivio %1 non c'è, ma il suo storico sì"_s.arg(a);
            break;
        case P::Recovered:
            notes << u"La scheda %1 di %2 era stata scritta solo in parte: è stata riportata alla versione "
                     u"precedente."_s.arg(p.a)
                         .arg(a);
            break;
        }
    }
    auto plural = [](qint64 n, const QString& one, const QString& many) {
        // Only a count of exactly 1 uses the singular, so 0 reads "0 voci".
        return u"%1 %2"_s.arg(n).arg(n == 1 ? one : many);
    };
    const QString counted = u"Sono state controllate %1 dello storico e %2 in %3."_s.arg(
        plural(check.entries, u"voce"_s, u"voci"_s), plural(check.cards, u"scheda"_s, u"schede"_s),
        plural(check.archives, u"archivio"_s, u"archivi"_s));
    // Notes are added after the counts whether or not problems were found. Lines are separated
    // with CRLF.
    const QString noted = notes.isEmpty() ? QString() : u"\r\n\r\n"_s + notes.join(u"\r\n"_s);
    if (wrong.isEmpty())
        return u"La verifica dello storico è stata completata: non ci sono problemi.\r\n\r\n"_s + counted +
               noted;
    constexpr int kShown = 15;
    QStringList shown = wrong.mid(0, kShown);
    // At most 15 problems are listed. For example, 18 problems give 15 lines plus "... e altri 3
    // problemi.".
    if (wrong.size() > kShown) shown << u"... e altri %1 problemi."_s.arg(wrong.size() - kShown);
    return u"Attenzione: la verifica dello storico ha trovato questi problemi:\r\n\r\n"_s +
           shown.join(u"\r\n"_s) + u"\r\n\r\n"_s + counted + noted;
}

void TfrmStorico::verifyFolder(QWidget* parent) {
    // The wait cursor is shown only for the check and is removed before the message box opens.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const CardHistory::FolderCheck check =
        CardHistory::verifyFolder(app().programFolder(), CardHistory::author(app().now()));
    QGuiApplication::restoreOverrideCursor();
    const QString text = verificationMessage(check);
    // Whether the report appears as information or as a warning depends on check.ok().
    if (check.ok())
        Messages::info(parent, text);
    else
        Messages::warning(parent, text);
}

void openCardHistory(QWidget* card, CardArchive& archive, const QString& position,
                     const QString& lineCaption) {
    bool ok = false;
    // The position text is trimmed and parsed as a number. A non-number or a value below 1 means
    // the card is not yet in the archive, so only a warning is shown.
    const qint64 p = trimmed(position).toLongLong(&ok);
    if (!ok || p < 1) {
        Messages::warning(card, TfrmStorico::notStoredMessage());
        return;
    }
    QPointer<TfrmStorico> window = new TfrmStorico(card, archive, p, lineCaption);
    runModal(window);
    // The QPointer becomes null if the dialog is destroyed while it is modal, for example together
    // with its parent card; the delete then does nothing.
    delete window.data();
}

} // namespace campionix
