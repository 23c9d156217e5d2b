/*
 * Builds and runs the window for analysis-model cards: two names, the parameter lines split over
 * two pages, a toolbar of picture buttons and a status line. The constructor builds the widgets
 * first, then sets box lengths, tab order and typing aids, then gives record showing and
 * collecting to a CardArchive that stores the card and moves through the models file. Toolbar
 * buttons are created, wired, described and enabled from the one kCommands table, and every click
 * runs through guarded. Showing the window from the menu empties the card; closing it returns to
 * the menu.
 */
#include "models/frmparametri.h"
#include "core/programfolder.h"
#include "output/frmallegacartella.h"
#include "output/frmstorico.h"

#include "models/frmexpparametri.h"
#include "models/frmstampapar.h"
#include "models/frmtrovaparametri.h"
#include "storage/codepage.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/cardarchive.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/look.h"
#include "ui/recordmapping.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace campionix {

namespace {

// Colours of the window.
const QColor kBackgroundTop(0x5D, 0x85, 0xA6);
const QColor kPanelFill(0xE6, 0xED, 0xF5);
const QColor kGroupFrame(0x8F, 0xAE, 0xD0);
const QColor kAliceBlue(0xF0, 0xF8, 0xFF);
const QColor kSkyBlue(0x87, 0xCE, 0xEB);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kRoyalBlue(0x41, 0x69, 0xE1);
const QColor kBrown(0xA5, 0x2A, 0x2A);
const QColor kCaption(0x1F, 0x3A, 0x5F);

// Vertical budget: everything fits a 1366 x 768 screen with a caption and a taskbar.
constexpr int kBoxHeight = 26;
// The gap between kBoxMaxHeight and kBoxHeight is how far each line may grow, and the constructor
// uses it to cap the panel's height.
constexpr int kBoxMaxHeight = 30; // on taller screens the lines grow up to this
constexpr int kLineSpacing = 2;
constexpr int kHeadingHeight = 22;
constexpr int kNameHeight = 28;
constexpr int kToolbarPicture = 48;
constexpr int kNavPicture = 36;
constexpr int kStatusHeight = 26;
constexpr int kPanelMaxWidth = 1500;

// Box object names join "txt", the column's field name and twoDigits of the line; the column index
// selects kModelLineColumns.
QString lineBoxName(int column, int line) {
    return QStringLiteral("txt") + QLatin1StringView(kModelLineColumns[column].field) + twoDigits(line);
}

QFont boxFont() {
    QFont f(QStringLiteral("Verdana"), 12, QFont::Bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont captionFont(int points) {
    QFont f(QStringLiteral("Verdana"), points, QFont::Bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The toolbar: six white groups of picture buttons, left to right.
struct Command {
    // Pointer to the member that receives the created button, so one table fills every button
    // field.
    PictureButton* TfrmParametri::*button;
    const char* name;
    const char* art;
    const char16_t* sentence;
    // Index into the toolbar groups, 0 to kGroups - 1; group 3 holds the navigation buttons, which
    // are drawn smaller.
    int group;
    void (TfrmParametri::*click)(); // nullptr: disabled until its window is part of the program
};

// Within a group, buttons appear in table order because they are added as the table is walked;
// every entry here has a handler, so every button is enabled.
const Command kCommands[] = {
    {&TfrmParametri::cmdNuovo, "cmdNuovo", "cmd_nuovo",
     u"Prepara la schermata per l'inserimento di una nuova scheda.", 0, &TfrmParametri::cmdNuovoClick},
    {&TfrmParametri::cmdDuplica, "cmdDuplica", "cmd_duplica",
     u"Prepara la schermata per la registrazione di una nuova scheda duplicando i dati correnti.", 0,
     &TfrmParametri::cmdDuplicaClick},
    {&TfrmParametri::cmdSalva, "cmdSalva", "cmd_salva", u"Salva la scheda corrente in archivio.", 0,
     &TfrmParametri::cmdSalvaClick},
    {&TfrmParametri::cmdTrova, "cmdTrova", "cmd_trova", u"Trova una scheda in archivio.", 0,
     &TfrmParametri::cmdTrovaClick},
    {&TfrmParametri::cmdStorico, "cmdStorico", "cmd_storico",
     u"Mostra lo storico delle modifiche della scheda.", 0, &TfrmParametri::cmdStoricoClick},
    {&TfrmParametri::cmdFile, "cmdFile", "cmd_file", u"Allega file alla scheda corrente.", 1,
     &TfrmParametri::cmdFileClick},
    {&TfrmParametri::cmdAnteprima, "cmdAnteprima", "cmd_anteprima",
     u"Visualizza l'anteprima di stampa della scheda corrente.", 2, &TfrmParametri::cmdAnteprimaClick},
    {&TfrmParametri::cmdStampa, "cmdStampa", "cmd_stampa", u"Stampa la scheda corrente.", 2,
     &TfrmParametri::cmdStampaClick},
    {&TfrmParametri::cmdPrimo, "cmdPrimo", "nav_primo", u"Visualizza la prima scheda in archivio.", 3,
     &TfrmParametri::cmdPrimoClick},
    {&TfrmParametri::cmdIndietro, "cmdIndietro", "nav_indietro",
     u"Visualizza la scheda precedente in archivio.", 3, &TfrmParametri::cmdIndietroClick},
    {&TfrmParametri::cmdAvanti, "cmdAvanti", "nav_avanti", u"Visualizza la scheda successiva in archivio.", 3,
     &TfrmParametri::cmdAvantiClick},
    {&TfrmParametri::cmdUltimo, "cmdUltimo", "nav_ultimo", u"Visualizza l'ultima scheda in archivio.", 3,
     &TfrmParametri::cmdUltimoClick},
    {&TfrmParametri::cmdEsporta, "cmdEsporta", "cmd_esporta",
     u"Esporta l'archivio in un file di Microsoft Excel.", 4, &TfrmParametri::cmdEsportaClick},
    {&TfrmParametri::cmdGuida, "cmdGuida", "cmd_guida", u"Visualizza la guida in linea.", 5,
     &TfrmParametri::cmdGuidaClick},
    {&TfrmParametri::cmdEsci, "cmdEsci", "cmd_esci", u"Esci da questa schermata di lavoro.", 5,
     &TfrmParametri::cmdEsciClick},
};
// groups[c.group] is indexed without a check, so every group in kCommands must be below this
// count.
constexpr int kGroups = 6;

} // namespace

// Order matters: buildToolbar creates lblPosizione, which the CardArchive receives later, and
// buildNames and buildPage fill the box pointers that FormCreate, the tab order and the aids use.
TfrmParametri::TfrmParametri(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmParametri"));
    setWindowTitle(QStringLiteral(" Campionix - Modelli di analisi"));
    setWindowIcon(Art::icon(QStringLiteral("app_icon")));
    setWindowState(Qt::WindowMaximized);

    // The panel grows with the screen up to its maximum size and stays centred.
    Panel* panel = nullptr;
    QVBoxLayout* layout =
        buildCardFrame(this,
                       {kBackgroundTop, kPanelFill, QStringLiteral("bkgSfondo"), QStringLiteral("panScheda"),
                        kPanelMaxWidth, QMargins(10, 6, 10, 6), QMargins(12, 8, 12, 8), 6},
                       &panel);

    buildToolbar(panel, layout);
    buildNames(panel, layout);

    // The parameter lines: one page at a time inside panParametri.
    auto* frame = new Panel(Qt::white, panel, 8);
    frame->setBorder(kGroupFrame);
    panParametri = frame;
    panParametri->setObjectName(QStringLiteral("panParametri"));
    auto* pages = new QGridLayout(panParametri);
    pages->setContentsMargins(8, 6, 8, 6);
    panPag01 = buildPage(panParametri, 1);
    panPag02 = buildPage(panParametri, 2);
    pages->addWidget(panPag01, 0, 0);
    pages->addWidget(panPag02, 0, 0);
    panPag02->hide();
    layout->addWidget(panParametri);

    // The page buttons sit centred under the lines, with stretches on both sides and the page
    // label between them.
    btnIndietro = new QPushButton(QStringLiteral("<<  Indietro"), panel);
    btnIndietro->setObjectName(QStringLiteral("btnIndietro"));
    lblPag = label(panel, QStringLiteral("lblPag"), QStringLiteral("pag. 1 / 2"));
    lblPag->setAlignment(Qt::AlignCenter);
    lblPag->setFont(captionFont(11));
    setTextColour(lblPag, kBrown);
    lblPag->setFixedWidth(120);
    btnAvanti = new QPushButton(QStringLiteral("Avanti  >>"), panel);
    btnAvanti->setObjectName(QStringLiteral("btnAvanti"));
    for (QPushButton* b : {btnIndietro, btnAvanti}) {
        b->setFont(captionFont(9));
        b->setFixedSize(130, 28);
    }
    auto* pageRow = new QHBoxLayout;
    pageRow->addStretch();
    pageRow->addWidget(btnIndietro);
    pageRow->addWidget(lblPag);
    pageRow->addWidget(btnAvanti);
    pageRow->addStretch();
    layout->addLayout(pageRow);

    // Status line: white text on a slate-blue bar at the bottom left.
    panInfo = makeStatusLine(panel, cardReadySentence(), kStatusHeight);
    layout->addWidget(panInfo);
    // The panel grows no taller than its lines can.
    panel->setMaximumHeight(layout->minimumSize().height() +
                            kModelLinesPerPage * (kBoxMaxHeight - kBoxHeight));

    // The attachments of the card on screen: never shown.
    for (int i = 0; i < 3; ++i) {
        lblFile[i] = label(this, QStringLiteral("lblFile") + twoDigits(i + 1));
        lblDesc[i] = label(this, QStringLiteral("lblDesc") + twoDigits(i + 1));
        lblFile[i]->hide();
        lblDesc[i]->hide();
    }

    // Needs every box already built, since it sets each box's maximum length.
    FormCreate();

    // Tab order: names, the page buttons, then the lines of both pages (the hidden page is skipped).
    QWidget* previous = txtAnalisi;
    for (QWidget* w : {static_cast<QWidget*>(txtCampione), static_cast<QWidget*>(btnIndietro),
                       static_cast<QWidget*>(btnAvanti)}) {
        setTabOrder(previous, w);
        previous = w;
    }
    for (int n = 1; n <= kModelLines; ++n)
        for (int c = 0; c < 4; ++c) {
            setTabOrder(previous, lineBox(n, c));
            previous = lineBox(n, c);
        }

    // Typing aids of the two names; Enter walks name -> sample -> first line of the page shown.
    for (QLineEdit* e : {txtAnalisi, txtCampione})
        Aids::focusBackground(e, kAliceBlue, kYellow, kSkyBlue);
    Aids::enterMovesTo(txtAnalisi, txtCampione);
    Aids::onEnter(txtCampione, [this] {
        (panPag02->isHidden() ? txtParametro(1) : txtParametro(kModelLinesPerPage + 1))
            ->setFocus(Qt::OtherFocusReason);
    });
    // Enter in a line box stays there.
    for (const auto& line : m_lines)
        for (QLineEdit* e : line)
            Aids::onEnter(e, [] {});
    // Every box goes into the archive: it shows what the archive will keep.
    for (QLineEdit* e : {txtAnalisi, txtCampione})
        Aids::storableOnly(e, panInfo);
    // Limits keep "≤" and "≥" as "<=" and ">=".
    static_assert(kModelLineColumns.back().field == "Limite");
    // line.back() is the fourth, "Limite" column, as the static_assert checks, so only limits get
    // the comparison form; every other line box is plain.
    for (const auto& line : m_lines)
        for (QLineEdit* e : line)
            Aids::storableOnly(e, panInfo,
                               e == line.back() ? Aids::Storable::Comparisons : Aids::Storable::Plain);

    // Built after the toolbar, because it is given lblPosizione to show the card's position.
    m_archive = std::make_unique<CardArchive>(this, TSchedaModello::layoutDef(), kModelliFile, lblPosizione);
    // A failed store is reported as an error, while a failure on a duplicate is reported as a
    // warning.
    m_archive->failureKind = MsgKind::Error;
    m_archive->duplicateFailureKind = MsgKind::Warning;
    // The archive calls these to move a record into the boxes and back; both forward to the shared
    // record mapping.
    m_archive->show = [this](const Record& r) { MostraModello(r); };
    m_archive->collect = [this](Record& r) { RaccogliModello(r); };

    // Wraps a member handler so that each click runs it inside guarded with this window.
    auto guard = [this](void (TfrmParametri::*handler)()) {
        return [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); };
    };
    for (const Command& c : kCommands)
        if (c.click) connect(this->*c.button, &PictureButton::clicked, this, guard(c.click));
    connect(btnAvanti, &QPushButton::clicked, this, guard(&TfrmParametri::btnAvantiClick));
    connect(btnIndietro, &QPushButton::clicked, this, guard(&TfrmParametri::btnIndietroClick));

    // Every sentence is registered before install; the page buttons get sentences of their own.
    m_status = new StatusHover(this, panInfo);
    for (const Command& c : kCommands)
        m_status->add(this->*c.button, QString::fromUtf16(c.sentence));
    m_status->add(btnAvanti, QStringLiteral("Visualizza la pagina successiva."));
    m_status->add(btnIndietro, QStringLiteral("Visualizza la pagina precedente."));
    m_status->install();
    // Names, tooltips and keys of the commands; the page buttons are read by their words, without the arrows.
    for (const Command& c : kCommands)
        CommandKeys::setUp(this->*c.button, {}, QString::fromUtf16(c.sentence));
    for (QPushButton* b : {btnIndietro, btnAvanti}) {
        // The arrows are stripped: "<<  Indietro" is read as "Indietro" and "Avanti  >>" as
        // "Avanti". The description comes from the status sentence, so it must follow the add
        // calls.
        b->setAccessibleName(b->text().remove(u'<').remove(u'>').trimmed());
        b->setAccessibleDescription(m_status->sentenceOf(b));
    }

    // Starts on page 1, which also sets the page label and enables only the forward page button.
    showPage(1);
}

TfrmParametri::~TfrmParametri() = default;

void TfrmParametri::buildToolbar(QWidget* panel, QVBoxLayout* layout) {
    // One row layout per group, filled later as the command table is walked.
    std::array<QHBoxLayout*, kGroups> groups{};
    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    for (int g = 0; g < kGroups; ++g) {
        auto* group = new Panel(Qt::white, panel, 8);
        group->setObjectName(QStringLiteral("panComandi") + twoDigits(g + 1));
        group->setBorder(kGroupFrame);
        group->setFixedHeight(kToolbarPicture + 8);
        groups[g] = new QHBoxLayout(group);
        groups[g]->setContentsMargins(8, 4, 8, 4);
        groups[g]->setSpacing(8);
        // Stretches go only between groups, so the first and last groups touch the edges and the
        // others spread evenly.
        if (g > 0) bar->addStretch();
        bar->addWidget(group);
    }
    for (const Command& c : kCommands) {
        // Navigation buttons use kNavPicture; every other group uses kToolbarPicture.
        const bool nav = c.group == 3;
        const QSize size = nav ? QSize(kNavPicture, kNavPicture) : QSize(kToolbarPicture, kToolbarPicture);
        auto* b = new PictureButton(QLatin1StringView(c.art), panel);
        b->setObjectName(QLatin1StringView(c.name));
        b->setPictureSize(size);
        b->setFixedSize(size);
        // Commands whose windows are not part of the program yet stay disabled.
        b->setEnabled(c.click != nullptr);
        this->*c.button = b;
        groups[c.group]->addWidget(b, 0, Qt::AlignVCenter);
        // The position label is added right after cmdIndietro, so it sits between the back and
        // forward record buttons.
        if (c.button == &TfrmParametri::cmdIndietro) {
            lblPosizione = label(panel, QStringLiteral("lblPosizione"));
            lblPosizione->setAlignment(Qt::AlignCenter);
            lblPosizione->setFont(captionFont(13));
            setTextColour(lblPosizione, kCaption);
            lblPosizione->setFixedWidth(72);
            groups[c.group]->addWidget(lblPosizione);
        }
    }
    layout->addLayout(bar);
}

void TfrmParametri::buildNames(QWidget* panel, QVBoxLayout* layout) {
    // One row per name: icon, caption and box, each paired with the member that stores it and its
    // object name.
    struct Name {
        QLabel** caption;
        const char* captionName;
        const char16_t* text;
        QLineEdit** box;
        const char* boxName;
        Picture** icon;
        const char* iconName;
        const char* art;
    };
    const Name names[] = {
        {&titCampo01, "titCampo01", u"Nome analisi:", &txtAnalisi, "txtAnalisi", &icoCodice, "icoCodice",
         "ico_codice"},
        {&titCampo02, "titCampo02", u"Tipo campione:", &txtCampione, "txtCampione", &icoCampione,
         "icoCampione", "ico_campione"},
    };
    auto* grid = new QGridLayout;
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    int r = 0;
    for (const Name& n : names) {
        *n.icon = new Picture(QLatin1StringView(n.art), QSize(kNameHeight, kNameHeight), panel);
        (*n.icon)->setObjectName(QLatin1StringView(n.iconName));
        *n.caption = label(panel, QLatin1StringView(n.captionName), QString::fromUtf16(n.text));
        (*n.caption)->setFont(captionFont(11));
        setTextColour(*n.caption, kCaption);
        *n.box = new QLineEdit(panel);
        (*n.box)->setObjectName(QLatin1StringView(n.boxName));
        (*n.box)->setFont(boxFont());
        (*n.box)->setFixedHeight(kNameHeight);
        (*n.box)->setAccessibleName(Aids::spokenCaption(QString::fromUtf16(n.text)));
        (*n.caption)->setBuddy(*n.box);
        grid->addWidget(*n.icon, r, 0);
        grid->addWidget(*n.caption, r, 1);
        grid->addWidget(*n.box, r, 2);
        ++r;
    }
    // Slots 0 and 1 of m_titCampo hold the name captions; buildPage fills the slots from 2
    // onwards.
    m_titCampo[0] = titCampo01;
    m_titCampo[1] = titCampo02;
    layout->addLayout(grid);
}

QWidget* TfrmParametri::buildPage(QWidget* parent, int page) {
    auto* pan = new QWidget(parent);
    pan->setObjectName(QStringLiteral("panPag") + twoDigits(page));
    auto* grid = new QGridLayout(pan);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(kLineSpacing);
    for (int c = 0; c < 4; ++c) {
        // Heading numbers run on from the two name captions: page 1 uses 3 to 6 and page 2 uses 7
        // to 10, stored in m_titCampo at n - 1.
        const int n = 3 + 4 * (page - 1) + c;
        QLabel* heading = label(pan, QStringLiteral("titCampo") + twoDigits(n),
                                QString::fromUtf16(kModelLineColumns[c].heading));
        heading->setAlignment(Qt::AlignCenter);
        heading->setFont(captionFont(9));
        heading->setFixedHeight(kHeadingHeight);
        heading->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 3px; }")
                                   .arg(kRoyalBlue.name()));
        m_titCampo[n - 1] = heading;
        grid->addWidget(heading, 0, c + 1);
        // Each column's share of the width comes from kModelLineColumns, the same on both pages.
        grid->setColumnStretch(c + 1, kModelLineColumns[c].stretch);
    }
    const QFont font = boxFont();
    for (int i = 1; i <= kModelLinesPerPage; ++i) {
        // Lines are numbered on across pages: with p lines per page, page 2 starts at p + 1.
        const int line = (page - 1) * kModelLinesPerPage + i;
        // Line numbers: lines are positional, so the user sees which one is which.
        QLabel* number = label(pan, QStringLiteral("titRiga") + twoDigits(line), QString::number(line));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setFont(captionFont(9));
        setTextColour(number, QColor(0x70, 0x80, 0x90));
        number->setFixedWidth(24);
        // Grid column 0 holds the line number; the four boxes take columns 1 to 4, under their
        // headings in row 0.
        grid->addWidget(number, i, 0);
        for (int c = 0; c < 4; ++c) {
            auto* box = new QLineEdit(pan);
            box->setObjectName(lineBoxName(c, line));
            box->setFont(font);
            box->setMinimumHeight(kBoxHeight);
            box->setMaximumHeight(kBoxMaxHeight);
            // Expanding lets a box grow between kBoxHeight and kBoxMaxHeight as the panel gets
            // taller.
            box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            box->setMinimumWidth(40);
            if (kModelLineColumns[c].centred) box->setAlignment(Qt::AlignCenter);
            box->setAccessibleName(QString::fromUtf16(kModelLineColumns[c].spoken) +
                                   QStringLiteral(", riga ") + QString::number(line));
            // m_lines is indexed 0-based by line and by column; lineBox converts from the 1-based
            // line.
            m_lines[line - 1][c] = box;
            grid->addWidget(box, i, c + 1);
        }
    }
    return pan;
}

// line is 1-based and column is 0 to 3, as in kModelLineColumns; both indices go through at().
QLineEdit* TfrmParametri::lineBox(int line, int column) const {
    return m_lines.at(line - 1).at(column);
}

// Needs m_status, which the constructor builds after the boxes.
QString TfrmParametri::statusSentence(QWidget* control) const {
    return m_status->sentenceOf(control);
}

// Each box's maximum length comes from modelCapacity of its record field, taken per line for the
// line columns.
void TfrmParametri::FormCreate() {
    Formats::apply();
    // The boxes hold what their record fields hold.
    txtAnalisi->setMaxLength(modelCapacity("Analisi"));
    txtCampione->setMaxLength(modelCapacity("Campione"));
    for (int n = 1; n <= kModelLines; ++n)
        for (int c = 0; c < 4; ++c)
            lineBox(n, c)->setMaxLength(modelCapacity(kModelLineColumns[c].field, n));
}

void TfrmParametri::MostraModello(const Record& record) {
    showRecord(this, record);
}

void TfrmParametri::RaccogliModello(Record& record) {
    collectRecord(this, record);
}

// Any page other than 1 shows page 2; the forward button is enabled only on page 1 and the back
// button only on page 2.
void TfrmParametri::showPage(int page) {
    const bool first = page == 1;
    panPag01->setVisible(first);
    panPag02->setVisible(!first);
    lblPag->setText(first ? QStringLiteral("pag. 1 / 2") : QStringLiteral("pag. 2 / 2"));
    btnAvanti->setEnabled(first);
    btnIndietro->setEnabled(!first);
}

// Empties the hidden attachment labels for the card on screen.
void TfrmParametri::clearAttachments() {
    for (QLabel* l : lblFile)
        l->clear();
    for (QLabel* l : lblDesc)
        l->clear();
}

// Empties the card on screen: both names, every line box on both pages, the attachments and the
// position. It then returns to page 1 and puts the focus on the analysis name.
void TfrmParametri::SvuotaScheda() {
    txtAnalisi->clear();
    txtCampione->clear();
    for (const auto& line : m_lines)
        for (QLineEdit* e : line)
            e->clear();
    clearAttachments();
    lblPosizione->clear();
    showPage(1);
    txtAnalisi->setFocus(Qt::OtherFocusReason);
}

void TfrmParametri::FormShow() {
    SvuotaScheda();
}

void TfrmParametri::FormClose() {
    app().backToMenu(this);
}

void TfrmParametri::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Every showing from the menu starts on a new card; a restore by the window system does not.
    if (!e->spontaneous()) guarded(this, [this] { FormShow(); });
}

