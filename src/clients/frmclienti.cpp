/*
 * The client card window. It builds its sections, fields and command buttons from the kClient
 * tables, binds member pointers to the built widgets by object name, sets up typing aids and tab
 * and Enter order, and connects each button to its handler. The constructor's order matters:
 * build() creates every named widget that bindMembers(), wireFields() and wireCommands() then look
 * up, and panInfo must exist before fields and status are wired. Cards move between screen and
 * archive through CardArchive, which shows the position in lblPosizione, and the list windows
 * return a pick through showCard(). Printing refills the shared repScheda from the fields on
 * screen.
 */
#include "clients/frmclienti.h"
#include "core/programfolder.h"
#include "output/frmallegacartella.h"
#include "output/frmstorico.h"

#include "checks/checkwindows.h"
#include "clients/clientfields.h"
#include "clients/clientlists.h"
#include "clients/clientprint.h"
#include "clients/frmexpclienti.h"
#include "output/printing.h"
#include "storage/codepage.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/cardarchive.h"
#include "ui/commandkeys.h"
#include "ui/mail.h"
#include "ui/messages.h"
#include "ui/recordmapping.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <map>
#include <span>

namespace campionix {

namespace {

const QColor kGradientTop(0x61, 0x95, 0xC0);
const QColor kSectionFill(0xE3, 0xEE, 0xF9);
const QColor kSectionBorder(0x86, 0xAB, 0xD0);
const QColor kCaption(0x1E, 0x3A, 0x5C);

QFont fieldFont() {
    return makeFont(QStringLiteral("Verdana"), 12, true);
}
QFont captionFont() {
    return makeFont(QStringLiteral("Tahoma"), 9, true);
}

// Linear search of the button table by the field name each button sits beside. The first match
// wins; a field with no button gives null.
const ClientFieldButton* buttonBeside(std::string_view field) {
    for (const ClientFieldButton& b : kClientFieldButtons)
        if (b.beside == field) return &b;
    return nullptr;
}

} // namespace

// repScheda is built once from the template here and refilled before each preview, print or PDF.
TfrmClienti::TfrmClienti(QWidget* parent) : QWidget(parent), repScheda(clientSheetTemplate()) {
    setObjectName(QStringLiteral("frmClienti"));
    setWindowTitle(QStringLiteral(" Campionix - Anagrafica clienti"));
    setWindowIcon(Art::icon(QStringLiteral("app_icon")));
    setWindowState(Qt::WindowMaximized);

    build();
    bindMembers();
    wireFields();
    wireCommands();

    // The archive is created after build() because it needs lblPosizione. Both its general and its
    // duplicate failures are reported as errors.
    m_archive = std::make_unique<CardArchive>(this, TSchedaCliente::layoutDef(), kClientiFile, lblPosizione);
    m_archive->failureKind = MsgKind::Error;
    m_archive->duplicateFailureKind = MsgKind::Error;

    // Installed last, after wireCommands() has registered every control with its sentence.
    m_status->install();
}

TfrmClienti::~TfrmClienti() = default;

// ---- Building the window from the tables ----

void TfrmClienti::build() {
    auto* background = new GradientBackground(kGradientTop, this);
    background->setObjectName(QStringLiteral("bkgClienti"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    auto* panel = new Panel(Qt::white, background, 12);
    panel->setObjectName(QStringLiteral("panClienti"));
    m_panel = panel;
    auto* centre = new QGridLayout(background);
    centre->setContentsMargins(10, 8, 10, 8);
    centre->addWidget(panel, 0, 0, Qt::AlignCenter);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    // Sections on the left: personal data across the top, then two pairs side by side.
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* sections = new QVBoxLayout;
    sections->setSpacing(7);
    sections->addWidget(buildSection(1, panel));
    // Sections 2 and 3 share one row and 4 and 5 the next, each taking half the width through
    // equal stretch.
    for (int first : {2, 4}) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(7);
        pair->addWidget(buildSection(first, panel), 1);
        pair->addWidget(buildSection(first + 1, panel), 1);
        sections->addLayout(pair);
    }
    top->addLayout(sections, 1);

    // The command column on the right: its buttons share the height of the sections.
    auto* commands = new QVBoxLayout;
    commands->setSpacing(2);
    int columnWidth = 0;
    // Each button ignores its vertical size hint and has stretch 1, so the buttons split the
    // column height evenly, at least 44 pixels each. columnWidth collects the widest width hint.
    for (const ClientCommand& c : kClientCommands) {
        auto* b = new PictureButton(tableText(c.art), panel, tableText(c.label));
        b->setObjectName(tableText(c.name));
        b->setFont(makeFont(QStringLiteral("Tahoma"), 8, true));
        b->setPictureSize(QSize(30, 30));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        b->setMinimumHeight(44);
        columnWidth = std::max(columnWidth, b->sizeHint().width());
        commands->addWidget(b, 1);
    }
    // Second pass: every button gets the widest hint plus 6, so the column has one width. Only
    // buttons were added to this layout, so every item has a widget.
    for (int i = 0; i < commands->count(); ++i)
        commands->itemAt(i)->widget()->setFixedWidth(columnWidth + 6);
    top->addLayout(commands);
    layout->addLayout(top);

    // Status line at the bottom left, navigation at the bottom right.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    panInfo = makeStatusLine(panel, cardReadySentence(), 34);
    bottom->addWidget(panInfo, 1);
    bottom->addSpacing(14);
    for (const ClientCommand& c : kClientNavigation) {
        auto* b = new PictureButton(tableText(c.art), panel);
        b->setObjectName(tableText(c.name));
        b->setPictureSize(QSize(36, 36));
        b->setFixedSize(36, 36);
        bottom->addWidget(b);
        // The position label goes right after cmdIndietro in table order, and the archive writes
        // the current record number into it.
        if (c.name == "cmdIndietro") {
            lblPosizione = new QLabel(panel);
            lblPosizione->setObjectName(QStringLiteral("lblPosizione"));
            lblPosizione->setFont(fieldFont());
            lblPosizione->setAlignment(Qt::AlignCenter);
            lblPosizione->setFixedSize(76, 32);
            lblPosizione->setStyleSheet(
                QStringLiteral("QLabel { background: white; color: #1E3A5C; border: 1px solid #86ABD0; "
                               "border-radius: 4px; }"));
            bottom->addWidget(lblPosizione);
        }
    }
    layout->addLayout(bottom);

    // The attachments of the card: never shown.
    for (const FieldDef& f : kClienteFields) {
        // Only fields with a nonzero number get a hidden label, named "lbl" plus the field name.
        if (f.number == 0) continue;
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("lbl") + f.name());
        l->hide();
    }
}

QWidget* TfrmClienti::buildSection(int section, QWidget* parent) {
    // section is 1-based: section 1 reads kClientSections[0].
    const ClientSection& s = kClientSections[static_cast<size_t>(section - 1)];
    auto* frame = new Panel(kSectionFill, parent, 8);
    frame->setBorder(kSectionBorder);
    frame->setObjectName(QStringLiteral("shp") + tableText(s.name));
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(8, 8, 12, 8);
    h->setSpacing(10);
    auto* picture = new Picture(tableText(s.art), QSize(56, 56), frame);
    picture->setObjectName(QStringLiteral("img") + tableText(s.name));
    h->addWidget(picture, 0, Qt::AlignTop);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(5);
    h->addLayout(rows, 1);

    // Fields are grouped by row number. A row layout is created on first use, so rows appear in
    // the order their first field appears in kClientFields, not sorted by row number.
    std::map<int, QHBoxLayout*> rowOf;
    for (const ClientField& f : kClientFields) {
        if (f.section != section) continue;
        QHBoxLayout*& row = rowOf[f.row];
        if (!row) {
            row = new QHBoxLayout;
            row->setSpacing(14);
            rows->addLayout(row);
        }
        const QString name = tableText(f.name);
        const QString caption = tableText(f.caption);

        // A check box has no caption above it and no width rule; it takes its share of the row and
        // skips the rest of the loop.
        if (f.control == ClientControl::Check) {
            auto* chk = new QCheckBox(caption, frame);
            chk->setObjectName(controlName(f));
            chk->setFont(makeFont(QStringLiteral("Verdana"), 10, true));
            chk->setAccessibleName(caption);
            chk->setAccessibleDescription(tableText(f.sentence));
            row->addWidget(chk, f.share);
            continue;
        }

        auto* cell = new QVBoxLayout;
        cell->setSpacing(5);
        auto* title = new QLabel(caption, frame);
        title->setObjectName(QStringLiteral("tit") + name);
        title->setFont(captionFont());
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, kCaption);
        title->setPalette(pal);
        cell->addWidget(title);

        QWidget* box = nullptr;
        QLineEdit* edit = nullptr;
        // Province boxes are combo boxes filled with the province codes. edit is the combo's own
        // line edit, so the length limit below applies to the typed text.
        if (f.control == ClientControl::Province) {
            auto* combo = new QComboBox(frame);
            for (std::string_view code : kProvinceCodes)
                combo->addItem(tableText(code));
            Aids::provinceBox(combo);
            combo->setMaxVisibleItems(16);
            edit = combo->lineEdit();
            box = combo;
        } else {
            edit = new QLineEdit(frame);
            box = edit;
        }
        box->setObjectName(controlName(f));
        box->setFont(fieldFont());
        edit->setMaxLength(f.maxLength);
        box->setFixedHeight(30);

        title->setBuddy(box);
        // The spoken name comes from the table when given; otherwise it is derived from the
        // caption.
        box->setAccessibleName(f.spoken.empty() ? Aids::spokenCaption(caption) : tableText(f.spoken));
        // A screen reader reaches the text box inside an editable list box on its own: same name.
        if (edit != box) edit->setAccessibleName(box->accessibleName());

        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(box, 1);
        if (const ClientFieldButton* b = buttonBeside(f.name)) {
            auto* button = new PictureButton(tableText(b->art), frame);
            button->setObjectName(tableText(b->name));
            button->setPictureSize(QSize(26, 26));
            button->setFixedSize(26, 26);
            line->addWidget(button);
        }
        cell->addLayout(line);

        if (f.share == 0) {
            // Narrow fields: as wide as their characters (and the list arrow), at least their caption.
            const QFontMetrics fm(fieldFont());
            // Example: a field with maxLength 2 is two 'W' advances plus 16 pixels wide, plus 26
            // for a province list arrow, and never narrower than its caption.
            int width = fm.horizontalAdvance(u'W') * f.maxLength + 16;
            if (f.control == ClientControl::Province) width += 26;
            box->setFixedWidth(std::max(width, title->sizeHint().width()));
        }
        row->addLayout(cell, f.share);
        Aids::focusRectangle(box, QStringLiteral("eff") + name);
    }
    rows->addStretch(1);
    return frame;
}

