/*
 * Shows one line per record in a list dialog. LineListModel keeps every line as code-page bytes
 * back to back, with the offset where each line starts and the row order. A line becomes text only
 * when the view asks for a row. ListWindow builds the panel into a subclass's window and fills the
 * model from an index scan. It also runs the case-folded quick find over the raw bytes and prints
 * the list. On a pick it finds the line's record again and hands it to the subclass's take.
 * Subclasses call buildListPanel before setContent or fill, and set m_path before filling or
 * picking.
 */
#include "output/listwindow.h"

#include "core/archiveindex.h"
#include "core/listlines.h"
#include "output/listprint.h"
#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/scanner.h"
#include "ui/aids.h"
#include "ui/formats.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace campionix {

namespace {

// Top colour of the gradient behind the whole window.
const QColor kTop(0x2F, 0x5D, 0x8A);
const QColor kCrimson(220, 20, 60);
// Every item is this many pixels wide, so the view never measures rows; widenToLongestLine can
// only raise it. The panel and its banner are kContentWidth wide.
constexpr int kItemWidth = 1600;
constexpr int kContentWidth = 960;

// The same font sizes the items and measures the longest line in widenToLongestLine, so both must
// stay in step.
QFont listFont() {
    QFont f;
    f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(12);
    return f;
}

// True when `needle` (the code page's bytes, A-Z already turned to a-z) occurs in `hay` with A-Z
// turned to a-z.
bool containsFolded(QByteArrayView hay, QByteArrayView needle) {
    // An empty needle, or one longer than the line, never matches, so an empty search text finds
    // nothing.
    const qsizetype n = needle.size();
    if (n == 0 || n > hay.size()) return false;
    const auto& fold = asciiFoldTable();
    const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
    const auto* w = reinterpret_cast<const unsigned char*>(needle.data());
    // Tries each start position: the first folded byte must match before the rest is compared. For
    // example, hay "Rossi MARIO" and needle "mario" match at i = 6, where fold['M'] equals 'm' and
    // j runs up to 5.
    for (qsizetype i = 0; i + n <= hay.size(); ++i) {
        if (fold[h[i]] != w[0]) continue;
        qsizetype j = 1;
        while (j < n && fold[h[i + j]] == w[j])
            ++j;
        if (j == n) return true;
    }
    return false;
}

// A line trimmed of the bytes whose code is 32 or less at either end.
QByteArrayView trimmedBytes(QByteArrayView line) {
    // For example, "  ABC \t" gives "ABC"; a line of blanks only gives an empty view.
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && static_cast<unsigned char>(line[start]) <= 32)
        ++start;
    while (end > start && static_cast<unsigned char>(line[end - 1]) <= 32)
        --end;
    return line.sliced(start, end - start);
}

// The bytes a list line takes at most, but for the longest notes (those lines grow the buffer).
constexpr qint64 kLineRoom = 512;

// Labels wrap by default; the count label turns wrapping off again.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1StringView(name));
    l->setWordWrap(true);
    return l;
}

// Every button has the same fixed size; autoDefault lets Enter press the button that has focus.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1StringView(name));
    b->setAccessibleName(text);
    b->setFixedSize(120, 32);
    b->setAutoDefault(true);
    return b;
}

} // namespace

// findChildren searches the whole tree, including windows parented to `window`. Comparing the
// top-level windows keeps only the first control that lives in `window` itself.
QWidget* controlOf(QWidget* window, const QString& name) {
    if (!window) return nullptr;
    for (QWidget* w : window->findChildren<QWidget*>(name))
        if (w->window() == window->window()) return w;
    return nullptr;
}

// ---- Model ----

