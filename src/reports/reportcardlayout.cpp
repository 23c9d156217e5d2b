// The report card as it is built from its tables: toolbar, the three backgrounds of the
// general data, the two result pages, tab order, Enter chain and the command wiring.
#include "reports/frmrapporti.h"

#include "reports/reportfields.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/look.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace campionix {

namespace {

// Colours of the frame gradient, the panel fill and the toolbar group borders.
const QColor kGradientTop(0x42, 0x7A, 0xA8); // steel blue
const QColor kPanelFill(0xF4, 0xF7, 0xFB);
const QColor kGroupBorder(0x86, 0xAB, 0xD0);
// The resting colour of boxes without whiteRest. It is passed to Aids::focusBackground together
// with kYellow and kSkyBlue.
const QColor kAliceBlue(0xF0, 0xF8, 0xFF);
const QColor kSkyBlue(0x87, 0xCE, 0xEB);
const QColor kYellow(0xFF, 0xFF, 0x00);
// Text colour of the captions and of lblPosizione.
const QColor kCaption(0x1E, 0x3A, 0x5C);
// Background of the column headings on both result pages.
const QColor kColumnTitle(0x41, 0x69, 0xE1);
// Text colour of the page labels under each result page.
const QColor kPageLabel(0xA5, 0x2A, 0x2A);

// The three backgrounds of the general data panel.
const QColor kGroupFill[] = {QColor(0xE3, 0xEE, 0xF9), QColor(0xEC, 0xF4, 0xE8), QColor(0xF7, 0xF0, 0xE3)};
// Indexed by group like kGroupFill. Each entry is the object name of that group's frame.
const char* const kGroupName[] = {"shpLaboratorio", "shpCommittente", "shpAnalisi"};

// Vertical budget: the taller of the two panels fits a 1366 x 768 screen.
constexpr int kBoxHeight = 25;
// Together with kBoxHeight and kGrowingRows, this caps how tall build lets the panel grow: 16 rows
// times 8 pixels adds at most 128 over the minimum.
constexpr int kBoxMaxHeight = 33; // on taller screens the boxes grow up to this
constexpr int kGrowingRows = 16;  // rows of the taller panel
// Toolbar pictures are 40 square, so each group panel is 48 tall.
constexpr int kToolbarPicture = 40;
// The navigation group uses smaller 32-pixel pictures.
constexpr int kNavPicture = 32;
// Height of the status line panInfo.
constexpr int kStatusHeight = 26;
// Widest the card frame may grow.
constexpr int kPanelMaxWidth = 1560;

// Each call builds a new font for the boxes; captionFont and buttonFont do the same for labels and
// panel buttons.
QFont fieldFont() {
    return makeFont(QStringLiteral("Verdana"), 10, true);
}
QFont captionFont() {
    return makeFont(QStringLiteral("Tahoma"), 9, true);
}
QFont buttonFont() {
    return makeFont(QStringLiteral("Verdana"), 9, true);
}

// A caption label with its object name, caption font and caption colour. Callers set its buddy
// box.
QLabel* caption(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(captionFont());
    setTextColour(l, kCaption);
    return l;
}

// Fixed 200 by 28; buildPage narrows its page buttons to 130.
QPushButton* panelButton(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(buttonFont());
    b->setFixedSize(200, 28);
    return b;
}

// A box as tall as the screen allows, between the two heights.
void growingHeight(QWidget* box) {
    // An expanding policy between the two bounds lets spare height grow each box from 25 up to 33
    // pixels.
    box->setMinimumHeight(kBoxHeight);
    box->setMaximumHeight(kBoxMaxHeight);
    QSizePolicy policy = box->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Expanding);
    box->setSizePolicy(policy);
}

// The two buttons under each panel that switch between general data and results.
QHBoxLayout* panelSwitch(QWidget* pan, const QString& suffix) {
    // The order stretch, general-data button, results button, stretch is relied on by the callers.
    // buildGeneralPanel inserts its spacing at index 1 and the mark at index 4, giving stretch,
    // spacing, button, button, mark, stretch.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(
        panelButton(pan, QStringLiteral("btnDatiGen") + suffix, QStringLiteral("<<  Dati generali")));
    buttons->addWidget(
        panelButton(pan, QStringLiteral("btnRisultati") + suffix, QStringLiteral("Risultati analitici  >>")));
    buttons->addStretch();
    return buttons;
}

// Object name of a result box, built from its column's field and the line number. These names are
// how other code finds the boxes.
QString lineBoxName(int column, int line) {
    return QStringLiteral("txt") + tableText(kReportLineColumns[static_cast<size_t>(column)].field) +
           twoDigits(line);
}

// The first button whose beside field matches, or nullptr. A field therefore gets at most one
// button.
const ReportFieldButton* buttonBeside(std::string_view field) {
    for (const ReportFieldButton& b : kReportFieldButtons)
        if (b.beside == field) return &b;
    return nullptr;
}

// The toolbar, left to right, in groups.
struct ReportCommand {
    // Member pointer to the window's button field, filled by buildToolbar and read by
    // wireCommands.
    PictureButton* TfrmRapporti::*button;
    const char* name;
    // Picture name handed to PictureButton.
    const char* art;
    // Shown in the status line on hover and passed to CommandKeys::setUp.
    const char16_t* sentence;
    // Index into the toolbar's groups. Group 3 is navigation, with smaller pictures and
    // lblPosizione.
    int group;
    void (TfrmRapporti::*click)();   // nullptr: disabled until its window is part of the program
    int width = 0;                   // 0: square
    const char16_t* label = nullptr; // the spoken name, when not the sentence
};