void TfrmClienti::bindMembers() {
    // Generic lambda: the member's type sets the findChild type. A name that belongs to a widget
    // of another class therefore gives null and trips the assertion in debug builds.
    auto find = [this]<typename T>(T*& member, const char* name) {
        member = findChild<T*>(QLatin1StringView(name));
        Q_ASSERT(member);
    };
    find(txtCliente, "txtCliente");
    find(txtDataNasc, "txtDataNasc");
    find(txtComuneNasc, "txtComuneNasc");
    find(txtProvNasc, "txtProvNasc");
    find(txtSesso, "txtSesso");
    find(txtRecapito, "txtRecapito");
    find(txtIndirizzoRes, "txtIndirizzoRes");
    find(txtProvRes, "txtProvRes");
    find(txtComuneRes, "txtComuneRes");
    find(txtCapRes, "txtCapRes");
    find(txtEstremi, "txtEstremi");
    find(txtTelCasa, "txtTelCasa");
    find(txtTelUff, "txtTelUff");
    find(txtTelCel, "txtTelCel");
    find(txtFax, "txtFax");
    find(txtEmail, "txtEmail");
    find(txtCodFisc, "txtCodFisc");
    find(txtCarta, "txtCarta");
    find(txtScadeCarta, "txtScadeCarta");
    find(txtPartitaIva, "txtPartitaIva");
    find(txtIban, "txtIban");
    find(txtDocumento, "txtDocumento");
    find(txtOccupazione, "txtOccupazione");
    find(txtCivile, "txtCivile");
    find(txtTitoli, "txtTitoli");
    find(txtProdotti, "txtProdotti");
    find(txtZona, "txtZona");
    find(txtQuestioni, "txtQuestioni");
    find(chkRicontatta, "chkRicontatta");
    find(txtNote, "txtNote");
    find(btnEmail, "btnEmail");
    find(btnCodFisc, "btnCodFisc");
    find(btnCarta, "btnCarta");
    find(btnPartitaIva, "btnPartitaIva");
    find(btnIban, "btnIban");
    find(cmdNuovo, "cmdNuovo");
    find(cmdDuplica, "cmdDuplica");
    find(cmdFile, "cmdFile");
    find(cmdSalva, "cmdSalva");
    find(cmdTrova, "cmdTrova");
    find(cmdStorico, "cmdStorico");
    find(cmdAnteprima, "cmdAnteprima");
    find(cmdStampa, "cmdStampa");
    find(cmdPDF, "cmdPDF");
    find(cmdRicontatta, "cmdRicontatta");
    find(cmdEsporta, "cmdEsporta");
    find(cmdGuida, "cmdGuida");
    find(cmdEsci, "cmdEsci");
    find(cmdPrimo, "cmdPrimo");
    find(cmdIndietro, "cmdIndietro");
    find(cmdAvanti, "cmdAvanti");
    find(cmdUltimo, "cmdUltimo");
    find(lblFile01, "lblFile01");
    find(lblFile02, "lblFile02");
    find(lblFile03, "lblFile03");
    find(lblDesc01, "lblDesc01");
    find(lblDesc02, "lblDesc02");
    find(lblDesc03, "lblDesc03");
}

