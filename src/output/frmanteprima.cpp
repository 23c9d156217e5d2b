/*
 * Shows a PageReport's prepared pages in a preview dialog. The preview draws on a high-resolution
 * A4 QPrinter that the dialog owns, with its orientation taken from the report, and it asks for
 * content through paintRequested, which paintPages answers. A toolbar offers print, a zoom list
 * driven by the kZooms table, full screen and close. With page navigation the dialog also gets a
 * thumbnail list, first/previous/next/last actions and a page label. pageShown keeps the label,
 * the actions' enabled state and the thumbnail row in step with the preview's current page.
 */
#include "output/frmanteprima.h"

#include "output/pageengine.h"
#include "output/printing.h"
#include "ui/services.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace campionix {

namespace {

struct Zoom {
    const char16_t* text;
    double factor; // 0: fit the page, -1: fit the width
};
// The combo gets these entries in this order, so a combo index is also an index into this table;
// zoomChosen relies on that.
constexpr Zoom kZooms[] = {
    {u"Pagina intera", 0}, {u"Larghezza pagina", -1}, {u"50 %", 0.5},  {u"75 %", 0.75}, {u"100 %", 1.0},
    {u"125 %", 1.25},      {u"150 %", 1.5},           {u"200 %", 2.0}, {u"300 %", 3.0},
};
// Index of the "100 %" entry in kZooms (0 fit page, 1 width, 2 50 %, 3 75 %, 4 100 %). It must
// follow the table if entries are added, or the combo will not match the factor 1.0 set at start.
constexpr int kHundred = 4;

// The tooltip repeats the text so that buttons later switched to icon-only still have a hover
// name.
QAction* makeAction(QToolBar* bar, const char* name, const QString& text, QStyle::StandardPixmap icon) {
    QAction* a = bar->addAction(bar->style()->standardIcon(icon), text);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(text);
    return a;
}

} // namespace