// Order within each group is the left-to-right order on the toolbar. cmdStampa alone is wider, at
// 60 by 40.
const ReportCommand kCommands[] = {
    {&TfrmRapporti::cmdNuovo, "cmdNuovo", "cmd_nuovo",
     u"Prepara la schermata per la registrazione di un nuovo rapporto di prova.", 0,
     &TfrmRapporti::cmdNuovoClick},
    {&TfrmRapporti::cmdSalva, "cmdSalva", "cmd_salva", u"Salva il rapporto di prova corrente in archivio.", 0,
     &TfrmRapporti::cmdSalvaClick},
    {&TfrmRapporti::cmdTrova, "cmdTrova", "cmd_trova", u"Trova un rapporto di prova in archivio.", 0,
     &TfrmRapporti::cmdTrovaClick},
    {&TfrmRapporti::cmdStorico, "cmdStorico", "cmd_storico",
     u"Mostra lo storico delle modifiche della scheda.", 0, &TfrmRapporti::cmdStoricoClick},
    {&TfrmRapporti::cmdFile, "cmdFile", "cmd_file", u"Allega file al rapporto di prova corrente.", 1,
     &TfrmRapporti::cmdFileClick},
    {&TfrmRapporti::cmdImporta, "cmdImporta", "cmd_importa",
     u"Importa i dati dall'archivio dei modelli di analisi.", 1, &TfrmRapporti::cmdImportaClick},
    {&TfrmRapporti::cmdNonConsegnati, "cmdNonConsegnati", "cmd_nonconsegnati",
     u"Visualizza il riepilogo dei rapporti di prova non consegnati ai committenti.", 1,
     &TfrmRapporti::cmdNonConsegnatiClick},
    {&TfrmRapporti::cmdFuoriLimite, "cmdFuoriLimite", "cmd_fuorilimite",
     u"Visualizza il riepilogo dei rapporti di prova con risultati fuori limite.", 1,
     &TfrmRapporti::cmdFuoriLimiteClick},
    {&TfrmRapporti::cmdAndamento, "cmdAndamento", "cmd_andamento", u"Andamento di un parametro nel tempo.", 1,
     &TfrmRapporti::cmdAndamentoClick},
    {&TfrmRapporti::cmdAnteprima, "cmdAnteprima", "cmd_anteprima",
     u"Visualizza l'anteprima di stampa del rapporto di prova corrente.", 2,
     &TfrmRapporti::cmdAnteprimaClick},
    {&TfrmRapporti::cmdStampa, "cmdStampa", "cmd_stampa", u"Stampa il rapporto di prova corrente.", 2,
     &TfrmRapporti::cmdStampaClick, 60},
    {&TfrmRapporti::cmdPDF, "cmdPDF", "cmd_pdf", u"Crea il PDF del rapporto di prova.", 2,
     &TfrmRapporti::cmdPDFClick},
    {&TfrmRapporti::cmdEmail, "cmdEmail", "cmd_email",
     u"Invia il PDF del rapporto di prova per posta elettronica.", 2, &TfrmRapporti::cmdEmailClick, 0,
     u"Invia per e-mail"},
    {&TfrmRapporti::cmdPDFAnno, "cmdPDFAnno", "cmd_pdfanno", u"Crea i PDF di tutti i rapporti dell'anno.", 2,
     &TfrmRapporti::cmdPDFAnnoClick},
    {&TfrmRapporti::cmdFirma, "cmdFirma", "cmd_firma", u"Sceglie il certificato con cui firmare i PDF.", 2,
     &TfrmRapporti::cmdFirmaClick, 0, u"Firma digitale"},
    {&TfrmRapporti::cmdVerificaPDF, "cmdVerificaPDF", "cmd_verifica",
     u"Verifica l'ultimo PDF emesso del rapporto di prova: registro e firma digitale.", 2,
     &TfrmRapporti::cmdVerificaPDFClick, 0, u"Verifica PDF"},
    {&TfrmRapporti::cmdPrimo, "cmdPrimo", "nav_primo", u"Visualizza il primo rapporto di prova in archivio.",
     3, &TfrmRapporti::cmdPrimoClick},
    {&TfrmRapporti::cmdIndietro, "cmdIndietro", "nav_indietro",
     u"Visualizza il rapporto di prova precedente in archivio.", 3, &TfrmRapporti::cmdIndietroClick},
    {&TfrmRapporti::cmdAvanti, "cmdAvanti", "nav_avanti",
     u"Visualizza il rapporto di prova successivo in archivio.", 3, &TfrmRapporti::cmdAvantiClick},
    {&TfrmRapporti::cmdUltimo, "cmdUltimo", "nav_ultimo",
     u"Visualizza l'ultimo rapporto di prova in archivio.", 3, &TfrmRapporti::cmdUltimoClick},
    {&TfrmRapporti::cmdEsporta, "cmdEsporta", "cmd_esporta",
     u"Esporta i rapporti di prova in archivio in un file di Microsoft Excel.", 4,
     &TfrmRapporti::cmdEsportaClick},
    {&TfrmRapporti::cmdNumerazione, "cmdNumerazione", "cmd_numerazione",
     u"Imposta il numero iniziale per la numerazione dei rapporti di prova.", 4,
     &TfrmRapporti::cmdNumerazioneClick},
    {&TfrmRapporti::cmdGuida, "cmdGuida", "cmd_guida", u"Visualizza la guida in linea.", 5,
     &TfrmRapporti::cmdGuidaClick},
    {&TfrmRapporti::cmdEsci, "cmdEsci", "cmd_esci", u"Esci dalla schermata di lavoro corrente.", 5,
     &TfrmRapporti::cmdEsciClick},
};
// Sizes the groups array, so every group value in kCommands must stay below it.
constexpr int kGroups = 6;