void LineListModel::setLines(const QStringList& lines) {
    // Each offset is recorded before the line is appended, so starts[i] is where line i begins.
    // The order is 0..n-1 because these lines already come in list order.
    QByteArray bytes;
    std::vector<qsizetype> starts;
    std::vector<qint32> order;
    for (const QString& l : lines) {
        starts.push_back(bytes.size());
        order.push_back(static_cast<qint32>(order.size()));
        bytes += toCp1252(l);
    }
    setLines(std::move(bytes), std::move(starts), std::move(order));
}

void LineListModel::setLines(QByteArray bytes, std::vector<qsizetype> starts, std::vector<qint32> order) {
    // The reset around the swap makes every view drop its indexes and ask again for the count and
    // the rows.
    beginResetModel();
    m_bytes = std::move(bytes);
    m_starts = std::move(starts);
    m_order = std::move(order);
    endResetModel();
}

// Maps the row through m_order to a line, which runs from its start to the next start; the last
// line runs to the end of the buffer. For example, bytes "ABCDE", starts {0, 3} and order {1, 0}:
// row 0 is "DE" and row 1 is "ABC". `row` must lie in 0..count()-1.
QByteArrayView LineListModel::lineBytes(int row) const {
    const auto line = static_cast<size_t>(m_order[static_cast<size_t>(row)]);
    const qsizetype from = m_starts[line];
    const qsizetype to = line + 1 < m_starts.size() ? m_starts[line + 1] : m_bytes.size();
    return QByteArrayView(m_bytes).sliced(from, to - from);
}

QString LineListModel::line(int row) const {
    return fromCp1252(lineBytes(row));
}

// Decodes every line on each call; for a large list this costs a full copy as text.
QStringList LineListModel::lines() const {
    QStringList out;
    out.reserve(count());
    for (int row = 0; row < count(); ++row)
        out.append(line(row));
    return out;
}

// A flat list: only the invisible root has rows.
int LineListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

// Every row answers with the same size hint, which fits the view's uniform item sizes.
QVariant LineListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return line(index.row());
    case Qt::SizeHintRole:
        return m_itemSize;
    default:
        return {};
    }
}

// ---- Window ----

ListWindow::ListWindow(QWidget* owner, const QString& name, const QString& caption, const QString& listTitle,
                       int recordSize, LineBuilder line)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_owner(owner),
      m_listTitle(listTitle), m_recordSize(recordSize), m_line(line) {
    Formats::apply();
    setObjectName(name);
    setWindowTitle(caption);
    setAccessibleName(caption.trimmed());
    m_model = new LineListModel(this);
}

ListWindow::~ListWindow() = default;

QString ListWindow::emptyListMessage() {
    return QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce.");
}