// m_printer is allocated here and freed in the destructor; the preview widget and the thumbnails
// both depend on the report given here.
TfrmAnteprima::TfrmAnteprima(PageReport& report, bool pageNavigation, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(new QPrinter(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("frmAnteprima"));
    setWindowTitle(QStringLiteral("Anteprima di stampa - %1").arg(report.documentName()));
    setAccessibleName(windowTitle());
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    m_printer->setDocName(report.documentName());
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageOrientation(report.isPortrait() ? QPageLayout::Portrait : QPageLayout::Landscape);
    // Full-page mode puts the painter's origin at the paper's corner rather than at the printable
    // area, so pages are laid out against the whole sheet.
    m_printer->setFullPage(true);

    barAnteprima = new QToolBar(this);
    barAnteprima->setObjectName(QStringLiteral("barAnteprima"));
    barAnteprima->setAccessibleName(QStringLiteral("Comandi dell'anteprima"));
    barAnteprima->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barAnteprima->setIconSize(QSize(24, 24));

    actStampa = makeAction(barAnteprima, "actStampa", QStringLiteral("Stampa"), QStyle::SP_DialogSaveButton);
    barAnteprima->addSeparator();
    cboZoom = new QComboBox(barAnteprima);
    cboZoom->setObjectName(QStringLiteral("cboZoom"));
    cboZoom->setAccessibleName(QStringLiteral("Zoom"));
    cboZoom->setToolTip(QStringLiteral("Zoom"));
    for (const Zoom& z : kZooms)
        cboZoom->addItem(QString::fromUtf16(z.text));
    barAnteprima->addWidget(cboZoom);
    actSchermoIntero = makeAction(barAnteprima, "actSchermoIntero", QStringLiteral("Schermo intero"),
                                  QStyle::SP_TitleBarMaxButton);
    actSchermoIntero->setCheckable(true);

    if (pageNavigation) {
        barAnteprima->addSeparator();
        actPrima = makeAction(barAnteprima, "actPrima", QStringLiteral("Prima pagina"),
                              QStyle::SP_MediaSkipBackward);
        actPrecedente = makeAction(barAnteprima, "actPrecedente", QStringLiteral("Pagina precedente"),
                                   QStyle::SP_MediaSeekBackward);
        lblPagina = new QLabel(barAnteprima);
        lblPagina->setObjectName(QStringLiteral("lblPagina"));
        lblPagina->setAccessibleName(QStringLiteral("Pagina"));
        lblPagina->setContentsMargins(8, 0, 8, 0);
        barAnteprima->addWidget(lblPagina);
        actSuccessiva = makeAction(barAnteprima, "actSuccessiva", QStringLiteral("Pagina successiva"),
                                   QStyle::SP_MediaSeekForward);
        actUltima = makeAction(barAnteprima, "actUltima", QStringLiteral("Ultima pagina"),
                               QStyle::SP_MediaSkipForward);
    }
    // Page commands show their picture only (their names are in the tooltips and accessible names).
    for (QAction* a : {actPrima, actPrecedente, actSuccessiva, actUltima})
        if (a)
            if (auto* b = qobject_cast<QToolButton*>(barAnteprima->widgetForAction(a))) {
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
                b->setAccessibleName(a->text());
            }
    barAnteprima->addSeparator();
    actChiudi = makeAction(barAnteprima, "actChiudi", QStringLiteral("Chiudi"), QStyle::SP_DialogCloseButton);

    prvPagine = new QPrintPreviewWidget(m_printer, this);
    prvPagine->setObjectName(QStringLiteral("prvPagine"));
    prvPagine->setAccessibleName(QStringLiteral("Anteprima del documento"));
    // The inner graphics view may not be found, so its name is only set when it exists.
    if (auto* view = prvPagine->findChild<QGraphicsView*>())
        view->setAccessibleName(QStringLiteral("Pagine del documento"));
    // The preview emits this each time it regenerates; paintPages then draws every page onto the
    // printer it passes.
    connect(prvPagine, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { paintPages(p); });

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    if (pageNavigation) {
        lstMiniature = new QListWidget(this);
        lstMiniature->setObjectName(QStringLiteral("lstMiniature"));
        lstMiniature->setAccessibleName(QStringLiteral("Miniature delle pagine"));
        lstMiniature->setViewMode(QListView::IconMode);
        lstMiniature->setFlow(QListView::TopToBottom);
        lstMiniature->setMovement(QListView::Static);
        lstMiniature->setIconSize(QSize(176, 176));
        lstMiniature->setFixedWidth(200);
        lstMiniature->setUniformItemSizes(true);
        // The page shown is framed, its thumbnail left untinted.
        lstMiniature->setSelectionMode(QAbstractItemView::NoSelection);
        lstMiniature->setStyleSheet(
            QStringLiteral("QListWidget#lstMiniature::item { padding: 4px; border: 2px solid transparent; }"
                           "QListWidget#lstMiniature::item:focus { border: 2px solid #3D7AB8; }"));
        body->addWidget(lstMiniature);
    }
    body->addWidget(prvPagine, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barAnteprima);
    layout->addLayout(body, 1);

    // Generates the pages now, so that pageCount and currentPage already hold values when the
    // thumbnails and pageShown use them below.
    prvPagine->updatePreview();
    prvPagine->setZoomMode(QPrintPreviewWidget::CustomZoom);
    prvPagine->setZoomFactor(1.0);
    // setCurrentIndex does not emit activated, so zoomChosen is not run; this only makes the combo
    // show the factor just set.
    cboZoom->setCurrentIndex(kHundred);

    if (lstMiniature) {
        const QSizeF paper = report.paperSize();
        // The paper size is divided by 25.4, so it is in millimetres. For A4 (210 x 297) at 15 dpi
        // the image is 124 x 175 pixels, and 15 / 0.0254 gives 591 dots per metre.
        for (size_t i = 0; i < report.pages().size(); ++i) {
            // A thumbnail at 15 dots per inch (a whole number, as devices report their resolution).
            const double dpi = 15;
            QImage thumb(QSize(qRound(paper.width() / 25.4 * dpi), qRound(paper.height() / 25.4 * dpi)),
                         QImage::Format_RGB32);
            thumb.setDotsPerMeterX(qRound(dpi / 0.0254));
            thumb.setDotsPerMeterY(qRound(dpi / 0.0254));
            thumb.fill(Qt::white);
            QPainter painter(&thumb);
            paintPage(painter, report.pages()[i]);
            painter.setPen(QColor(0x80, 0x80, 0x80)); // the sheet's edge
            // Shrinking the rectangle by one pixel keeps the right and bottom edges of the frame
            // inside the image.
            painter.drawRect(thumb.rect().adjusted(0, 0, -1, -1));
            painter.end();
            auto* item =
                new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QString::number(i + 1), lstMiniature);
            item->setTextAlignment(Qt::AlignHCenter);
        }
        connect(lstMiniature, &QListWidget::currentRowChanged, this, [this](int row) {
            // Row -1 (no current item) is ignored. A row that already matches the page is also
            // skipped, so a change made by pageShown does not navigate again.
            if (row >= 0 && row + 1 != currentPage()) goToPage(row + 1);
        });
        connect(actPrima, &QAction::triggered, this, [this] { goToPage(1); });
        connect(actPrecedente, &QAction::triggered, this, [this] { goToPage(currentPage() - 1); });
        connect(actSuccessiva, &QAction::triggered, this, [this] { goToPage(currentPage() + 1); });
        connect(actUltima, &QAction::triggered, this, [this] { goToPage(pageCount()); });
        // Scrolling the preview onto another page emits previewChanged, which keeps the label and
        // thumbnails current.
        connect(prvPagine, &QPrintPreviewWidget::previewChanged, this, [this] { pageShown(); });
        pageShown();
    }

    // activated fires only on a user choice, unlike currentIndexChanged.
    connect(cboZoom, &QComboBox::activated, this, [this](int i) { zoomChosen(i); });
    connect(actStampa, &QAction::triggered, this, [this] { guarded(this, [this] { actStampaClick(); }); });
    connect(actSchermoIntero, &QAction::triggered, this, [this] { actSchermoInteroClick(); });
    connect(actChiudi, &QAction::triggered, this, &QDialog::accept);

    // Maximised, filling the screen also where no window manager does it.
    resize(1024, 700);
    // The 1024 x 700 size is the restore size. The geometry then fills the available screen area,
    // and the maximised state is set as well.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

// The preview is deleted before the printer it draws on. As a child it would otherwise be deleted
// only later, by the QDialog destructor, after m_printer was already gone.
TfrmAnteprima::~TfrmAnteprima() {
    delete prvPagine;
    delete m_printer;
}

void TfrmAnteprima::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Open on the top of the first page.
    auto toTop = [view = QPointer<QGraphicsView>(prvPagine->findChild<QGraphicsView*>())] {
        if (!view) return;
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
    };
    toTop();
    // The scroll is done again once the event loop has run, in case layout done after showing
    // moves the scroll bars. The timer is tied to this dialog, so it is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, this, toTop);
}