// A date field: read-only; Delete and Backspace empty it, Tab moves on, any other key opens the picker.
class DateKeys : public QObject {
  public:
    // Parented to the field, so it is deleted with it. It starts filtering at once.
    DateKeys(QLineEdit* field, TfrmRapporti* window) : QObject(field), m_field(field), m_window(window) {
        field->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Only key presses are handled; every other event reaches the box unchanged.
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Focus keys and lone modifier presses pass, so Tab leaves the field and pressing Shift
        // opens nothing.
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return false;
        default:
            break;
        }
        // Ctrl and Alt combinations reach the box, so its own shortcuts still work.
        if (static_cast<QKeyEvent*>(e)->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        // Every other key, including Delete and Backspace, goes to dateFieldKey with its text.
        // Returning true keeps it from the read-only box.
        m_window->dateFieldKey(m_field, key, static_cast<QKeyEvent*>(e)->text());
        return true;
    }

  private:
    QLineEdit* m_field;
    TfrmRapporti* m_window;
};

// A result line box: Up and Down, which a one-line box leaves unused, move along its column.
class ColumnKeys : public QObject {
  public:
    // Parented to the box and installed at once, like DateKeys.
    ColumnKeys(QLineEdit* box, TfrmRapporti* window) : QObject(box), m_box(box), m_window(window) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
        // Any modifier except the keypad one lets the key through, so Shift+Up stays with the box
        // while keypad arrows still move.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        // The window picks the box to move to; the key never reaches the line edit.
        m_window->lineBoxKey(m_box, key->key());
        return true;
    }

  private:
    QLineEdit* m_box;
    TfrmRapporti* m_window;
};

} // namespace

// ---- Building the window from the tables ----

void TfrmRapporti::build() {
    // Filled in by buildCardFrame with the panel that holds the toolbar, content and status line.
    Panel* panel = nullptr;
    QVBoxLayout* layout = buildCardFrame(this,
                                         {kGradientTop, kPanelFill, QStringLiteral("bkgRapporti"),
                                          QStringLiteral("panRapporti"), kPanelMaxWidth, QMargins(8, 4, 8, 4),
                                          QMargins(10, 6, 10, 6), 5},
                                         &panel);
    // The toolbar comes first; buildToolbar also creates lblPosizione.
    layout->addWidget(buildToolbar(panel));

    // Exactly one of the two content panels is visible.
    auto* content = new QGridLayout;
    // No margins, so the two stacked panels line up exactly.
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(buildGeneralPanel(panel), 0, 0);
    // Added to the same cell (0, 0) as the general panel, so the grid stacks the two panels one
    // over the other.
    content->addWidget(buildResultsPanel(panel), 0, 0);
    // Stretch 1 gives the content every pixel the toolbar and status line leave.
    layout->addLayout(content, 1);

    // Created before wireFields and wireCommands, which hand panInfo to the storable aids and to
    // StatusHover.
    panInfo = makeStatusLine(panel, cardReadySentence(), kStatusHeight);
    layout->addWidget(panInfo);
    // The panel grows no taller than its boxes can.
    panel->setMaximumHeight(layout->minimumSize().height() + kGrowingRows * (kBoxMaxHeight - kBoxHeight));

    // The state of the card: never shown.
    for (const char* name : {"lblFile", "lblFile01", "lblFile02", "lblFile03", "lblDesc01", "lblDesc02",
                             "lblDesc03", "lblInizio", "lblSolare"}) {
        // Children of the window, so bindMembers finds them by name even though they are never
        // shown.
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1StringView(name));
        l->hide();
    }
}

QWidget* TfrmRapporti::buildToolbar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("panComandi"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // One row layout per group, so commands can go to any group in table order.
    std::array<QHBoxLayout*, kGroups> groups{};
    for (int g = 0; g < kGroups; ++g) {
        // Each group is a white bordered Panel as tall as a picture plus 8.
        auto* group = new Panel(Qt::white, bar, 8);
        group->setObjectName(QStringLiteral("panComandi") + twoDigits(g + 1));
        group->setBorder(kGroupBorder);
        group->setFixedHeight(kToolbarPicture + 8);
        groups[static_cast<size_t>(g)] = new QHBoxLayout(group);
        groups[static_cast<size_t>(g)]->setContentsMargins(6, 4, 6, 4);
        groups[static_cast<size_t>(g)]->setSpacing(6);
        // Stretches only between groups spread them across the bar; the outer groups touch the
        // edges.
        if (g > 0) row->addStretch();
        row->addWidget(group);
    }
    for (const ReportCommand& c : kCommands) {
        const bool nav = c.group == 3;
        // A width of 0 gives a square: 32 in the navigation group and 40 elsewhere.
        const int side = nav ? kNavPicture : kToolbarPicture;
        const QSize size(c.width ? c.width : side, side);
        auto* b = new PictureButton(QLatin1StringView(c.art), bar);
        b->setObjectName(QLatin1StringView(c.name));
        b->setPictureSize(size);
        b->setFixedSize(size);
        // Commands whose windows are not part of the program yet stay visible but disabled.
        b->setEnabled(c.click != nullptr);
        // Stores the button into the window member named by the table.
        this->*c.button = b;
        groups[static_cast<size_t>(c.group)]->addWidget(b, 0, Qt::AlignVCenter);
        // Placed right after cmdIndietro, so it sits between Indietro and Avanti. issuePdf reads
        // it as the card's 1-based position.
        if (c.button == &TfrmRapporti::cmdIndietro) {
            lblPosizione = new QLabel(bar);
            lblPosizione->setObjectName(QStringLiteral("lblPosizione"));
            lblPosizione->setAlignment(Qt::AlignCenter);
            lblPosizione->setFont(makeFont(QStringLiteral("Verdana"), 12, true));
            setTextColour(lblPosizione, kCaption);
            lblPosizione->setFixedWidth(76);
            groups[3]->addWidget(lblPosizione);
        }
    }
    return bar;
}

