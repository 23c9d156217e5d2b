/*
 * Reads an instrument's delimited text file and lets the user place its results into the owning
 * report card. openResultImport chooses the file, rejects files that are too large, unreadable,
 * binary or empty, and then opens the dialog on the parsed table. The dialog keeps that table and
 * feeds two models. FileRowsModel shows the file's first rows, shading the chosen columns and
 * making the header row bold. PreviewModel shows the placements that ResultImport::placeRows
 * computes against the card. Each change of the header box or of a column list runs refresh(),
 * unless m_filling is set while the code itself fills the widgets; Importa writes the shown
 * placements into the card and remembers the columns under the instrument's name in the settings
 * file.
 */
#include "reports/frmimportarisultati.h"

#include "core/programfolder.h"
#include "reports/frmrapporti.h"
#include "reports/resultpaste.h"
#include "storage/codepage.h"
#include "storage/inifile.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/formats.h"
#include "ui/framedwindow.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace campionix {

namespace {

// Red is used for preview rows left out of the card and for the warning under the summary.
const QColor kLeftOut(0xB0, 0x18, 0x18);
// Dark blue is used for the captions and for the summary line.
const QColor kCaption(0x1E, 0x3A, 0x5C);
// The columns chosen, marked in the file's rows.
const QColor kChosen(0xFF, 0xF6, 0xC8);

// Rows of the file shown; the preview shows every row.
constexpr int kShownRows = 100;
// Larger than any instrument's file of results.
constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;
// Instrument names as long as a model's name in the lists.
constexpr int kInstrumentChars = 50;

// The order must match the list that PreviewModel::rowTexts returns, since both are indexed by the
// same column number.
const char16_t* const kPreviewHeadings[] = {u"Riga", u"Parametro",   u"Valore",
                                            u"U.M.", u"Riga scheda", u"Esito"};
// Equal to the number of headings above; headerData checks section against it before indexing the
// array.
constexpr int kPreviewColumns = 6;

// The one settings file holds the remembered column mappings, the last instrument and the last
// folder of the file dialog.
QString settingsPath() {
    return app().path(kSettingsFile);
}

// With setAutoDefault(false) the dialog does not make a focused button its default, so Enter in
// the editable instrument box goes to its own handler instead of clicking Importa.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1StringView(name));
    b->setAccessibleName(text);
    b->setFixedSize(140, 32);
    b->setAutoDefault(false);
    return b;
}

// The buddy links the caption to its widget, so the label's mnemonic and screen readers lead to
// that widget.
QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setFont(makeFont(QStringLiteral("Tahoma"), 9, true));
    setTextColour(l, kCaption);
    l->setBuddy(buddy);
    return l;
}

// The width follows 16 characters rather than the longest item, so long headings do not widen the
// row of four lists.
QComboBox* columnList(QWidget* parent, const char* name, const QString& spoken) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1StringView(name));
    c->setAccessibleName(spoken);
    c->setMinimumContentsLength(16);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

} // namespace

// ---- The file's rows ----

FileRowsModel::FileRowsModel(const Delimited::Table& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {}

// A full reset is needed because the background and font of every cell depend on the header row
// and the chosen columns.
void FileRowsModel::setLayout(int headerRow, const ResultImport::Columns& columns) {
    beginResetModel();
    m_headerRow = headerRow;
    m_columns = columns;
    endResetModel();
}

// The grid is capped: a file of 250 rows shows 100, while the preview still places all 250.
int FileRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::min<size_t>(m_table.rows.size(), kShownRows));
}

int FileRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.columns;
}

// The shading marks every row except the header row. A unit or sample of -1 ("(nessuna)") never
// equals a column index, so it marks nothing. With parameter 0 and result 2, columns 1 and 3 of
// the grid are shaded.
QVariant FileRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = static_cast<size_t>(index.row());
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_table.cell(row, c);
    case Qt::BackgroundRole:
        if (index.row() != m_headerRow && (c == m_columns.parameter || c == m_columns.result ||
                                           c == m_columns.unit || c == m_columns.sample))
            return kChosen;
        return {};
    case Qt::FontRole:
        if (index.row() == m_headerRow) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