// Tab order, the Enter chain (which skips the check box) and the typing aids.
void TfrmClienti::wireFields() {
    QList<QWidget*> tabOrder;
    QList<QWidget*> enterChain;
    // One pass in table order puts every control into the tab order and every control except check
    // boxes into the Enter chain.
    for (const ClientField& f : kClientFields) {
        auto* control = findChild<QWidget*>(controlName(f));
        tabOrder << control;
        if (f.control != ClientControl::Check) enterChain << control;
        // edit is null for controls that are not line edits, such as a province combo box or a
        // check box.
        auto* edit = qobject_cast<QLineEdit*>(control);
        switch (f.aid) {
        case ClientAid::UpperOnRelease:
            Aids::upperOnKeyRelease(edit);
            break;
        case ClientAid::TrimUpper:
            Aids::trimWhileTyping(edit, true);
            break;
        case ClientAid::Email:
            Aids::trimWhileTyping(edit, false);
            Aids::trimOnLeave(edit);
            break;
        case ClientAid::Digits:
            Aids::digitsOnly(edit);
            break;
        case ClientAid::Province: // built with the box
        case ClientAid::None:
            break;
        }
        // Every box goes into the archive: it shows what the archive will keep.
        if (f.control != ClientControl::Check) Aids::storableOnly(control, panInfo);
    }
    // Tab order runs from the first field to the last without wrapping.
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    // The Enter chain wraps, so Enter on the last box moves to the first.
    for (qsizetype i = 0; i < enterChain.size(); ++i)
        Aids::enterMovesTo(enterChain[i], enterChain[(i + 1) % enterChain.size()]);
}