QWidget* TfrmRapporti::buildGeneralPanel(QWidget* parent) {
    auto* pan = new QWidget(parent);
    pan->setObjectName(QStringLiteral("panDatiGen"));
    auto* v = new QVBoxLayout(pan);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(5);
    // The groups share the height the screen gives by their rows.
    const int rows[] = {5, 4, 7};
    for (int g = 0; g < 3; ++g)
        v->addWidget(buildGroup(pan, g), rows[g]);
    // Suffix _A names the general panel's pair of switch buttons.
    QHBoxLayout* switches = panelSwitch(pan, QStringLiteral("_A"));
    // A red mark beside the results button while a result is out of limit; the
    // same room on the left keeps the buttons centred.
    auto* mark = new QLabel(pan);
    mark->setObjectName(QStringLiteral("shpFuoriLimite"));
    mark->setFixedSize(14, 14);
    mark->setStyleSheet(QStringLiteral("QLabel { background: #D01818; border-radius: 7px; }"));
    // Keeping its room while hidden stops the buttons from shifting when the mark appears or goes.
    QSizePolicy keepRoom = mark->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(keepRoom);
    switches->setSpacing(6);
    // The 20 pixels match the mark's 14 plus the 6 of spacing on the right, so the two buttons
    // stay centred.
    switches->insertSpacing(1, 14 + 6);
    // Index 4 falls after the results button once the spacing is in, so the mark sits at its
    // right.
    switches->insertWidget(4, mark, 0, Qt::AlignVCenter);
    v->addLayout(switches);
    return pan;
}