void TfrmParametri::closeEvent(QCloseEvent* e) {
    // The close is accepted before the return to the menu runs.
    e->accept();
    guarded(this, [this] { FormClose(); });
}

// The QPointer becomes null if the window is deleted while the modal loop runs, and deleting a
// null pointer does nothing, so the window is deleted at most once.
void TfrmParametri::cmdEsportaClick() {
    QPointer<TfrmExpParametri> window = new TfrmExpParametri(this);
    runModal(window);
    delete window.data();
}

void TfrmParametri::cmdEsciClick() {
    close();
}

void TfrmParametri::cmdFileClick() {
    openAttachments(this, QStringLiteral("parametri"));
}

void TfrmParametri::cmdGuidaClick() {
    showHelp(this, QStringLiteral("Applicazione Modelli di analisi."));
}

void TfrmParametri::btnAvantiClick() {
    // Page 2 is shown first, because its first box is hidden until showPage makes it visible and
    // would not take the focus before.
    showPage(2);
    txtParametro(kModelLinesPerPage + 1)->setFocus(Qt::OtherFocusReason);
}

void TfrmParametri::btnIndietroClick() {
    showPage(1);
    txtParametro(1)->setFocus(Qt::OtherFocusReason);
}

void TfrmParametri::cmdStampaClick() {
    // The window lives on the stack and is destroyed when runModal has returned and the handler
    // ends.
    TfrmStampaPar window(this);
    runModal(&window);
}