void TfrmClienti::wireCommands() {
    m_status = new StatusHover(this, panInfo);
    // Status sentences are registered for commands, navigation buttons, the buttons beside fields,
    // and every field whose sentence is not empty.
    for (const auto& list :
         {std::span<const ClientCommand>(kClientCommands), std::span<const ClientCommand>(kClientNavigation)})
        for (const ClientCommand& c : list)
            m_status->add(findChild<QWidget*>(tableText(c.name)), tableText(c.sentence));
    for (const ClientFieldButton& b : kClientFieldButtons)
        m_status->add(findChild<QWidget*>(tableText(b.name)), tableText(b.sentence));
    // Names, tooltips and keys of the commands and the buttons beside fields.
    for (const auto& list :
         {std::span<const ClientCommand>(kClientCommands), std::span<const ClientCommand>(kClientNavigation)})
        for (const ClientCommand& c : list)
            CommandKeys::setUp(findChild<PictureButton*>(tableText(c.name)), tableText(c.label),
                               tableText(c.sentence));
    for (const ClientFieldButton& b : kClientFieldButtons)
        CommandKeys::setUp(findChild<PictureButton*>(tableText(b.name)), {}, tableText(b.sentence));
    for (const ClientField& f : kClientFields)
        if (!f.sentence.empty()) m_status->add(findChild<QWidget*>(controlName(f)), tableText(f.sentence));

    using Handler = void (TfrmClienti::*)();
    const std::pair<PictureButton*, Handler> actions[] = {
        {cmdNuovo, &TfrmClienti::cmdNuovoClick},
        {cmdDuplica, &TfrmClienti::cmdDuplicaClick},
        {cmdSalva, &TfrmClienti::cmdSalvaClick},
        {cmdTrova, &TfrmClienti::cmdTrovaClick},
        {cmdStorico, &TfrmClienti::cmdStoricoClick},
        {cmdRicontatta, &TfrmClienti::cmdRicontattaClick},
        {cmdEsporta, &TfrmClienti::cmdEsportaClick},
        {cmdEsci, &TfrmClienti::cmdEsciClick},
        {cmdFile, &TfrmClienti::cmdFileClick},
        {cmdGuida, &TfrmClienti::cmdGuidaClick},
        {cmdPrimo, &TfrmClienti::cmdPrimoClick},
        {cmdIndietro, &TfrmClienti::cmdIndietroClick},
        {cmdAvanti, &TfrmClienti::cmdAvantiClick},
        {cmdUltimo, &TfrmClienti::cmdUltimoClick},
        {btnEmail, &TfrmClienti::btnEmailClick},
        {btnCodFisc, &TfrmClienti::btnCodFiscClick},
        {btnPartitaIva, &TfrmClienti::btnPartitaIvaClick},
        {btnCarta, &TfrmClienti::btnCartaClick},
        {btnIban, &TfrmClienti::btnIbanClick},
        {cmdAnteprima, &TfrmClienti::cmdAnteprimaClick},
        {cmdStampa, &TfrmClienti::cmdStampaClick},
        {cmdPDF, &TfrmClienti::cmdPDFClick},
    };
    // Each click runs its handler inside guarded(), with the member pointer captured by value for
    // each button.
    for (const auto& [button, handler] : actions)
        connect(button, &PictureButton::clicked, this,
                [this, h = handler] { guarded(this, [this, h] { (this->*h)(); }); });
}