// One background of the general data panel: a grid of caption / box pairs, two to a row.
QWidget* TfrmRapporti::buildGroup(QWidget* parent, int group) {
    // The group index picks the fill, the object name and, for the laboratory group, the logo.
    auto* frame = new Panel(kGroupFill[group], parent, 8);
    frame->setObjectName(QLatin1StringView(kGroupName[group]));
    frame->setBorder(kGroupBorder);
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(8, 5, 10, 5);
    h->setSpacing(10);
    // Only the laboratory group carries the 104-pixel logo button on its left.
    if (group == static_cast<int>(ReportGroup::Laboratory)) {
        auto* logo = new PictureButton(QStringLiteral("btn_logo"), frame);
        logo->setObjectName(QStringLiteral("btnLogo"));
        logo->setPictureSize(QSize(104, 104));
        logo->setFixedSize(104, 104);
        h->addWidget(logo, 0, Qt::AlignVCenter);
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Box columns 1 and 3 take the spare width; caption columns 0 and 2 keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    h->addLayout(grid, 1);

    const QFontMetrics fm(fieldFont());
    // Fields sharing a row and column share one cell. operator[] inserts a null entry the first
    // time a position is looked up.
    std::map<std::pair<int, int>, QHBoxLayout*> cells;
    for (const ReportField& f : kReportFields) {
        if (static_cast<int>(f.group) != group) continue;
        const QString name = tableText(f.name);
        const QString text = tableText(f.caption);
        // A field in column 0 puts its caption in grid column 0 and its box in 1; column 1 uses
        // grid columns 2 and 3.
        const int capColumn = f.column * 2;
        QHBoxLayout*& cell = cells[{f.row, f.column}];

        // The delivery checkbox spans its caption and box columns and has no caption label. Its
        // cell entry stays null.
        if (f.name == "Consegnato") {
            auto* chk = new QCheckBox(text, frame);
            chk->setObjectName(controlName(f));
            chk->setFont(makeFont(QStringLiteral("Verdana"), 10, true));
            chk->setFixedHeight(kBoxHeight);
            grid->addWidget(chk, f.row, capColumn, 1, 2);
            continue;
        }

        auto* box = new QLineEdit(frame);
        box->setObjectName(controlName(f));
        box->setFont(fieldFont());
        growingHeight(box);
        // The box accepts no more characters than the record keeps for that field.
        box->setMaxLength(reportCapacity(f.name));
        if (f.centred) box->setAlignment(Qt::AlignCenter);
        // A fixed width fits that many zeros plus 14 pixels of frame. With chars at 5, the box is
        // as wide as "00000" plus 14.
        if (f.chars) box->setFixedWidth(fm.horizontalAdvance(QString(f.chars, u'0')) + 14);
        QLabel* title = caption(frame, QStringLiteral("tit") + name, text);
        title->setBuddy(box);

        // The first field of a cell places the caption and the cell layout. A wide field spans
        // three grid columns, through the next caption and box columns.
        if (!cell) {
            cell = new QHBoxLayout;
            cell->setSpacing(6);
            grid->addWidget(title, f.row, capColumn);
            grid->addLayout(cell, f.row, capColumn + 1, 1, f.wide ? 3 : 1);
        } else {
            // A second field in the same cell: its caption stands inline.
            cell->addSpacing(6);
            cell->addWidget(title);
        }
        // Fixed-width boxes take no stretch; the others fill the cell.
        cell->addWidget(box, f.chars ? 0 : 1);
        // A field with a button gets it to the right of its box, as square as a box is tall.
        if (const ReportFieldButton* b = buttonBeside(f.name)) {
            auto* button = new PictureButton(tableText(b->art), frame);
            button->setObjectName(tableText(b->name));
            button->setPictureSize(QSize(kBoxHeight, kBoxHeight));
            button->setFixedSize(kBoxHeight, kBoxHeight);
            cell->addWidget(button);
        }
    }
    // Cells of narrow fields keep them on the left.
    for (const auto& [at, cell] : cells) {
        // Null entries are the checkbox's positions, which have no cell layout.
        if (!cell) continue;
        bool stretches = false;
        // A cell with any stretching item already fills its width; the others get a trailing
        // stretch.
        for (int i = 0; i < cell->count(); ++i)
            if (cell->stretch(i) > 0) stretches = true;
        if (!stretches) cell->addStretch(1);
    }
    return frame;
}

QWidget* TfrmRapporti::buildResultsPanel(QWidget* parent) {
    auto* pan = new QWidget(parent);
    pan->setObjectName(QStringLiteral("panRisultati"));
    auto* v = new QVBoxLayout(pan);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(5);

    // One bordered white frame holds both result pages.
    auto* frame = new Panel(Qt::white, pan, 8);
    frame->setObjectName(QStringLiteral("shpRisultati"));
    frame->setBorder(kGroupBorder);
    auto* pages = new QGridLayout(frame);
    pages->setContentsMargins(8, 6, 8, 6);
    pages->addWidget(buildPage(frame, 1), 0, 0);
    // Page 2 shares cell (0, 0) with page 1, so the two overlap like the two panels do.
    pages->addWidget(buildPage(frame, 2), 0, 0);
    // Stretch 1 gives the pages the panel's spare height.
    v->addWidget(frame, 1);

    auto* remarks = new QHBoxLayout;
    remarks->setSpacing(8);
    auto* box = new QLineEdit(pan);
    box->setObjectName(QStringLiteral("txtOsservazioni"));
    box->setFont(fieldFont());
    // Fixed just above the box height; the remarks row does not grow.
    box->setFixedHeight(kBoxHeight + 2);
    QLabel* title = caption(pan, QStringLiteral("titOsservazioni"), QStringLiteral("Osservazioni:"));
    title->setBuddy(box);
    remarks->addWidget(title);
    remarks->addWidget(box, 1);
    // At the right of the remarks row, with red caption text.
    auto* flagged = new QLabel(pan);
    flagged->setObjectName(QStringLiteral("lblFuoriLimite"));
    flagged->setFont(captionFont());
    setTextColour(flagged, QColor(0xD0, 0x18, 0x18));
    remarks->addWidget(flagged);
    v->addLayout(remarks);

    // Results from an instrument's file, at the left of the panel's buttons; as much room on the right
    // keeps those centred.
    QHBoxLayout* switches = panelSwitch(pan, QStringLiteral("_B"));
    // The same 240 pixels go at the left for the import controls and at the right as spacing.
    constexpr int kImportRoom = 240;
    auto* importRoom = new QWidget(pan);
    importRoom->setFixedWidth(kImportRoom);
    auto* importRow = new QHBoxLayout(importRoom);
    importRow->setContentsMargins(0, 0, 0, 0);
    importRow->setSpacing(6);
    cmdImportaRisultati = new PictureButton(QStringLiteral("cmd_importarisultati"), importRoom);
    cmdImportaRisultati->setObjectName(QStringLiteral("cmdImportaRisultati"));
    cmdImportaRisultati->setPictureSize(QSize(30, 30));
    cmdImportaRisultati->setFixedSize(30, 30);
    importRow->addWidget(cmdImportaRisultati);
    importRow->addWidget(caption(importRoom, QStringLiteral("titImportaRisultati"),
                                 QStringLiteral("Importa risultati da file")));
    importRow->addStretch();
    // Index 0 puts it before the left stretch; the spacing appended next balances it.
    switches->insertWidget(0, importRoom);
    switches->addSpacing(kImportRoom);
    v->addLayout(switches);
    return pan;
}

QWidget* TfrmRapporti::buildPage(QWidget* parent, int page) {
    // Suffix of the heading and Indietro names on this page.
    const QString suffix = page == 1 ? QStringLiteral("_A") : QStringLiteral("_B");
    auto* pan = new QWidget(parent);
    pan->setObjectName(QStringLiteral("panPagina") + twoDigits(page));
    auto* v = new QVBoxLayout(pan);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(2);
    v->addLayout(grid);
    // Column 0 holds the line numbers, so headings and boxes start at grid column 1. Each column's
    // stretch comes from its table entry.
    for (size_t c = 0; c < kReportLineColumns.size(); ++c) {
        const ReportLineColumn& col = kReportLineColumns[c];
        auto* heading = new QLabel(tableText(col.heading), pan);
        heading->setObjectName(QStringLiteral("tit") + tableText(col.title) + suffix);
        heading->setAlignment(Qt::AlignCenter);
        heading->setFont(makeFont(QStringLiteral("Verdana"), 9, true));
        heading->setFixedHeight(20);
        heading->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 3px; }")
                                   .arg(kColumnTitle.name()));
        grid->addWidget(heading, 0, static_cast<int>(c) + 1);
        grid->setColumnStretch(static_cast<int>(c) + 1, col.stretch);
    }
    const QFont font = fieldFont();
    for (int i = 1; i <= kReportLinesPerPage; ++i) {
        // Page 2 continues from page 1: its first line is kReportLinesPerPage plus 1.
        const int line = (page - 1) * kReportLinesPerPage + i;
        // Lines are positional: the user sees which one is which.
        auto* number = new QLabel(QString::number(line), pan);
        number->setObjectName(QStringLiteral("titRiga") + twoDigits(line));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setFont(makeFont(QStringLiteral("Verdana"), 8, true));
        setTextColour(number, QColor(0x70, 0x80, 0x90));
        number->setFixedWidth(22);
        grid->addWidget(number, i, 0);
        for (size_t c = 0; c < kReportLineColumns.size(); ++c) {
            const ReportLineColumn& col = kReportLineColumns[c];
            auto* box = new QLineEdit(pan);
            box->setObjectName(lineBoxName(static_cast<int>(c), line));
            box->setFont(font);
            growingHeight(box);
            box->setMinimumWidth(40);
            // Capacity can depend on the line as well as the column.
            box->setMaxLength(reportCapacity(col.field, line));
            if (col.centred) box->setAlignment(Qt::AlignCenter);
            // Indexed from 0 by line and then column. wireFields walks this table for the results
            // tab order.
            m_lines[static_cast<size_t>(line - 1)][c] = box;
            grid->addWidget(box, i, static_cast<int>(c) + 1);
        }
    }
    auto* nav = new QHBoxLayout;
    nav->addStretch();
    QPushButton* back =
        panelButton(pan, QStringLiteral("btnIndietro") + suffix, QStringLiteral("<<  Indietro"));
    QPushButton* forward =
        panelButton(pan, page == 1 ? QStringLiteral("btnAvanti") : QStringLiteral("btnAvanti_B"),
                    QStringLiteral("Avanti  >>"));
    // Narrows both page buttons from panelButton's 200 to 130.
    for (QPushButton* b : {back, forward})
        b->setFixedWidth(130);
    auto* pageLabel =
        new QLabel(page == 1 ? QStringLiteral("pag. 1 / 2") : QStringLiteral("pag. 2 / 2"), pan);
    // The two page labels follow different naming patterns, and bindMembers looks them up under
    // exactly these names.
    pageLabel->setObjectName(page == 1 ? QStringLiteral("lblPag_A") : QStringLiteral("titPag_B"));
    pageLabel->setAlignment(Qt::AlignCenter);
    pageLabel->setFont(makeFont(QStringLiteral("Verdana"), 10, true));
    setTextColour(pageLabel, kPageLabel);
    pageLabel->setFixedWidth(110);
    nav->addWidget(back);
    nav->addWidget(pageLabel);
    nav->addWidget(forward);
    nav->addStretch();
    v->addLayout(nav);
    return pan;
}