// Rows are labelled from the table's lines entry for that row. Columns are labelled from 1, so
// section 0 reads "Colonna 1".
QVariant FileRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical)
        return static_cast<size_t>(section) < m_table.lines.size()
                   ? QVariant(m_table.lines[static_cast<size_t>(section)])
                   : QVariant();
    return QStringLiteral("Colonna ") + QString::number(section + 1);
}

// ---- The preview ----

void PreviewModel::setPlacements(std::vector<ResultImport::Placement> placements) {
    // The vector is taken by value and moved in, so refresh can hand over its result without a
    // copy.
    beginResetModel();
    m_placements = std::move(placements);
    endResetModel();
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_placements.size());
}

int PreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kPreviewColumns;
}

// A placed row shows the value that goes into the card; any other row shows what the file wrote.
// Riga scheda stays blank when line is 0 or less.
QStringList PreviewModel::rowTexts(int row) const {
    const ResultImport::Placement& p = m_placements.at(static_cast<size_t>(row));
    return {QString::number(p.row),
            p.parameter,
            p.outcome == ResultImport::Outcome::Placed ? p.value : p.written,
            p.unit,
            p.line > 0 ? QString::number(p.line) : QString(),
            ResultImport::outcomeText(p)};
}

// The row is checked against rowCount before at() is called. Column 1 (Parametro) and column 5
// (Esito) are left-aligned, and the other columns are centred.
QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ResultImport::Placement& p = m_placements.at(static_cast<size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rowTexts(index.row()).at(index.column());
    case Qt::ForegroundRole:
        if (p.outcome != ResultImport::Outcome::Placed) return kLeftOut;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            index.column() == 1 || index.column() == 5 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kPreviewColumns)
        return {};
    return QString::fromUtf16(kPreviewHeadings[section]);
}

// ---- The window ----

TfrmImportaRisultati::TfrmImportaRisultati(TfrmRapporti* owner, const QString& fileName,
                                           Delimited::Table table)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_owner(owner),
      m_table(std::move(table)) {
    // The order matters here. m_first must be known before the models are made, build() needs both
    // models to attach them to the grids, and lblFile exists only after build().
    Formats::apply();
    setObjectName(QStringLiteral("frmImportaRisultati"));
    setWindowTitle(QStringLiteral(" Importa i risultati da un file dello strumento"));
    setAccessibleName(QStringLiteral("Importa i risultati da un file dello strumento"));
    m_first = ResultImport::firstRow(m_table);
    m_rows = new FileRowsModel(m_table, this);
    m_preview = new PreviewModel(this);
    build();

    // The count is written as "1 riga)" for exactly one row and as "N righe)" for any other
    // number.
    lblFile->setText(QStringLiteral("File: ") + fileName + QStringLiteral("  (") +
                     Delimited::encodingName(m_table.encoding) + QStringLiteral(", separatore: ") +
                     Delimited::separatorName(m_table.separator) + QStringLiteral(", ") +
                     QString::number(m_table.rows.size()) +
                     (m_table.rows.size() == 1 ? QStringLiteral(" riga)") : QStringLiteral(" righe)")));
    // m_filling stays set until every widget holds its first state, so the toggled and
    // currentIndexChanged handlers do not refresh halfway; refresh runs once at the end.
    m_filling = true;
    chkIntestazione->setChecked(ResultImport::isHeader(m_table, m_first));
    QString last;
    // If the settings cannot be read, m_mappings stays empty and last stays blank, so the guessed
    // columns are used.
    try {
        m_mappings = ResultImport::readMappings(settingsPath());
        last = ResultImport::lastInstrument(settingsPath());
    } catch (const IniError&) {
        // Unreadable settings: the columns are chosen anew.
    }
    for (const ResultImport::Mapping& m : m_mappings)
        cboStrumento->addItem(m.instrument);
    // No mapping is preselected; the edit text set below shows the name of a fitting mapping, or
    // stays empty.
    cboStrumento->setCurrentIndex(-1);
    fillColumnLists();
    const ResultImport::Mapping* known = ResultImport::fittingMapping(m_mappings, last, m_table, headerRow());
    if (known) {
        cboStrumento->setEditText(known->instrument);
        setColumns(*ResultImport::resolve(*known, m_table, headerRow()));
    } else {
        cboStrumento->setEditText(QString());
        // When the header box is checked, the guess starts its data one row after m_first.
        setColumns(ResultImport::guessColumns(m_table, headerRow(),
                                              m_first + (chkIntestazione->isChecked() ? 1 : 0)));
    }
    m_filling = false;
    refresh();
    (known ? static_cast<QWidget*>(btnImporta) : cboStrumento)->setFocus(Qt::OtherFocusReason);
}