void TfrmAnteprima::paintPages(QPrinter* printer) {
    QPainter painter;
    // If the painter cannot start on the printer, no page is drawn.
    if (!painter.begin(printer)) return;
    for (size_t i = 0; i < m_report.pages().size(); ++i) {
        // A new sheet is started before every page except the first, so N pages give N sheets.
        if (i > 0) printer->newPage();
        paintPage(painter, m_report.pages()[i]);
    }
    painter.end();
}

void TfrmAnteprima::actStampaClick() {
    Printing::print(this, m_report);
}

void TfrmAnteprima::actSchermoInteroClick() {
    // Leaving full screen removes only that flag and puts back the maximised state the dialog
    // opens with.
    if (actSchermoIntero->isChecked())
        setWindowState(windowState() | Qt::WindowFullScreen);
    else
        setWindowState((windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
}

void TfrmAnteprima::zoomChosen(int index) {
    // An index outside kZooms is ignored.
    if (index < 0 || index >= int(std::size(kZooms))) return;
    const double f = kZooms[index].factor;
    if (f == 0)
        prvPagine->fitInView();
    else if (f < 0)
        prvPagine->fitToWidth();
    else {
        // The zoom mode is set to custom before the factor, because fitInView and fitToWidth
        // switch the mode away from it.
        prvPagine->setZoomMode(QPrintPreviewWidget::CustomZoom);
        prvPagine->setZoomFactor(f);
    }
}

int TfrmAnteprima::currentPage() const {
    return prvPagine->currentPage();
}
int TfrmAnteprima::pageCount() const {
    return prvPagine->pageCount();
}

void TfrmAnteprima::goToPage(int page) {
    // Pages are 1-based. A page out of range is ignored, so "previous" on page 1 and "next" on the
    // last page do nothing.
    if (page < 1 || page > pageCount()) return;
    prvPagine->setCurrentPage(page);
    // pageShown is called here directly, as well as through previewChanged, so the label and
    // thumbnails update at once.
    pageShown();
}

void TfrmAnteprima::pageShown() {
    // Without navigation lblPagina is null, and so are the other controls used below.
    if (!lblPagina) return;
    const int page = currentPage(), count = pageCount();
    lblPagina->setText(QStringLiteral("Pagina %1 di %2").arg(page).arg(count));
    // For example, on page 1 of 3, first and previous are disabled and next and last are enabled;
    // with a single page all four are disabled.
    actPrima->setEnabled(page > 1);
    actPrecedente->setEnabled(page > 1);
    actSuccessiva->setEnabled(page < count);
    actUltima->setEnabled(page < count);
    if (lstMiniature->currentRow() != page - 1) {
        // Blocking signals keeps currentRowChanged from calling goToPage while the row is being
        // synchronised.
        const QSignalBlocker block(lstMiniature);
        lstMiniature->setCurrentRow(page - 1);
    }
}

} // namespace campionix