void TfrmRapporti::bindMembers() {
    // Looks up each member by object name among the window's descendants. Q_ASSERT checks it only
    // in debug builds, so a release build leaves a missing one null.
    auto find = [this]<typename T>(T*& member, const QString& name) {
        member = findChild<T*>(name);
        Q_ASSERT(member);
    };
// The member's own name is the object name looked up, so renaming either side breaks the binding.
#define CAMPIONIX_BIND(member) find(member, QStringLiteral(#member))
    CAMPIONIX_BIND(panDatiGen);
    CAMPIONIX_BIND(btnLogo);
    CAMPIONIX_BIND(txtLaboratorio);
    CAMPIONIX_BIND(txtIndirizzoLab);
    CAMPIONIX_BIND(txtCittaLab);
    CAMPIONIX_BIND(txtPartitaIvaLab);
    CAMPIONIX_BIND(btnPartitaIvaLab);
    CAMPIONIX_BIND(txtCodFiscLab);
    CAMPIONIX_BIND(btnCodFiscLab);
    CAMPIONIX_BIND(txtEmailLab);
    CAMPIONIX_BIND(txtTelLab);
    CAMPIONIX_BIND(txtLiberoLab);
    CAMPIONIX_BIND(txtCliente);
    CAMPIONIX_BIND(impCliente);
    CAMPIONIX_BIND(txtIndirizzoRes);
    CAMPIONIX_BIND(txtCapRes);
    CAMPIONIX_BIND(txtProvRes);
    CAMPIONIX_BIND(txtComuneRes);
    CAMPIONIX_BIND(txtPartitaIva);
    CAMPIONIX_BIND(btnPartitaIva);
    CAMPIONIX_BIND(txtCodFisc);
    CAMPIONIX_BIND(btnCodFisc);
    CAMPIONIX_BIND(txtNumRap);
    CAMPIONIX_BIND(txtData);
    CAMPIONIX_BIND(txtAnalisi);
    CAMPIONIX_BIND(txtCampione);
    CAMPIONIX_BIND(txtLuogoPrel);
    CAMPIONIX_BIND(txtDataPrel);
    CAMPIONIX_BIND(txtCura);
    CAMPIONIX_BIND(txtContenitore);
    CAMPIONIX_BIND(txtDataRic);
    CAMPIONIX_BIND(txtOraRic);
    CAMPIONIX_BIND(btnOraRic);
    CAMPIONIX_BIND(txtDataInizio);
    CAMPIONIX_BIND(txtDataFine);
    CAMPIONIX_BIND(txtResponsabile);
    CAMPIONIX_BIND(chkConsegnato);
    CAMPIONIX_BIND(btnDatiGen_A);
    CAMPIONIX_BIND(btnRisultati_A);
    CAMPIONIX_BIND(panRisultati);
    CAMPIONIX_BIND(panPagina01);
    CAMPIONIX_BIND(panPagina02);
    CAMPIONIX_BIND(lblPag_A);
    CAMPIONIX_BIND(titPag_B);
    CAMPIONIX_BIND(btnIndietro_A);
    CAMPIONIX_BIND(btnAvanti);
    CAMPIONIX_BIND(btnIndietro_B);
    CAMPIONIX_BIND(btnAvanti_B);
    CAMPIONIX_BIND(txtOsservazioni);
    CAMPIONIX_BIND(btnDatiGen_B);
    CAMPIONIX_BIND(btnRisultati_B);
    CAMPIONIX_BIND(lblFuoriLimite);
    CAMPIONIX_BIND(shpFuoriLimite);
    CAMPIONIX_BIND(lblFile);
    CAMPIONIX_BIND(lblFile01);
    CAMPIONIX_BIND(lblFile02);
    CAMPIONIX_BIND(lblFile03);
    CAMPIONIX_BIND(lblDesc01);
    CAMPIONIX_BIND(lblDesc02);
    CAMPIONIX_BIND(lblDesc03);
    CAMPIONIX_BIND(lblInizio);
    CAMPIONIX_BIND(lblSolare);
#undef CAMPIONIX_BIND
    // The buttons that only mark where the user is never react.
    for (QPushButton* b : {btnDatiGen_A, btnRisultati_B, btnIndietro_A, btnAvanti_B})
        b->setEnabled(false);
}