QString TfrmImportaRisultati::chooserTitle() {
    return QStringLiteral("Importa i risultati da un file dello strumento");
}

// Builds the widgets from top to bottom, wires the signals and sets the tab order, then sizes and
// centres the window on the owner's screen.
void TfrmImportaRisultati::build() {
    FrameStyle style = FrameStyle::grey();
    style.insideSpacing = 7;
    const FramedWindow frame = framePanel(this, QStringLiteral("panImportaRisultati"), style);
    auto* panel = frame.panel;
    auto* v = frame.inside;

    // The instrument and the file.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    cboStrumento = new QComboBox(panel);
    cboStrumento->setObjectName(QStringLiteral("cboStrumento"));
    cboStrumento->setEditable(true);
    // Typed names are not added to the list. A new instrument is stored only when Importa saves
    // its mapping.
    cboStrumento->setInsertPolicy(QComboBox::NoInsert);
    cboStrumento->lineEdit()->setMaxLength(kInstrumentChars);
    cboStrumento->setAccessibleName(QStringLiteral("Strumento"));
    cboStrumento->lineEdit()->setAccessibleName(cboStrumento->accessibleName());
    cboStrumento->setToolTip(QStringLiteral("Il nome con cui ricordare le colonne di questo strumento "
                                            "(per esempio ICP, Cromatografo 2)."));
    cboStrumento->setFont(makeFont(QStringLiteral("Verdana"), 10, true));
    cboStrumento->setMinimumContentsLength(20);
    lblFile = new QLabel(panel);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(caption(panel, QStringLiteral("Strumento:"), cboStrumento));
    top->addWidget(cboStrumento);
    top->addSpacing(14);
    top->addWidget(lblFile, 1);
    v->addLayout(top);

    grdFile = new QTableView(panel);
    grdFile->setObjectName(QStringLiteral("grdFile"));
    grdFile->setAccessibleName(QStringLiteral("Prime righe del file"));
    grdFile->setModel(m_rows);
    grdFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFile->setSelectionMode(QAbstractItemView::NoSelection);
    grdFile->verticalHeader()->setDefaultSectionSize(21);
    grdFile->horizontalHeader()->setStretchLastSection(true);
    grdFile->horizontalHeader()->setDefaultSectionSize(150);
    grdFile->setMinimumHeight(150);
    v->addWidget(caption(panel, QStringLiteral("Prime righe del file:"), grdFile));
    v->addWidget(grdFile, 2);

    // The columns.
    chkIntestazione = new QCheckBox(QStringLiteral("La prima riga contiene i nomi delle colonne"), panel);
    chkIntestazione->setObjectName(QStringLiteral("chkIntestazione"));
    chkIntestazione->setAccessibleName(chkIntestazione->text());
    v->addWidget(chkIntestazione);
    auto* choose = new QGridLayout;
    choose->setHorizontalSpacing(8);
    cboColonnaParametro = columnList(panel, "cboColonnaParametro", QStringLiteral("Colonna del parametro"));
    cboColonnaRisultato = columnList(panel, "cboColonnaRisultato", QStringLiteral("Colonna del risultato"));
    cboColonnaUM = columnList(panel, "cboColonnaUM", QStringLiteral("Colonna dell'unità di misura"));
    cboColonnaCampione = columnList(panel, "cboColonnaCampione", QStringLiteral("Colonna del campione"));
    // Each caption takes an even grid column and its list the next odd one, which gets the
    // stretch: Parametro at 0–1, Risultato at 2–3, U.M. at 4–5, Campione at 6–7.
    const std::pair<QString, QComboBox*> lists[] = {{QStringLiteral("Parametro:"), cboColonnaParametro},
                                                    {QStringLiteral("Risultato:"), cboColonnaRisultato},
                                                    {QStringLiteral("U.M.:"), cboColonnaUM},
                                                    {QStringLiteral("Campione:"), cboColonnaCampione}};
    int column = 0;
    for (const auto& [text, list] : lists) {
        choose->addWidget(caption(panel, text, list), 0, column++);
        choose->addWidget(list, 0, column);
        choose->setColumnStretch(column++, 1);
    }
    v->addLayout(choose);

    grdAnteprima = new QTableView(panel);
    grdAnteprima->setObjectName(QStringLiteral("grdAnteprima"));
    grdAnteprima->setAccessibleName(QStringLiteral("Anteprima dei risultati"));
    grdAnteprima->setModel(m_preview);
    grdAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAnteprima->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAnteprima->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAnteprima->verticalHeader()->hide();
    grdAnteprima->verticalHeader()->setDefaultSectionSize(21);
    QHeaderView* heads = grdAnteprima->horizontalHeader();
    heads->setSectionResizeMode(QHeaderView::Interactive);
    // Only the first five columns get a width; Esito, the last, stretches to fill the rest.
    for (const auto& [section, width] : {std::pair{0, 60}, {1, 230}, {2, 150}, {3, 90}, {4, 90}})
        grdAnteprima->setColumnWidth(section, width);
    heads->setStretchLastSection(true);
    grdAnteprima->setMinimumHeight(170);
    v->addWidget(caption(panel, QStringLiteral("Anteprima: dove va ogni valore, o perché resta fuori:"),
                         grdAnteprima));
    v->addWidget(grdAnteprima, 3);

    lblRiepilogo = new QLabel(panel);
    lblRiepilogo->setObjectName(QStringLiteral("lblRiepilogo"));
    lblRiepilogo->setWordWrap(true);
    lblRiepilogo->setFont(makeFont(QStringLiteral("Tahoma"), 10, true));
    setTextColour(lblRiepilogo, kCaption);
    v->addWidget(lblRiepilogo);
    lblAvviso = new QLabel(panel);
    lblAvviso->setObjectName(QStringLiteral("lblAvviso"));
    lblAvviso->setWordWrap(true);
    lblAvviso->setFont(makeFont(QStringLiteral("Tahoma"), 9, true));
    setTextColour(lblAvviso, kLeftOut);
    lblAvviso->hide();
    v->addWidget(lblAvviso);

    auto* buttons = new QHBoxLayout;
    auto* note = new QLabel(
        QStringLiteral("I risultati entrano nella scheda; la scheda si archivia con Salva."), panel);
    note->setObjectName(QStringLiteral("lblNota"));
    setTextColour(note, QColor(0x55, 0x55, 0x55));
    buttons->addWidget(note, 1);
    btnImporta = button(panel, "btnImporta", QStringLiteral("Importa"));
    btnAnnulla = button(panel, "btnAnnulla", QStringLiteral("Annulla"));
    btnImporta->setToolTip(QStringLiteral("Inserisce nella scheda i valori dell'anteprima."));
    btnAnnulla->setToolTip(QStringLiteral("Chiude la finestra senza cambiare la scheda."));
    buttons->addWidget(btnImporta);
    buttons->addWidget(btnAnnulla);
    v->addLayout(buttons);

    Aids::storableOnly(cboStrumento, nullptr);
    // Enter applies the columns remembered for the typed instrument and then moves focus to the
    // parameter list.
    Aids::onEnter(cboStrumento, [this] {
        guarded(this, [this] { cboStrumentoChosen(); });
        cboColonnaParametro->setFocus(Qt::OtherFocusReason);
    });
    connect(cboStrumento, &QComboBox::activated, this,
            [this] { guarded(this, [this] { cboStrumentoChosen(); }); });
    // The column indices chosen before are kept across the refill. Only the item texts change with
    // the headings, because each item's data is still the column index.
    connect(chkIntestazione, &QCheckBox::toggled, this, [this] {
        if (m_filling) return;
        const ResultImport::Columns keep = columns();
        fillColumnLists();
        setColumns(keep);
        refresh();
    });
    for (QComboBox* list : {cboColonnaParametro, cboColonnaRisultato, cboColonnaUM, cboColonnaCampione})
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling) refresh();
        });
    connect(btnImporta, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnImportaClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(cboStrumento, grdFile);
    setTabOrder(grdFile, chkIntestazione);
    setTabOrder(chkIntestazione, cboColonnaParametro);
    setTabOrder(cboColonnaParametro, cboColonnaRisultato);
    setTabOrder(cboColonnaRisultato, cboColonnaUM);
    setTabOrder(cboColonnaUM, cboColonnaCampione);
    setTabOrder(cboColonnaCampione, grdAnteprima);
    setTabOrder(grdAnteprima, btnImporta);
    setTabOrder(btnImporta, btnAnnulla);

    // Fits a 1366 x 768 screen with the window's title bar.
    const QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    resize(std::min(1180, room.width() - 20), std::min(700, room.height() - 40));
    move(room.center() - rect().center());
}

