/*
 * A list window that first asks for search filters and then lists the matching records. The
 * constructor builds a start panel with a labelled line edit for each SearchField, placed column
 * by column, and stacks it with the list panel of ListWindow so that only one of them shows at a
 * time. Pressing Cerca shows a waiting label, adds each given filter to an IndexScan over the
 * archive path and record size, and hands the scan to fill; on success the stack switches to the
 * list, while on an archive error a message is shown and the filters stay on screen. m_boxes and
 * m_fields run in parallel: the box at index i filters on the field definition at index i.
 */
#include "output/searchwindow.h"

#include "core/archiveindex.h"
#include "storage/archivio.h"
#include "storage/record.h"
#include "storage/scanner.h"
#include "ui/aids.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <stdexcept>

namespace campionix {

namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

void colour(QWidget* w, const QColor& c) {
    // Only WindowText changes, which tints a label's text.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

} // namespace

SearchWindow::SearchWindow(QWidget* owner, const QString& name, const QString& caption,
                           const QString& listTitle, const RecordLayout& layout, LineBuilder line,
                           std::span<const SearchField> fields, int columns)
    : ListWindow(owner, name, caption, listTitle, layout.size, line), m_layout(layout) {
    // The two panels share one place and one size; one shows at a time.
    auto* stack = new QWidget(this);
    m_stack = new QStackedLayout(stack);

    panAvvio = new QWidget(stack);
    panAvvio->setObjectName(QStringLiteral("panAvvio"));
    auto* column = new QVBoxLayout(panAvvio);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* imgSpiega = new Picture(QStringLiteral("banner_elenco"), QSize(960, 64), panAvvio);
    imgSpiega->setObjectName(QStringLiteral("imgSpiega"));
    column->addWidget(imgSpiega, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    lblRigo04 =
        label(panAvvio, QStringLiteral("lblRigo04"),
              QStringLiteral("Immettere nei campi prescelti una o più parole consecutive presenti nelle "
                             "schede da trovare e premere il pulsante Cerca."));
    lblRigo04->setWordWrap(true);
    lblRigo05 = label(panAvvio, QStringLiteral("lblRigo05"),
                      QStringLiteral("Lasciare in bianco tutti gli altri campi."));
    lblRigo06 =
        label(panAvvio, QStringLiteral("lblRigo06"),
              QStringLiteral("Per ogni ricerca è possibile utilizzare uno o più campi contemporaneamente."));
    for (QLabel* l : {lblRigo04, lblRigo05, lblRigo06})
        column->addWidget(l);
    column->addSpacing(8);

    QFont boxFont;
    boxFont.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    boxFont.setPointSize(12);
    boxFont.setBold(true);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(4);
    // Rounds up: 7 fields in 3 columns make 3 rows, placing fields 0 to 2 in column 0, 3 to 5 in
    // column 1 and 6 in column 2.
    const int rows =
        static_cast<int>((fields.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
    int n = 0;
    for (const SearchField& f : fields) {
        const QString boxName = QLatin1StringView(f.name);
        const QString fieldName = QString::fromUtf16(f.field);
        const FieldDef* def = layout.find(fieldName);
        // Every search field has to exist in the record layout; otherwise construction fails with
        // a logic_error.
        if (!def) throw std::logic_error("search field missing from the record");
        const QString captionText = QString::fromUtf16(f.caption);
        QLabel* cap =
            label(panAvvio, QStringLiteral("lblCampo%1").arg(n + 1, 2, 10, QLatin1Char('0')), captionText);
        auto* box = new QLineEdit(panAvvio);
        box->setObjectName(boxName);
        box->setFont(boxFont);
        box->setMaxLength(32767);
        box->setAccessibleName(captionText);
        cap->setBuddy(box);
        Aids::focusRectangle(box, QStringLiteral("eff") + fieldName);
        // Each field takes two grid rows, caption above box: with 3 rows, field n = 4 goes to grid
        // rows 2 and 3 of column 1.
        const int r = (n % rows) * 2;
        const int c = n / rows;
        grid->addWidget(cap, r, c);
        grid->addWidget(box, r + 1, c);
        if (r > 0) grid->setRowMinimumHeight(r, 0);
        m_boxes.push_back(box);
        m_fields.push_back(def);
        ++n;
    }
    column->addLayout(grid);
    column->addStretch();

    lblAttendere = label(panAvvio, QStringLiteral("lblAttendere"),
                         QStringLiteral("Ricerca schede in corso. Attendere..."));
    colour(lblAttendere, QColor(0, 139, 139));
    QFont bold = lblAttendere->font();
    bold.setBold(true);
    lblAttendere->setFont(bold);
    // The waiting label shows only from a Cerca press until the search ends or the window closes;
    // lblConta and lblMemory never show and hold the count of given filters and the mode text.
    lblAttendere->hide();
    lblConta = label(panAvvio, QStringLiteral("lblConta"), QStringLiteral("0"));
    lblConta->hide();
    lblMemory = label(panAvvio, QStringLiteral("lblMemory"), QString());
    lblMemory->hide();
    btnAnnulla = new QPushButton(QStringLiteral("Chiudi"), panAvvio);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    btnCerca = new QPushButton(QStringLiteral("Cerca"), panAvvio);
    btnCerca->setObjectName(QStringLiteral("btnCerca"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblAttendere);
    buttons->addStretch();
    for (QPushButton* b : {btnAnnulla, btnCerca}) {
        b->setAccessibleName(b->text());
        b->setFixedSize(120, 32);
        b->setAutoDefault(true);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);

    // buildListPanel creates panContainer, which is stacked after the start panel; the start panel
    // shows first.
    buildListPanel(stack, true);
    m_stack->addWidget(panAvvio);
    m_stack->addWidget(panContainer);
    m_stack->setCurrentWidget(panAvvio);

    // Enter moves along the filters and round again; it never starts the search.
    for (size_t i = 0; i < m_boxes.size(); ++i)
        Aids::enterMovesTo(m_boxes[i], m_boxes[(i + 1) % m_boxes.size()]);
    QWidget* previous = nullptr;
    // Tab visits the filters in creation order, then Chiudi, then Cerca.
    for (QWidget* w : m_boxes) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    setTabOrder(previous, btnAnnulla);
    setTabOrder(btnAnnulla, btnCerca);
    setListTabOrder({txtTrova, btnTrova, lstRecords, btnStampa, btnChiudi});

    // pressed fires as the mouse button goes down, so the waiting label is already painted before
    // clicked runs the search.
    connect(btnCerca, &QPushButton::pressed, this, [this] { btnCercaMouseDown(); });
    connect(btnCerca, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnCercaClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { btnAnnullaClick(); });

    setContent(stack);
}

QString SearchWindow::mode() const {
    // The mode is read from the hidden label's text, trimmed.
    return lblMemory->text().trimmed();
}

void SearchWindow::showEvent(QShowEvent* event) {
    ListWindow::showEvent(event);
    // Shows that come from the window system are spontaneous and skip FormShow; only shows made by
    // the program reset the quick find and the focus.
    if (!event->spontaneous()) FormShow();
}

void SearchWindow::FormShow() {
    resetQuickFind();
    // The focus goes to the first filter only while the list panel is hidden; front() needs at
    // least one field.
    if (panContainer->isHidden()) m_boxes.front()->setFocus(Qt::OtherFocusReason);
}

void SearchWindow::btnCercaMouseDown() {
    lblAttendere->show();
    // repaint paints at once instead of waiting for the event loop, which stays busy while the
    // search runs.
    lblAttendere->repaint();
}

// Every given filter must match; a filter made only of blanks is not given and
// is left out entirely. With no filter every record is listed.
void SearchWindow::btnCercaClick() {
    // Called again so the waiting label shows however the click came.
    btnCercaMouseDown();
    ArchiveIndex::IndexScan scan(m_path, m_layout.size);
    int given = 0;
    for (size_t i = 0; i < m_boxes.size(); ++i)
        if (FieldFilter::isGiven(m_boxes[i]->text())) {
            ++given;
            // The box and its definition share index i; only filters that count as given reach the
            // scan.
            scan.addSearch(*m_fields[i], m_boxes[i]->text());
        }
    // Zero given filters means every record is listed.
    lblConta->setText(QString::number(given));
    try {
        fill(scan);
    } catch (const ArchiveError&) {
        lblAttendere->hide();
        Messages::plain(this, archiveAccessMessage());
        return;
    }
    m_stack->setCurrentWidget(panContainer);
    resetQuickFind();
    // The list opens with a reset quick find and the focus in its search box.
    txtTrova->setFocus(Qt::OtherFocusReason);
}

void SearchWindow::btnAnnullaClick() {
    reject();
}

void SearchWindow::done(int result) {
    // Overriding done hides the waiting label however the window is closed, so it does not show
    // when the window opens again.
    lblAttendere->hide();
    ListWindow::done(result);
}

} // namespace campionix
