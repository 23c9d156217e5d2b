/*
 * Builds the archive export dialog from an ExportSettings: a banner-and-buttons row, a read-only
 * grid over an ExportGridModel, and a status line that shows each button's sentence. On the first
 * show that the program asks for, fillGrid reads every card of the archive in blocks. It packs the
 * configured fields of each record into one cell block and hands it to the model, and it records
 * any read failure in m_fillFailed. The export button writes the model's cells to a spreadsheet
 * file through saveXls. It refuses when the grid was not filled whole, and after a save it offers
 * to open the file.
 */
#include "output/exportwindow.h"

#include "output/exportgrid.h"
#include "storage/archivio.h"
#include "storage/record.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/commandkeys.h"
#include "ui/formats.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace campionix {

namespace {

// Rows shown before the grid is filled, and kept when the archive has no cards.
constexpr int kEmptyRows = 10;             // the grid of an empty archive
// With a 500-byte record, 1 << 20 / 500 gives 2097 records per read.
constexpr qsizetype kBlockBytes = 1 << 20; // archive read per block
const QColor kBackground(0xE4, 0xE4, 0xE4);
const QSize kWindow(1120, 660);

// A field's stored bytes: the length byte capped at the capacity, trimmed of bytes <= 32.
QByteArrayView fieldBytes(const char* record, const FieldDef& f) {
    // The field starts with a length byte, and its text follows from p[1].
    const char* p = record + f.offset;
    // The length is capped at the field's capacity, so the view never goes past the field. A
    // length byte of 200 on a 30-byte field gives 30.
    qsizetype len = std::min<int>(static_cast<unsigned char>(p[0]), f.capacity);
    qsizetype start = 1;
    // Trace for length 4 with bytes " AB ": the leading loop moves start to 2 and len to 3, the
    // trailing loop drops the last blank, and the result is "AB".
    while (len > 0 && static_cast<unsigned char>(p[start]) <= 32) {
        ++start;
        --len;
    }
    while (len > 0 && static_cast<unsigned char>(p[start + len - 1]) <= 32)
        --len;
    return QByteArrayView(p + start, len);
}

const FieldDef& fieldOf(const RecordLayout& layout, const QString& name) {
    const FieldDef* f = layout.find(name);
    // A column must name a field of the record layout. The assertion checks this in debug builds.
    Q_ASSERT_X(f, "ExportWindow", "column on a field the record does not have");
    return *f;
}

} // namespace

// Also put back on the status line each time the window is shown.
QString ExportWindow::readySentence() {
    return QStringLiteral("Esportazione archivio in Microsoft Excel.");
}
QString ExportWindow::questionText() {
    return QStringLiteral(
        "L'esportazione dei dati in Excel può richiedere diversi minuti a seconda del numero "
        "di schede presenti in archivio.\r\n\r\nSi vuole esportare i dati adesso?");
}
QString ExportWindow::successText() {
    return QStringLiteral(
        "Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?");
}
QString ExportWindow::failureText() {
    return QStringLiteral(
        "Attenzione: il sistema non permette di esportare i dati.\n\r\n\rAccertarsi che il file "
        "di Excel non sia già aperto.");
}

// Only the file name is given, not the full path, as the call in cmdEsportaClick passes it.
QString ExportWindow::unreadArchiveText(const QString& archiveFile) {
    return QStringLiteral(
               "Attenzione: il sistema non permette di esportare i dati.\n\r\n\rNon è stato possibile "
               "leggere l'archivio ") +
           archiveFile + u'.';
}