// Tab order, the Enter chain, focus colouring and the typing aids, from the field table.
void TfrmRapporti::wireFields() {
    // Follows kReportFields order, so the table order is the tab order of the general data.
    QList<QWidget*> tabOrder;
    for (const ReportField& f : kReportFields) {
        // Controls that are not line edits, which is the checkbox, get only an accessible name.
        QWidget* control = findChild<QWidget*>(controlName(f));
        tabOrder << control;
        auto* edit = qobject_cast<QLineEdit*>(control);
        if (!edit) {
            control->setAccessibleName(tableText(f.caption));
            continue;
        }
        edit->setAccessibleName(Aids::spokenCaption(tableText(f.caption)));
        // Boxes marked whiteRest rest on white; the others rest on kAliceBlue.
        Aids::focusBackground(edit, f.whiteRest ? QColor(Qt::white) : kAliceBlue, kYellow, kSkyBlue);
        // The Enter target is the text box named after the field's enterNext entry.
        if (!f.enterNext.empty())
            Aids::enterMovesTo(edit, findChild<QWidget*>(QStringLiteral("txt") + tableText(f.enterNext)));
        switch (f.aid) {
        case ReportAid::Digits:
            Aids::digitsOnly(edit);
            break;
        case ReportAid::TrimUpper:
            Aids::trimWhileTyping(edit, true);
            break;
        case ReportAid::Email:
            Aids::trimWhileTyping(edit, false);
            Aids::trimOnLeave(edit);
            break;
        // Date boxes cannot be typed into; DateKeys passes their keys to the window.
        case ReportAid::Date:
            edit->setReadOnly(true);
            new DateKeys(edit, this);
            break;
        case ReportAid::None:
            break;
        }
        // After the other aids: what the box shows is what the archive keeps.
        if (f.aid != ReportAid::Date) Aids::storableOnly(edit, panInfo);
    }
    // Walks every line of both pages.
    for (int line = 1; line <= kReportLines; ++line)
        for (size_t c = 0; c < kReportLineColumns.size(); ++c) {
            QLineEdit* e = lineBox(line, static_cast<int>(c));
            // The name tells a screen reader the column and the line, for example "riga 12".
            e->setAccessibleName(tableText(kReportLineColumns[c].spoken) + QStringLiteral(", riga ") +
                                 QString::number(line));
            // Results and limits keep "≤" and "≥" as "<=" and ">=".
            const bool compared =
                kReportLineColumns[c].field == "Risultato" || kReportLineColumns[c].field == "Limite";
            // Result and limit boxes use the comparison mode, while the other columns keep plain
            // storable text.
            Aids::storableOnly(e, panInfo, compared ? Aids::Storable::Comparisons : Aids::Storable::Plain);
            new ColumnKeys(e, this);
        }
    txtOsservazioni->setAccessibleName(QStringLiteral("Osservazioni"));
    Aids::storableOnly(txtOsservazioni, panInfo);
    // The results button closes the general-data chain.
    tabOrder << btnRisultati_A;
    // Chains each control to the next, pair by pair; i + 1 stops at the last one.
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // The results: along a row, then the next row; the hidden page is skipped by the focus chain.
    QWidget* previous = btnRisultati_A;
    // Continues from the results button row by row across both pages, then through the page
    // buttons, the remarks and the general-data button.
    for (const auto& line : m_lines)
        for (QLineEdit* e : line) {
            setTabOrder(previous, e);
            previous = e;
        }
    for (QWidget* w : {static_cast<QWidget*>(btnAvanti), static_cast<QWidget*>(btnIndietro_B),
                       static_cast<QWidget*>(txtOsservazioni), static_cast<QWidget*>(btnDatiGen_B)}) {
        setTabOrder(previous, w);
        previous = w;
    }
}