// With -1, the data starts at m_first itself instead of the row after it.
int TfrmImportaRisultati::headerRow() const {
    return chkIntestazione->isChecked() ? m_first : -1;
}

// Each list names the columns by number, with the heading when the first row holds them.
void TfrmImportaRisultati::fillColumnLists() {
    // The caller's m_filling is saved and restored. clear() and addItem emit currentIndexChanged,
    // which would otherwise refresh on half-filled lists, and the constructor's own flag must
    // survive the call.
    const bool filling = m_filling;
    m_filling = true;
    const int header = headerRow();
    QStringList names;
    for (int c = 0; c < m_table.columns; ++c) {
        QString name = QStringLiteral("Colonna ") + QString::number(c + 1);
        if (header >= 0) {
            // A header cell " Cu " in the third column gives the item "Colonna 3: Cu"; a blank
            // heading leaves "Colonna 3".
            const QString heading = trimmed(m_table.cell(static_cast<size_t>(header), c));
            if (!heading.isEmpty()) name += QStringLiteral(": ") + heading;
        }
        names << name;
    }
    for (QComboBox* list : {cboColonnaParametro, cboColonnaRisultato, cboColonnaUM, cboColonnaCampione}) {
        list->clear();
        // Only unit and sample may be left out. Their first item "(nessuna)" carries -1, so
        // findData(-1) selects it.
        if (list == cboColonnaUM || list == cboColonnaCampione)
            list->addItem(QStringLiteral("(nessuna)"), -1);
        for (int c = 0; c < names.size(); ++c)
            list->addItem(names[c], c);
    }
    m_filling = filling;
}