QWidget* ListWindow::buildListPanel(QWidget* parent, bool withCount) {
    panContainer = new QWidget(parent);
    panContainer->setObjectName(QStringLiteral("panContainer"));
    auto* column = new QVBoxLayout(panContainer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    imgLogo = new Picture(QStringLiteral("banner_elenco"), QSize(kContentWidth, 64), panContainer);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    column->addWidget(imgLogo, 0, Qt::AlignHCenter);

    lblRigo01 =
        label(panContainer, "lblRigo01",
              QStringLiteral("Immettere una o più parole consecutive presenti nella scheda in elenco da "
                             "cercare e premere il pulsante Trova."));
    lblRigo02 =
        label(panContainer, "lblRigo02",
              QStringLiteral("Per spostarsi sulla voce successiva contenente la stessa chiave di ricerca, "
                             "fare di nuovo clic su Trova."));
    column->addWidget(lblRigo01);
    column->addWidget(lblRigo02);

    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(10);
    imgLente = new Picture(QStringLiteral("ico_lente"), QSize(32, 32), panContainer);
    imgLente->setObjectName(QStringLiteral("imgLente"));
    txtTrova = new QLineEdit(panContainer);
    txtTrova->setObjectName(QStringLiteral("txtTrova"));
    QFont findFont;
    findFont.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    findFont.setPointSize(12);
    findFont.setBold(true);
    txtTrova->setFont(findFont);
    // Allows the longest text a QLineEdit takes.
    txtTrova->setMaxLength(32767);
    txtTrova->setAccessibleName(QStringLiteral("Parole da cercare nell'elenco"));
    btnTrova = button(panContainer, "btnTrova", QStringLiteral("Trova"));
    findRow->addWidget(imgLente);
    findRow->addWidget(txtTrova, 1);
    findRow->addWidget(btnTrova);
    column->addLayout(findRow);

    lstRecords = new QListView(panContainer);
    lstRecords->setObjectName(QStringLiteral("lstRecords"));
    lstRecords->setAccessibleName(m_listTitle);
    lstRecords->setModel(m_model);
    // With uniform sizes and a single layout pass, the view lays out all rows from one item's
    // size, so it needs no per-row measuring.
    lstRecords->setUniformItemSizes(true);
    lstRecords->setLayoutMode(QListView::SinglePass);
    lstRecords->setSelectionMode(QAbstractItemView::SingleSelection);
    lstRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long lines scroll sideways by pixel, because items can be much wider than the view.
    lstRecords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lstRecords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lstRecords->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstRecords->setFont(listFont());
    QPalette pal = lstRecords->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    lstRecords->setPalette(pal);
    // Row height is the list font's height plus two pixels.
    m_model->setItemSize(QSize(kItemWidth, QFontMetrics(listFont()).height() + 2));
    lstRecords->setMinimumHeight(300);
    column->addWidget(lstRecords, 1);

    lblRigo03 =
        label(panContainer, "lblRigo03",
              QStringLiteral("Per richiamare i dati di una scheda, selezionarla con un doppio clic."));
    QPalette red = lblRigo03->palette();
    red.setColor(QPalette::WindowText, kCrimson);
    lblRigo03->setPalette(red);
    column->addWidget(lblRigo03);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Only windows that ask for it get the count label; elsewhere lblTrovate stays null, which
    // fill checks.
    if (withCount) {
        lblTrovate =
            label(panContainer, "lblTrovate", QStringLiteral("Il presente elenco contiene 0 schede."));
        lblTrovate->setWordWrap(false);
        QPalette cyan = lblTrovate->palette();
        cyan.setColor(QPalette::WindowText, QColor(0, 139, 139));
        lblTrovate->setPalette(cyan);
        QFont bold = lblTrovate->font();
        bold.setBold(true);
        lblTrovate->setFont(bold);
        buttons->addWidget(lblTrovate);
    }
    buttons->addStretch();
    btnStampa = button(panContainer, "btnStampa", QStringLiteral("Stampa"));
    btnChiudi = button(panContainer, "btnChiudi", QStringLiteral("Chiudi"));
    buttons->addWidget(btnStampa);
    buttons->addWidget(btnChiudi);
    column->addLayout(buttons);

    Aids::enterMovesTo(txtTrova, btnTrova);
    // Enter on a line picks it, as a double click does.
    Aids::onEnter(lstRecords, [this] { lstRecordsDblClick(); });
    connect(btnTrova, &QPushButton::clicked, this, [this] { btnTrovaClick(); });
    connect(btnChiudi, &QPushButton::clicked, this, [this] { btnChiudiClick(); });
    connect(btnStampa, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnStampaClick(); }); });
    // The viewport receives the mouse events, so the filter catches double clicks there (see
    // eventFilter).
    lstRecords->viewport()->installEventFilter(this);
    return panContainer;
}