void TfrmParametri::cmdAnteprimaClick() {
    TfrmAnteprimaPar window(this);
    runModal(&window);
}

void TfrmParametri::cmdNuovoClick() {
    SvuotaScheda();
}

void TfrmParametri::cmdSalvaClick() {
    // && stops at the first empty name: the sample check runs only when the analysis name is
    // filled, and nothing is stored unless both are.
    if (requireText(this, txtAnalisi,
                    QStringLiteral(
                        "Attenzione: per salvare la scheda è necessario indicare il nome dell'analisi.")) &&
        requireText(
            this, txtCampione,
            QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il tipo di campione.")))
        m_archive->store();
}

void TfrmParametri::cmdDuplicaClick() {
    // The archive's duplicate gets a function that clears the attachment labels, and txtAnalisi.
    m_archive->duplicate([this] { clearAttachments(); }, txtAnalisi);
}

void TfrmParametri::cmdStoricoClick() {
    // Passes the card's position as shown and a caption pattern with %1 for the line number.
    openCardHistory(this, *m_archive, lblPosizione->text(), QStringLiteral("Riga %1 dei parametri"));
}

void TfrmParametri::cmdTrovaClick() {
    openModelSearch(this);
}

// The four record-navigation commands only forward to the archive, which shows the record through
// MostraModello.
void TfrmParametri::cmdPrimoClick() {
    m_archive->first();
}
void TfrmParametri::cmdIndietroClick() {
    m_archive->previous();
}
void TfrmParametri::cmdAvantiClick() {
    m_archive->next();
}
void TfrmParametri::cmdUltimoClick() {
    m_archive->last();
}

} // namespace campionix