// ---- The card on screen ----

void TfrmClienti::SvuotaScheda() {
    // Clears by control type: line edits are emptied, combo boxes lose their selection and text,
    // and check boxes are unticked.
    for (const ClientField& f : kClientFields) {
        QWidget* w = findChild<QWidget*>(controlName(f));
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setCurrentIndex(-1);
            c->clearEditText();
        } else if (auto* k = qobject_cast<QCheckBox*>(w))
            k->setChecked(false);
    }
    for (QLabel* l : {lblFile01, lblFile02, lblFile03, lblDesc01, lblDesc02, lblDesc03})
        l->clear();
    lblPosizione->clear();
    txtCliente->setFocus(Qt::OtherFocusReason);
}

// Called by the search and recontact lists. showRecord fills the fields, then the label shows the
// record's archive position.
void TfrmClienti::showCard(const Record& card, qint64 position) {
    showRecord(this, card);
    lblPosizione->setText(QString::number(position));
}

void TfrmClienti::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only a show requested by the program clears the card, and it runs inside guarded().
    if (!e->spontaneous()) guarded(this, [this] { FormShow(); });
}

// The panel takes the width of the screen, up to a width where the fields stop gaining from it.
void TfrmClienti::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The panel is the window width less 20, capped at 1500, never below the panel's minimum hint.
    // A 1200-pixel window gives 1180; a 1700-pixel window gives 1500.
    m_panel->setFixedWidth(std::max(m_panel->minimumSizeHint().width(), std::min(1500, width() - 20)));
}

void TfrmClienti::closeEvent(QCloseEvent* e) {
    // The close is always accepted, and control then returns to the menu.
    e->accept();
    app().backToMenu(this);
}

void TfrmClienti::FormShow() {
    SvuotaScheda();
    panInfo->setText(cardReadySentence());
}

// ---- Commands ----