// Stacks the gradient background, a light rounded panel and the content at a fixed width.
// SetFixedSize makes the dialog take exactly the size of its layout.
void ListWindow::setContent(QWidget* content) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* background = new GradientBackground(kTop, this);
    background->setObjectName(QStringLiteral("bkgSfondo"));
    outer->addWidget(background);
    auto* frame = new QVBoxLayout(background);
    frame->setContentsMargins(16, 16, 16, 16);
    auto* panel = new Panel(QColor(0xF2, 0xF2, 0xF2), background, 8);
    panel->setBorder(QColor(0, 0, 0, 70));
    frame->addWidget(panel);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(16, 14, 16, 14);
    content->setParent(panel);
    content->setFixedWidth(kContentWidth);
    inner->addWidget(content);

    // The size must be final before centring, because rect() gives the window's size.
    adjustSize();
    QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
    // Centred on the owner's screen when there is an owner, otherwise on the primary screen; no
    // screen leaves the position unchanged.
    if (screen) move(screen->availableGeometry().center() - rect().center());
}

// Chains consecutive pairs: {a, b, c} gives a→b, then b→c.
void ListWindow::setListTabOrder(std::initializer_list<QWidget*> order) {
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
}

void ListWindow::fill(const ArchiveIndex::IndexScan& scan) {
    // Emptying the model first frees the old list's bytes before the new ones are gathered.
    m_model->setLines({});
    // The lines as the code page's bytes, one after another: a list of 100,000 keeps them in
    // a few megabytes and turns into text only what is on screen.
    QByteArray bytes;
    std::vector<qsizetype> starts;
    scan.run(
        [&](const char* record, qint64) {
            // The record's position is not needed for a line.
            starts.push_back(bytes.size());
            bytes += m_line(record);
        },
        [&] {
            // Clears what was gathered, so the list holds only the lines passed after this call.
            bytes.clear();
            starts.clear();
        },
        [&](qint64 cards) {
            // Room for a line of every card at once (pages never written take no memory): the
            // lines are never copied to a larger buffer as they come.
            bytes.reserve(static_cast<qsizetype>(std::min<qint64>(cards, qint64(1) << 22) * kLineRoom));
        });
    // listOrder supplies the rows' order over the gathered lines; the bytes themselves are never
    // moved.
    std::vector<qint32> order = listOrder(bytes, starts);
    m_model->setLines(std::move(bytes), std::move(starts), std::move(order));
    if (lblTrovate)
        lblTrovate->setText(
            QStringLiteral("Il presente riepilogo contiene %1 schede.").arg(m_model->rowCount()));
}

// The longest line is counted in bytes and measured as that many 'M's, plus 8 pixels. For example,
// a 200-byte line with an 'M' 10 px wide gives 2008 > 1600, so the items widen; narrower lists
// keep the default width.
void ListWindow::widenToLongestLine() {
    qsizetype longest = 0;
    for (int row = 0; row < m_model->count(); ++row)
        longest = std::max(longest, m_model->lineBytes(row).size());
    const QFontMetrics fm(listFont());
    const int width = fm.horizontalAdvance(QString(longest, u'M')) + 8;
    if (width > kItemWidth) m_model->setItemSize(QSize(width, fm.height() + 2));
}

void ListWindow::resetQuickFind() {
    m_lastSearch.clear();
    txtTrova->clear();
}

// A null string, not an empty one, means no selection; callers test isNull.
QString ListWindow::selectedLine() const {
    const int row = selectedRow();
    return row < 0 ? QString() : m_model->line(row);
}

int ListWindow::selectedRow() const {
    const QModelIndex current = lstRecords->currentIndex();
    // A current index can exist without being selected, so both are checked.
    if (!current.isValid() || !lstRecords->selectionModel()->isSelected(current)) return -1;
    return current.row();
}

void ListWindow::selectRow(int row) {
    const QModelIndex index = m_model->index(row);
    lstRecords->setCurrentIndex(index);
    lstRecords->scrollTo(index);
}