void TfrmImportaRisultati::setColumns(const ResultImport::Columns& columns) {
    const bool filling = m_filling;
    m_filling = true;
    // If the column is not in the list, the choice falls back to "(nessuna)" when the list starts
    // with it, or to no selection. So a missing parameter or result column leaves that list empty,
    // and refresh then places nothing.
    auto choose = [](QComboBox* list, int column) {
        const int at = list->findData(column);
        list->setCurrentIndex(at >= 0 ? at : (list->count() > 0 && list->itemData(0).toInt() < 0 ? 0 : -1));
    };
    choose(cboColonnaParametro, columns.parameter);
    choose(cboColonnaRisultato, columns.result);
    choose(cboColonnaUM, columns.unit);
    choose(cboColonnaCampione, columns.sample);
    m_filling = filling;
}

// No selection and "(nessuna)" both read as -1.
ResultImport::Columns TfrmImportaRisultati::columns() const {
    auto of = [](const QComboBox* list) {
        return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
    };
    return {of(cboColonnaParametro), of(cboColonnaRisultato), of(cboColonnaUM), of(cboColonnaCampione)};
}

// Without both a parameter and a result column, the placements stay empty: the summary describes
// an empty list and Importa is disabled. Data rows start one after m_first when a header row is
// set.
void TfrmImportaRisultati::refresh() {
    const ResultImport::Columns chosen = columns();
    m_rows->setLayout(headerRow(), chosen);
    std::vector<ResultImport::Placement> placements;
    if (chosen.parameter >= 0 && chosen.result >= 0)
        placements =
            ResultImport::placeRows(m_table, m_first + (headerRow() >= 0 ? 1 : 0), chosen, cardOf(m_owner));
    lblRiepilogo->setText(ResultImport::summary(placements));
    btnImporta->setEnabled(ResultImport::placedCount(placements) > 0);
    m_preview->setPlacements(std::move(placements));
}