void TfrmClienti::cmdNuovoClick() {
    SvuotaScheda();
}

void TfrmClienti::cmdDuplicaClick() {
    // The lambda clears the six attachment file and description labels, so the copy carries none
    // of them.
    m_archive->duplicate(
        [this] {
            for (QLabel* l : {lblFile01, lblFile02, lblFile03, lblDesc01, lblDesc02, lblDesc03})
                l->clear();
        },
        txtCliente);
}

void TfrmClienti::cmdSalvaClick() {
    // store() runs only when requireText accepts txtCliente.
    if (requireText(
            this, txtCliente,
            QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il nome del cliente.")))
        m_archive->store();
}

void TfrmClienti::cmdStoricoClick() {
    // History opens for the position in lblPosizione, which is empty after New or on first show.
    openCardHistory(this, *m_archive, lblPosizione->text(), {});
}

void TfrmClienti::cmdTrovaClick() {
    // Mode "clienti" makes a pick load the card back here through showCard.
    openClientSearch(this, QStringLiteral("clienti"));
}

void TfrmClienti::cmdRicontattaClick() {
    openRecontactList(this);
}

void TfrmClienti::cmdPrimoClick() {
    m_archive->first();
}
void TfrmClienti::cmdIndietroClick() {
    m_archive->previous();
}
void TfrmClienti::cmdAvantiClick() {
    m_archive->next();
}
void TfrmClienti::cmdUltimoClick() {
    m_archive->last();
}
void TfrmClienti::cmdEsportaClick() {
    QPointer<TfrmExpClienti> window = new TfrmExpClienti(this);
    runModal(window);
    delete window.data();
}
void TfrmClienti::cmdEsciClick() {
    close();
}

void TfrmClienti::cmdFileClick() {
    openAttachments(this, QStringLiteral("clienti"));
}
void TfrmClienti::cmdGuidaClick() {
    showHelp(this, QStringLiteral("Applicazione Anagrafica clienti."));
}

void TfrmClienti::btnEmailClick() {
    // Plain addresses only, as for the report's e-mail: nothing in the field can add a header, a
    // body or another part to the link. With none the mail program opens with no recipient.
    const QStringList addresses = plainAddresses(trimmed(txtEmail->text()));
    // The addresses are joined by commas after "mailto:" and the whole link is quoted. An empty
    // list gives a bare "mailto:" link.
    TMisc::Open(QStringLiteral("\"mailto:") + addresses.join(u',') + QStringLiteral("\""));
}

void TfrmClienti::btnCodFiscClick() {
    openFiscalCodeCheck(this, trimmed(txtCodFisc->text()));
}
void TfrmClienti::btnPartitaIvaClick() {
    openVatCheck(this, trimmed(txtPartitaIva->text()));
}
void TfrmClienti::btnCartaClick() {
    openCardCheck(this, trimmed(txtCarta->text()));
}
void TfrmClienti::btnIbanClick() {
    openIbanCheck(this, trimmed(txtIban->text()));
}

// ---- Printing ----

void TfrmClienti::cmdAnteprimaClick() {
    // Each print path first refills repScheda from the current fields and time, so it prints the
    // card exactly as shown.
    prepareClientSheet(*repScheda, *this, app().now());
    Printing::preview(this, *repScheda, true);
}

void TfrmClienti::cmdStampaClick() {
    prepareClientSheet(*repScheda, *this, app().now());
    Printing::print(this, *repScheda);
}

void TfrmClienti::cmdPDFClick() {
    prepareClientSheet(*repScheda, *this, app().now());
    // The PDF goes to a fixed path. After export the user is asked whether to open it, and the
    // path is given with native separators and in quotes.
    const QString file = app().path(kClientPdfFile);
    Printing::exportPdf(*repScheda, file,
                        {QStringLiteral("Scheda informativa"), QStringLiteral("Scheda informativa"),
                         QStringLiteral("Velmaris Software"), QStringLiteral("Velmaris Software")});
    if (Messages::confirm(
            this, QStringLiteral("L'esportazione della scheda in PDF è terminata con successo.\r\n\r\nSi "
                                 "vuole aprire il file?")))
        TMisc::Open(u'"' + QDir::toNativeSeparators(file) + u'"');
}

} // namespace campionix