// Quick find: a new text searches from the first line, the same text again
// from the line after the selected one, going round past the last line.
void ListWindow::btnTrovaClick() {
    try {
        const int n = m_model->count();
        if (n == 0) {
            Messages::plain(this, emptyListMessage());
            return;
        }
        int selected = selectedRow();
        if (selected < 0) {
            selectRow(0);
            selected = 0;
        }
        const QString t = lowerAscii(txtTrova->text());
        const bool again = t == m_lastSearch;
        const int start = again ? selected : 0;
        int found = -1;
        // The lines hold only the code page's characters: a text with another one is in none.
        QByteArray needle;
        // When the text cannot be turned into code-page bytes, found stays -1 and the selection is
        // left as it was.
        if (foldedCp1252(t, needle)) {
            if (!again && containsFolded(m_model->lineBytes(start), needle))
                found = start;
            else
                for (int k = 1; k <= n && found < 0; ++k) {
                    const int i = (start + k) % n;
                    if (containsFolded(m_model->lineBytes(i), needle)) found = i;
                }
        }
        if (found >= 0) selectRow(found);
        // Remembered even when nothing matched, so the next click with the same text continues
        // after the selection.
        m_lastSearch = t;
    } catch (...) {
        // the quick find ignores its failures
    }
}

// Three steps, each comparing trimmed code-page bytes. The index scan keeps the last matching
// position, and its restart callback resets it. That record is read from the archive and its line
// checked again. Only if the check fails are all records scanned, again keeping the last match.
// Positions are returned 1-based.
std::optional<ListWindow::Found> ListWindow::findRecord(const QString& line) const {
    const QByteArray wanted = toCp1252(trimmed(line));
    // The last card whose line is the picked one, found through the index; then that card read
    // whole from the archive, and its line checked again from it.
    qint64 last = -1;
    const ArchiveIndex::IndexScan scan(m_path, m_recordSize);
    scan.run(
        [&](const char* record, qint64 index) {
            if (trimmedBytes(m_line(record)) == QByteArrayView(wanted)) last = index;
        },
        [&] { last = -1; });
    if (last < 0) return std::nullopt;
    TArchivioSchede archive(m_path, m_recordSize);
    // Zero-filled, so when the index position lies past the archive's count the check below fails
    // and the full scan runs.
    QByteArray record(m_recordSize, '\0');
    if (last < archive.count()) {
        archive.seek(last);
        archive.readNext(record.data());
    }
    archive.close();
    if (trimmedBytes(m_line(record.constData())) == QByteArrayView(wanted)) return Found{record, last + 1};
    // The archive changed since: every card read again, as the list window always could.
    std::optional<Found> found;
    RecordScan all(m_path, m_recordSize);
    all.run([&](const char* r, qint64 index) {
        if (trimmedBytes(m_line(r)) == QByteArrayView(wanted))
            found = Found{QByteArray(r, m_recordSize), index + 1};
    });
    return found;
}

// The pick: the record is copied into the owner only once the whole file was
// read, so a failure never leaves the owner's card half changed.
void ListWindow::lstRecordsDblClick() {
    const QString line = selectedLine();
    if (!line.isNull()) {
        try {
            if (const std::optional<Found> found = findRecord(line)) take(*found);
        } catch (const ArchiveError&) {
            Messages::plain(this, archiveAccessMessage());
        } catch (const std::exception& e) {
            Messages::error(this, QString::fromLocal8Bit(e.what()));
        }
    }
    accept();
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event) {
    // Selects the row under the pointer; on empty space the current selection is picked. Returning
    // true keeps the view's own double-click handling from running.
    if (event->type() == QEvent::MouseButtonDblClick && lstRecords && watched == lstRecords->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex at = lstRecords->indexAt(mouse->position().toPoint());
            if (at.isValid()) selectRow(at.row());
            lstRecordsDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ListWindow::btnStampaClick() {
    // Prints every line in list order, not only the selected one.
    printList(this, m_listTitle, m_model->lines());
}

void ListWindow::btnChiudiClick() {
    reject();
}

// Every way of closing, accept or reject, frees the lines at once instead of when the window is
// destroyed.
void ListWindow::done(int result) {
    m_model->setLines({});
    QDialog::done(result);
}

} // namespace campionix