// The trimmed name is compared ignoring ASCII case, and only the first matching mapping is used.
// An unknown name changes nothing and only hides the warning.
void TfrmImportaRisultati::cboStrumentoChosen() {
    const QString name = trimmed(cboStrumento->currentText());
    lblAvviso->hide();
    for (const ResultImport::Mapping& m : m_mappings) {
        if (lowerAscii(m.instrument) != lowerAscii(name)) continue;
        if (const std::optional<ResultImport::Columns> found =
                ResultImport::resolve(m, m_table, headerRow())) {
            setColumns(*found);
            refresh();
        } else {
            lblAvviso->setText(QStringLiteral("Le colonne ricordate per lo strumento ") + m.instrument +
                               QStringLiteral(" non si trovano in questo file: sceglierle qui sotto."));
            lblAvviso->show();
        }
        return;
    }
}

// The placements are the ones already shown in the preview, not computed again.
void TfrmImportaRisultati::btnImportaClick() {
    const std::vector<ResultImport::Placement>& placements = m_preview->placements();
    if (ResultImport::placedCount(placements) == 0) return;
    placeResults(m_owner, placements);
    const QString instrument = trimmed(cboStrumento->currentText());
    // A mapping is saved only under a non-empty name, and only after the results are in the card.
    // A failed save warns and still closes with accept, since the card has already changed.
    if (!instrument.isEmpty()) {
        try {
            ResultImport::saveMapping(settingsPath(),
                                      ResultImport::mappingOf(instrument, m_table, headerRow(), columns()));
        } catch (const IniError&) {
            Messages::warning(this,
                              QStringLiteral("Attenzione: i risultati sono stati inseriti, ma non è stato "
                                             "possibile ricordare le colonne dello strumento nel file ") +
                                  kSettingsFile +
                                  QStringLiteral(".\n\r\n\rAccertarsi di possedere i privilegi di scrittura "
                                                 "nella cartella di installazione del programma."));
        }
    }
    accept();
}

// The last folder is read before the file dialog opens. If the settings cannot be read, the folder
// stays empty.
void openResultImport(TfrmRapporti* reportCard) {
    const QString settings = settingsPath();
    QString folder;
    try {
        folder = ResultImport::lastFolder(settings);
    } catch (const IniError&) {
        // Unreadable settings: the dialog opens where it likes.
    }
    const QString path =
        FileChooser::open(reportCard, TfrmImportaRisultati::chooserTitle(),
                          QStringLiteral("File di testo CSV (*.csv *.txt);;Tutti i file (*)"), folder);
    if (path.isEmpty()) return;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        // The size is checked before any byte is read, so an oversized file is refused without
        // loading it.
        if (file.size() > kMaxFileBytes) {
            Messages::warning(reportCard, QStringLiteral("Attenzione: il file ") + name +
                                              QStringLiteral(" è troppo grande per essere un file di "
                                                             "risultati (più di 20 MB)."));
            return;
        }
        // Reading stops one byte past the limit, so a file that grew after the size check still
        // loads at most that much.
        bytes = file.read(kMaxFileBytes + 1);
    }
    // This catches both a file that would not open and a read that failed partway through.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        Messages::warning(reportCard,
                          QStringLiteral("Attenzione: non è possibile leggere il file ") + name + u'.');
        return;
    }
    if (Delimited::looksBinary(bytes)) {
        Messages::warning(reportCard,
                          QStringLiteral("Attenzione: il file ") + name +
                              QStringLiteral(" non è un file di testo. Salvarlo in formato CSV dal "
                                             "programma dello strumento o dal foglio di calcolo."));
        return;
    }
    Delimited::Table table = Delimited::read(bytes);
    if (table.rows.empty()) {
        Messages::warning(reportCard, QStringLiteral("Attenzione: il file ") + name +
                                          QStringLiteral(" non contiene righe."));
        return;
    }
    // The folder is remembered only for a file that was accepted, just before the window opens.
    try {
        ResultImport::saveLastFolder(settings, QFileInfo(path).absolutePath());
    } catch (const IniError&) {
        // Only the dialog's next folder is lost.
    }
    // The QPointer turns null if the window is destroyed during runModal, for example together
    // with its owner. Deleting a null pointer then does nothing.
    QPointer<TfrmImportaRisultati> window = new TfrmImportaRisultati(reportCard, name, std::move(table));
    runModal(window);
    delete window.data();
}

} // namespace campionix