// CustomizeWindowHint with only WindowTitleHint leaves the title bar without a close button, so
// Esci is the visible way out.
ExportWindow::ExportWindow(ExportSettings settings, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_settings(std::move(settings)) {
    Formats::apply();
    setObjectName(m_settings.objectName);
    setWindowTitle(m_settings.caption);
    // Without autoFillBackground the palette's Window colour would not be painted behind the
    // children.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(10);

    // Banner on the left, the export button with its pointing hand, help and exit on the right.
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    imgLogo = new Picture(QStringLiteral("banner_excel"), QSize(460, 90), this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    top->addWidget(imgLogo);
    top->addStretch(1);
    cmdEsporta = new PictureButton(QStringLiteral("cmd_esporta"), this);
    cmdEsporta->setObjectName(QStringLiteral("cmdEsporta"));
    icoHand = new Picture(QStringLiteral("ico_hand"), QSize(56, 40), this);
    icoHand->setObjectName(QStringLiteral("icoHand"));
    cmdGuida = new PictureButton(QStringLiteral("cmd_guida"), this);
    cmdGuida->setObjectName(QStringLiteral("cmdGuida"));
    cmdEsci = new PictureButton(QStringLiteral("cmd_esci"), this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    // All three buttons share the same picture and cell size, so they line up.
    for (PictureButton* b : {cmdEsporta, cmdGuida, cmdEsci}) {
        b->setPictureSize(QSize(56, 56));
        b->setFixedSize(60, 60);
    }
    top->addWidget(cmdEsporta);
    top->addWidget(icoHand);
    top->addSpacing(30);
    top->addWidget(cmdGuida);
    top->addWidget(cmdEsci);
    layout->addLayout(top);

    // The grid: a read-only view on the cards, as wide as the table says.
    QStringList headers{QStringLiteral("N.")};
    for (const ExportColumn& c : m_settings.columns)
        headers << c.header;
    // The model starts with kEmptyRows blank rows, so the window shows an empty grid until
    // fillGrid runs.
    m_model = new ExportGridModel(headers, kEmptyRows, this);
    grdRecords = new QTableView(this);
    grdRecords->setObjectName(QStringLiteral("grdRecords"));
    grdRecords->setModel(m_model);
    grdRecords->setAlternatingRowColors(true);
    grdRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRecords->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRecords->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRecords->setWordWrap(false);
    grdRecords->verticalHeader()->hide();
    grdRecords->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the view's font, with 8 pixels of padding.
    grdRecords->verticalHeader()->setDefaultSectionSize(grdRecords->fontMetrics().height() + 8);
    grdRecords->horizontalHeader()->setHighlightSections(false);
    grdRecords->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdRecords->setColumnWidth(0, 60);
    // Grid column i + 1 takes columns[i].gridWidth, because column 0 is the position and has its
    // own width of 60.
    for (int i = 0; i < m_settings.columns.size(); ++i)
        grdRecords->setColumnWidth(i + 1, m_settings.columns[i].gridWidth);
    grdRecords->setAccessibleName(m_settings.caption.trimmed());
    layout->addWidget(grdRecords, 1);

    panInfo = makeStatusLine(this, readySentence(), 30);
    layout->addWidget(panInfo);

    // Status sentences, which are also the buttons' accessible names.
    m_status = new StatusHover(this, panInfo);
    const std::pair<PictureButton*, QString> sentences[] = {
        {cmdEsporta, QStringLiteral("Esporta l'archivio in formato Microsoft Excel.")},
        {cmdGuida, QStringLiteral("Visualizza la pagina della guida sensibile al contesto.")},
        {cmdEsci, QStringLiteral("Esci da questo ambiente di lavoro.")},
    };
    for (const auto& [button, sentence] : sentences) {
        m_status->add(button, sentence);
        CommandKeys::setUp(button, {}, sentence);
    }
    m_status->install();

    connect(cmdEsporta, &PictureButton::clicked, this,
            [this] { guarded(this, [this] { cmdEsportaClick(); }); });
    connect(cmdGuida, &PictureButton::clicked, this, [this] { guarded(this, [this] { cmdGuidaClick(); }); });
    connect(cmdEsci, &PictureButton::clicked, this, [this] { cmdEsciClick(); });

    // Fixed size, centred on the screen.
    setFixedSize(kWindow);
    // Centres on the owner's screen, or on the primary screen when there is no owner. Either may
    // be null, so the move is skipped then.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) move(screen->availableGeometry().center() - rect().center());
}

QString ExportWindow::exportPath() const {
    return app().path(m_settings.fileName);
}

void ExportWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore from minimised.
    // Only shows that the program asks for run FormShow.
    if (!event->spontaneous()) guarded(this, [this] { FormShow(); });
}

void ExportWindow::FormShow() {
    panInfo->setText(readySentence());
    // The archive is read only once per window. Showing it again only resets the status sentence.
    if (m_filled) return;
    m_filled = true;
    fillGrid();
}

// Reads the whole archive in large blocks; the grid keeps its empty rows when
// the archive has no cards, and what was read when reading fails.
void ExportWindow::fillGrid() {
    const RecordLayout& layout = *m_settings.layout;
    // A column's main field and the optional second field joined to it after a blank.
    struct Source {
        const FieldDef* field;
        const FieldDef* joined;
    };
    std::vector<Source> sources;
    for (const ExportColumn& c : m_settings.columns)
        sources.push_back(
            {&fieldOf(layout, c.field), c.joined.isEmpty() ? nullptr : &fieldOf(layout, c.joined)});

    // One stored column per configured column, matching the model's headers minus the position
    // column.
    ExportGridCells cells(static_cast<int>(sources.size()));
    // Stays kEmptyRows when the archive is empty or cannot be opened.
    qint64 rows = kEmptyRows;
    try {
        TArchivioSchede archive(m_settings.archivePath, layout.size);
        const qint64 count = archive.count();
        if (count > 0) rows = count;
        cells.reserve(count, 0);
        // At least one record per read, even when a record is larger than the block.
        const qint64 perBlock = std::max<qint64>(1, kBlockBytes / layout.size);
        QByteArray block;
        for (qint64 done = 0; done < count;) {
            // Each read takes the smaller of a full block and what is left. With 5000 cards and
            // 2097 per block, the reads are 2097, 2097 and 806.
            const qint64 got = archive.readBlock(block, std::min(perBlock, count - done));
            // Stopping early leaves filledRows below rows, so the missing rows show empty.
            if (got == 0) break; // the file shrank meanwhile
            for (qint64 i = 0; i < got; ++i) {
                // Records sit back to back in the block, layout.size bytes apart.
                const char* record = block.constData() + i * layout.size;
                for (const Source& s : sources) {
                    cells.append(fieldBytes(record, *s.field));
                    // The joined field follows a single blank even when the main field is empty,
                    // so such a cell starts with a blank.
                    if (s.joined) {
                        cells.append(' ');
                        cells.append(fieldBytes(record, *s.joined));
                    }
                    // Each record ends exactly one cell per source, so filledRows counts only
                    // whole records.
                    cells.endCell();
                }
            }
            done += got;
        }
        archive.close();
    } catch (const ArchiveError&) {
        // The cells read before the failure are kept. The flag later blocks the export.
        m_fillFailed = true;
    }
    // The load happens on failure too, so the grid shows what was read.
    m_model->load(rows, std::move(cells));
    // The error comes after load, so the partial grid is already shown behind the message.
    if (m_fillFailed) Messages::error(this, archiveAccessMessage());
}

void ExportWindow::cmdEsportaClick() {
    if (!Messages::confirm(this, questionText())) return;
    // A grid the archive could not fill completely is never written as if it were the archive.
    if (m_fillFailed) {
        // A partly read grid is never written. Only the archive's file name is shown.
        Messages::plain(this, unreadArchiveText(QFileInfo(m_settings.archivePath).fileName()));
        return;
    }
    QList<XlsColumn> columns;
    // The file's own titles and widths, which can differ from the grid's headers and widths.
    for (const ExportColumn& c : m_settings.columns)
        columns.push_back({c.title, c.width});
    const QString path = exportPath();
    bool saved;
    {
        // Restore's destructor puts the cursor back even if saveXls throws.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        // Rows come from the model: the archive count on a full read, or kEmptyRows for an empty
        // archive. The writer's 0-based column maps to grid column + 1.
        saved = saveXls(path, m_settings.worksheet, columns, m_model->rows(),
                        [this](qint64 row, int column) { return m_model->cellBytes(row, column + 1); });
    }
    if (!saved) {
        Messages::plain(this, failureText());
        return;
    }
    if (Messages::confirm(this, successText())) TMisc::Open(QLatin1Char('"') + path + QLatin1Char('"'));
}

void ExportWindow::cmdGuidaClick() {
    showHelp(this, m_settings.helpTopic);
}

void ExportWindow::cmdEsciClick() {
    reject();
}

} // namespace campionix