void TfrmRapporti::wireCommands() {
    using Handler = void (TfrmRapporti::*)();
    // Every click runs its handler through guarded with this window. The member pointer is
    // captured by value.
    auto connectGuarded = [this](QAbstractButton* button, Handler handler) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    // Only table commands with a handler are connected.
    for (const ReportCommand& c : kCommands)
        if (c.click) connectGuarded(this->*c.button, c.click);
    // The buttons that are not in the toolbar table, each with its handler.
    const std::pair<QAbstractButton*, Handler> actions[] = {
        {btnLogo, &TfrmRapporti::btnLogoClick},
        {btnOraRic, &TfrmRapporti::btnOraRicClick},
        {btnPartitaIvaLab, &TfrmRapporti::btnPartitaIvaLabClick},
        {btnCodFiscLab, &TfrmRapporti::btnCodFiscLabClick},
        {btnPartitaIva, &TfrmRapporti::btnPartitaIvaClick},
        {btnCodFisc, &TfrmRapporti::btnCodFiscClick},
        {btnRisultati_A, &TfrmRapporti::btnRisultati_AClick},
        {btnDatiGen_B, &TfrmRapporti::btnDatiGen_BClick},
        {btnAvanti, &TfrmRapporti::btnAvantiClick},
        {btnIndietro_B, &TfrmRapporti::btnIndietro_BClick},
        {impCliente, &TfrmRapporti::impClienteClick},
    };
    for (const auto& [button, handler] : actions)
        connectGuarded(button, handler);

    // Hover and focus sentences go to panInfo. It is installed only after every sentence and kept
    // widget is registered.
    m_status = new StatusHover(this, panInfo);
    for (const ReportCommand& c : kCommands) {
        m_status->add(this->*c.button, QString::fromUtf16(c.sentence));
        // An empty label leaves CommandKeys to use the sentence.
        CommandKeys::setUp(this->*c.button, c.label ? QString::fromUtf16(c.label) : QString(),
                           QString::fromUtf16(c.sentence));
    }
    const QString importSentence = QStringLiteral("Importa i risultati da un file dello strumento (CSV).");
    connectGuarded(cmdImportaRisultati, &TfrmRapporti::cmdImportaRisultatiClick);
    m_status->add(cmdImportaRisultati, importSentence);
    CommandKeys::setUp(cmdImportaRisultati, QStringLiteral("Importa risultati da file"), importSentence);
    // The field buttons are found by the names buildGroup gave them.
    for (const ReportFieldButton& b : kReportFieldButtons) {
        auto* button = findChild<QAbstractButton*>(tableText(b.name));
        m_status->add(button, tableText(b.sentence));
        CommandKeys::setUp(button, {}, tableText(b.sentence));
    }
    CommandKeys::setUp(btnLogo, QStringLiteral("Logo"),
                       QStringLiteral("Carica il logo da inserire nelle stampe dei rapporti di prova."));
    // Every push button is named from its text without the arrows: "<<  Dati generali" becomes
    // "Dati generali". The two setUp calls below read these names, so this loop comes first.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAccessibleName(b->text().remove(u'<').remove(u'>').trimmed());
    // The two panels from the keyboard.
    CommandKeys::setUp(btnRisultati_A, btnRisultati_A->accessibleName(),
                       QStringLiteral("Visualizza la sezione dei risultati analitici."));
    CommandKeys::setUp(btnDatiGen_B, btnDatiGen_B->accessibleName(),
                       QStringLiteral("Visualizza la sezione dei dati generali."));
    // Date fields show the shared date sentence on hover.
    for (const ReportField& f : kReportFields)
        if (f.aid == ReportAid::Date) m_status->add(field(tableText(f.name)), tableText(kDateSentence));
    m_status->add(btnLogo, QStringLiteral("Carica il logo da inserire nelle stampe dei rapporti di prova."));
    m_status->add(chkConsegnato,
                  QStringLiteral("Spunta questa casella per indicare che il rapporto di prova è "
                                 "stato consegnato al committente."));
    m_status->add(btnRisultati_A, QStringLiteral("Visualizza la sezione dei risultati analitici."));
    m_status->add(btnDatiGen_B, QStringLiteral("Visualizza la sezione dei dati generali."));
    m_status->add(btnAvanti, QStringLiteral("Visualizza la pagina successiva."));
    m_status->add(btnIndietro_B, QStringLiteral("Visualizza la pagina precedente."));
    // Text boxes, labels and the buttons that never react leave the line as it is.
    for (QWidget* w : findChildren<QWidget*>())
        if (m_status->sentenceOf(w).isEmpty() &&
            (qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
            m_status->keep(w);
    // Installed last, once all sentences and kept widgets are set.
    m_status->install();
}

} // namespace campionix
