/*
 * Shows how one parameter's results for one client change across the yearly archives. A table
 * model holds the points found, a Qt chart plots the numeric ones, and buttons save the chart as
 * PNG, print chart and table on one landscape page, or open a row's report in the owning report
 * card. btnMostraClick scans the archives, loads the model and calls draw, which rebuilds every
 * series and axis from the model and may replace the chart by a warning in lblAvviso.
 * m_shownClient and m_shownParameter keep the last search, so chart and print titles follow it
 * rather than the boxes' current text.
 */
#include "reports/frmandamento.h"

#include "output/pageengine.h"
#include "output/printing.h"
#include "reports/frmrapporti.h"
#include "reports/reportfields.h"
#include "storage/archivio.h"
#include "storage/codepage.h"
#include "storage/durablefile.h"
#include "storage/records.h"
#include "ui/aids.h"
#include "ui/appcontext.h"
#include "ui/formats.h"
#include "ui/framedwindow.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace campionix {

namespace {

const QColor kCrimson(220, 20, 60);
const QColor kLine(0x2F, 0x6F, 0xB0);
// Used for out-of-limit rows in the table, the red chart markers and the warning label.
const QColor kOut(0xD0, 0x18, 0x18);
const QColor kLimit(0xB0, 0x5A, 0x00);

// Shared by the table header and the printed table; kColumns and the six texts of rowTexts must
// match this count.
const char16_t* const kHeadings[] = {u"Data", u"Rapporto n.", u"Risultato", u"U.M.", u"Limite", u"Esito"};
constexpr int kColumns = 6;
// Widths of the columns in the printed table, in characters.
constexpr int kPrintWidths[] = {12, 16, 18, 14, 22, 14};

// autoDefault is off so that pressing Enter in a box does not press a button; Enter is handled by
// the Aids hooks in build.
QPushButton* button(QWidget* parent, const char* name, const QString& text, int width = 150) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1StringView(name));
    b->setAccessibleName(text);
    b->setFixedSize(width, 32);
    b->setAutoDefault(false);
    return b;
}

QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setFont(makeFont(QStringLiteral("Tahoma"), 9, true));
    l->setBuddy(buddy);
    return l;
}

// Units are compared trimmed and ASCII-lowercased, so "mg/l" and " MG/L" count as one unit in
// draw.
QString unitKey(const QString& unit) {
    return lowerAscii(trimmed(unit));
}

// A value axis on round steps (1, 2, 2.5 or 5 times a power of ten), four to eight of them: the
// one that ends lowest, so the highest point sits near the top.
struct AxisRange {
    double min;
    double max;
    int ticks;
    int decimals; // of the step: "20" and "2,5", never "20,0"
};
// Steps from a tenth of span/8 up to span/4 are tried; low is rounded down and high up to
// multiples of each, and only 4 to 8 divisions qualify. For 0 to 10.5, step 1 gives 11 divisions
// and is skipped, step 2 gives 0 to 12 in 6 and wins, step 2.5 gives 0 to 12.5 which is wider.
AxisRange roundAxis(double low, double high) {
    const double span = high - low;
    double step = 0;
    double min = 0;
    double max = 0;
    for (int k = int(std::floor(std::log10(span / 8))) - 1; k <= int(std::ceil(std::log10(span / 4))); ++k)
        for (double f : {1.0, 2.0, 2.5, 5.0}) {
            const double s = f * std::pow(10.0, k);
            const double lo = std::floor(low / s) * s;
            const double hi = std::ceil(high / s) * s;
            const long steps = std::lround((hi - lo) / s);
            if (steps < 4 || steps > 8) continue;
            // The comparison is strict, so on equal widths the earlier, smaller step stays.
            if (step == 0 || hi - lo < max - min - 1e-9 * span) {
                step = s;
                min = lo;
                max = hi;
            }
        }
    // When no step gives 4 to 8 divisions the raw range is used with 5 ticks and 2 decimals.
    if (step == 0) return {low, high, 5, 2};
    // The step is multiplied by 10 until whole, at most 8 times: 2.5 needs 1 decimal, 0.05 needs
    // 2.
    int decimals = 0;
    for (double scaled = step; decimals < 8 && std::abs(scaled - std::round(scaled)) > 1e-9 * scaled;
         scaled *= 10)
        ++decimals;
    // Ticks count both ends: 0 to 12 by 2 gives 7.
    return {min, max, static_cast<int>(std::lround((max - min) / step)) + 1, decimals};
}

// Every series uses this start-of-day time as x, so points and limits line up with the date axis.
qint64 msecs(const QDate& d) {
    return d.startOfDay().toMSecsSinceEpoch();
}

} // namespace

// ---- Table ----

void TrendTableModel::setPoints(std::vector<TrendPoint> points) {
    // A full reset makes attached views re-read the row count and every cell.
    beginResetModel();
    m_points = std::move(points);
    endResetModel();
}

int TrendTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_points.size());
}

int TrendTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// NotJudged leaves the switch to share the closing text with any other value.
QString TrendTableModel::verdictText(const Limits::Judgement& j) {
    switch (j.verdict) {
    case Limits::Verdict::Conforms:
        return QStringLiteral("Conforme");
    case Limits::Verdict::OutOfLimit:
        return QStringLiteral("Fuori limite");
    case Limits::Verdict::NotJudged:
        break;
    }
    return QStringLiteral("Non valutato");
}

// Both the view and printout use these texts, so screen and paper agree; an invalid date gives an
// empty cell, and a row out of range throws from at().
QStringList TrendTableModel::rowTexts(int row) const {
    const TrendPoint& p = m_points.at(static_cast<size_t>(row));
    return {p.date.isValid() ? Formats::shortDate(p.date) : QString(),
            numberWithYear(p.number, p.year),
            p.result,
            p.unit,
            p.limit,
            verdictText(p.judgement)};
}

QVariant TrendTableModel::data(const QModelIndex& index, int role) const {
    // Rows past the end are refused before at() is reached.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TrendPoint& p = m_points.at(static_cast<size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rowTexts(index.row()).at(index.column());
    case Qt::ForegroundRole:
        if (p.judgement.verdict == Limits::Verdict::OutOfLimit) return kOut;
        return {};
    case Qt::TextAlignmentRole:
        // Date and the columns from Risultato on are centred; only the report number is
        // left-aligned.
        return QVariant::fromValue(
            index.column() == 0 || index.column() >= 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TrendTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    return QString::fromUtf16(kHeadings[section]);
}

// ---- Window ----

TfrmAndamento::TfrmAndamento(TfrmRapporti* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_owner(owner) {
    Formats::apply();
    setObjectName(QStringLiteral("frmAndamento"));
    setWindowTitle(QStringLiteral(" Andamento di un parametro nel tempo"));
    setAccessibleName(QStringLiteral("Andamento di un parametro nel tempo"));
    m_model = new TrendTableModel(this);
    build();

    // The card's client, and the parameter of the line the user is on (else the first one given).
    txtCliente->setText(trimmed(owner->txtCliente->text()));
    // The first loop takes the parameter of the line holding the focused box; if none is focused
    // or its parameter is empty, the second takes the first non-empty parameter line.
    QString parameter;
    QWidget* focus = QApplication::focusWidget();
    for (int line = 1; line <= kReportLines && parameter.isEmpty(); ++line)
        for (int c = 0; c < static_cast<int>(kReportLineColumns.size()); ++c)
            if (owner->lineBox(line, c) == focus) parameter = trimmed(owner->txtParametro(line)->text());
    for (int line = 1; line <= kReportLines && parameter.isEmpty(); ++line)
        parameter = trimmed(owner->txtParametro(line)->text());
    // The list is filled while the box is still empty, then the chosen parameter is put in its
    // text.
    fillParameters();
    cboParametro->setEditText(parameter);
    txtCliente->setFocus(Qt::OtherFocusReason);
}

void TfrmAndamento::build() {
    FrameStyle style = FrameStyle::grey();
    style.insideSpacing = 8;
    const FramedWindow frame = framePanel(this, QStringLiteral("panAndamento"), style);
    auto* panel = frame.panel;
    auto* v = frame.inside;

    // What to look for.
    auto* ask = new QHBoxLayout;
    ask->setSpacing(8);
    txtCliente = new QLineEdit(panel);
    txtCliente->setObjectName(QStringLiteral("txtCliente"));
    txtCliente->setMaxLength(reportCapacity("Cliente"));
    txtCliente->setAccessibleName(QStringLiteral("Committente"));
    txtCliente->setFont(makeFont(QStringLiteral("Verdana"), 10, true));
    cboParametro = new QComboBox(panel);
    cboParametro->setObjectName(QStringLiteral("cboParametro"));
    cboParametro->setEditable(true);
    // Typed text is not added to the list of parameters.
    cboParametro->setInsertPolicy(QComboBox::NoInsert);
    cboParametro->lineEdit()->setMaxLength(reportCapacity("Parametro", 1));
    cboParametro->setAccessibleName(QStringLiteral("Parametro"));
    // A screen reader reaches the text box inside the list box on its own: same name.
    cboParametro->lineEdit()->setAccessibleName(cboParametro->accessibleName());
    cboParametro->setFont(makeFont(QStringLiteral("Verdana"), 10, true));
    cboParametro->setMinimumContentsLength(24);
    btnMostra = button(panel, "btnMostra", QStringLiteral("Mostra"), 120);
    ask->addWidget(caption(panel, QStringLiteral("Committente:"), txtCliente));
    ask->addWidget(txtCliente, 3);
    ask->addSpacing(10);
    ask->addWidget(caption(panel, QStringLiteral("Parametro:"), cboParametro));
    ask->addWidget(cboParametro, 2);
    ask->addWidget(btnMostra);
    v->addLayout(ask);

    lblAvviso = new QLabel(panel);
    lblAvviso->setObjectName(QStringLiteral("lblAvviso"));
    lblAvviso->setWordWrap(true);
    lblAvviso->setFont(makeFont(QStringLiteral("Tahoma"), 9, true));
    setTextColour(lblAvviso, kOut);
    // Stays hidden until draw or btnMostraClick has something to say.
    lblAvviso->hide();
    v->addWidget(lblAvviso);

    m_chart = new QChart;
    m_chart->setBackgroundRoundness(4);
    // Decimal comma on the value axis.
    m_chart->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    m_chart->setLocalizeNumbers(true);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setMargins(QMargins(6, 6, 6, 6));
    // The view takes ownership of m_chart.
    chtAndamento = new QChartView(m_chart, panel);
    chtAndamento->setObjectName(QStringLiteral("chtAndamento"));
    chtAndamento->setRenderHint(QPainter::Antialiasing);
    chtAndamento->setAccessibleName(QStringLiteral("Grafico dell'andamento del parametro"));
    chtAndamento->setMinimumHeight(300);
    v->addWidget(chtAndamento, 3);

    grdAndamento = new QTableView(panel);
    grdAndamento->setObjectName(QStringLiteral("grdAndamento"));
    grdAndamento->setAccessibleName(QStringLiteral("Risultati del parametro nel tempo"));
    grdAndamento->setModel(m_model);
    // The table is read-only and selects whole single rows, since a row stands for one report to
    // open.
    grdAndamento->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAndamento->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAndamento->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAndamento->verticalHeader()->hide();
    grdAndamento->verticalHeader()->setDefaultSectionSize(22);
    grdAndamento->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdAndamento->setMinimumHeight(150);
    v->addWidget(grdAndamento, 2);

    lblRigo03 = new QLabel(
        QStringLiteral("Per richiamare i dati di un rapporto, selezionarlo con un doppio clic."), panel);
    lblRigo03->setObjectName(QStringLiteral("lblRigo03"));
    setTextColour(lblRigo03, kCrimson);
    v->addWidget(lblRigo03);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSalvaImmagine = button(panel, "btnSalvaImmagine", QStringLiteral("Salva immagine"));
    btnStampa = button(panel, "btnStampa", QStringLiteral("Stampa"), 120);
    btnChiudi = button(panel, "btnChiudi", QStringLiteral("Chiudi"), 120);
    for (QPushButton* b : {btnSalvaImmagine, btnStampa, btnChiudi})
        buttons->addWidget(b);
    v->addLayout(buttons);
    btnSalvaImmagine->setToolTip(QStringLiteral("Salva il grafico in un'immagine PNG."));
    btnStampa->setToolTip(QStringLiteral("Stampa il grafico e la tabella su una pagina."));
    btnMostra->setToolTip(QStringLiteral("Cerca il parametro del committente in tutti gli archivi annuali."));

    // Enter moves from client to parameter, runs the search from the parameter, and on the table
    // opens the current row like a double click.
    Aids::enterMovesTo(txtCliente, cboParametro);
    Aids::onEnter(cboParametro, [this] { btnMostra->click(); });
    Aids::onEnter(grdAndamento, [this] {
        if (grdAndamento->currentIndex().isValid()) grdAndamentoDblClick(grdAndamento->currentIndex().row());
    });
    // When the client changes, the parameter list is rebuilt for the new client while the
    // parameter typed so far is kept.
    connect(txtCliente, &QLineEdit::editingFinished, this, [this] {
        const QString keep = cboParametro->currentText();
        guarded(this, [this] { fillParameters(); });
        cboParametro->setEditText(keep);
    });
    connect(btnMostra, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnMostraClick(); }); });
    connect(btnSalvaImmagine, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnSalvaImmagineClick(); }); });
    connect(btnStampa, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnStampaClick(); }); });
    // Chiudi closes with reject; only opening a report accepts.
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdAndamento, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { guarded(this, [this, i] { grdAndamentoDblClick(i.row()); }); });
    setTabOrder(txtCliente, cboParametro);
    setTabOrder(cboParametro, btnMostra);
    setTabOrder(btnMostra, grdAndamento);
    setTabOrder(grdAndamento, btnSalvaImmagine);
    setTabOrder(btnSalvaImmagine, btnStampa);
    setTabOrder(btnStampa, btnChiudi);

    // Fits a 1366 x 768 screen with the window's title bar.
    const QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // At most 1240 x 700, less on small screens so title bar and screen edges still fit.
    resize(std::min(1240, room.width() - 20), std::min(700, room.height() - 40));
    move(room.center() - rect().center());
    // With an empty model this draws an empty chart with no title.
    draw();
}

// Without this, the lambda connected to editingFinished in build could call fillParameters on a
// half-destroyed window.
TfrmAndamento::~TfrmAndamento() {
    // A box that loses the focus while the window goes must not reach it any more.
    txtCliente->disconnect(this);
}

QString TfrmAndamento::noResultMessage() {
    return QStringLiteral("Nessun risultato trovato per il parametro indicato.");
}

// The names come from trendParameters for the client text as typed.
void TfrmAndamento::fillParameters() {
    const QStringList found = trendParameters(app().programFolder(), txtCliente->text());
    const QString keep = cboParametro->currentText();
    cboParametro->clear();
    cboParametro->addItems(found);
    // Adding items to an empty editable box selects the first one and overwrites the text;
    // clearing the selection and restoring the text keeps what the user typed.
    cboParametro->setCurrentIndex(-1);
    cboParametro->setEditText(keep);
}

void TfrmAndamento::btnMostraClick() {
    const QString client = trimmed(txtCliente->text());
    const QString parameter = trimmed(cboParametro->currentText());
    // Both boxes are required; the focus goes to the first empty one.
    if (client.isEmpty() || parameter.isEmpty()) {
        Messages::warning(this, QStringLiteral("Attenzione: indicare il committente e il parametro."));
        (client.isEmpty() ? static_cast<QWidget*>(txtCliente) : cboParametro)->setFocus(Qt::OtherFocusReason);
        return;
    }
    TrendScan scan = scanTrend(app().programFolder(), client, parameter);
    // Stored before draw, which uses them for the chart title.
    m_shownClient = client;
    m_shownParameter = parameter;
    const QStringList unreadable = scan.unreadable;
    m_model->setPoints(std::move(scan.points));
    draw();
    // draw has just cleared the label, so the unreadable archives are appended after any unit
    // warning it set.
    if (!unreadable.isEmpty()) {
        const QString said = lblAvviso->isHidden() ? QString() : lblAvviso->text() + u' ';
        lblAvviso->setText(said + QStringLiteral("Archivi che non è stato possibile leggere: ") +
                           unreadable.join(QStringLiteral(", ")) + u'.');
        lblAvviso->show();
    }
    // Shown only when the scan found no row at all, numeric or not.
    if (m_model->rowCount() == 0) Messages::info(this, noResultMessage());
}

// The numeric results over time, the limits dashed, the results out of limit in red.
void TfrmAndamento::draw() {
    // removeAllSeries deletes the series, but removed axes go back to the caller and must be
    // deleted here.
    m_chart->removeAllSeries();
    for (QAbstractAxis* a : m_chart->axes()) {
        m_chart->removeAxis(a);
        delete a;
    }
    lblAvviso->hide();
    lblAvviso->clear();
    // Stays 0 whenever draw returns early with nothing plotted.
    m_plotted = 0;
    m_chart->setTitle(m_shownParameter.isEmpty() ? QString()
                                                 : m_shownParameter + QStringLiteral(" — ") + m_shownClient);

    std::vector<const TrendPoint*> numeric;
    QStringList units;
    QStringList unitKeys;
    for (const TrendPoint& p : m_model->points()) {
        // Only points with a numeric value and a valid date are plotted; the rest stay in the
        // table only.
        if (!p.value || !p.date.isValid()) continue;
        numeric.push_back(&p);
        if (!unitKeys.contains(unitKey(p.unit))) {
            unitKeys << unitKey(p.unit);
            // The first spelling of each unit is shown, an empty unit as "senza unità".
            units << (trimmed(p.unit).isEmpty() ? QStringLiteral("senza unità") : trimmed(p.unit));
        }
    }
    // Results in different units cannot share one scale, so the chart stays empty and printout
    // prints the warning instead.
    if (units.size() > 1) {
        lblAvviso->setText(
            QStringLiteral("Attenzione: i risultati sono espressi in unità di misura diverse (") +
            units.join(QStringLiteral(", ")) + QStringLiteral("): il grafico non viene disegnato."));
        lblAvviso->show();
        return;
    }
    if (numeric.empty()) return;

    auto* results = new QLineSeries;
    results->setName(QStringLiteral("Risultati"));
    results->setPen(QPen(kLine, 2));
    results->setPointsVisible(true);
    results->setColor(kLine);
    auto* out = new QScatterSeries;
    out->setName(QStringLiteral("Fuori limite"));
    out->setColor(kOut);
    out->setBorderColor(kOut.darker(130));
    out->setMarkerSize(11);
    auto* highs = new QLineSeries;
    highs->setName(QStringLiteral("Limite massimo"));
    auto* lows = new QLineSeries;
    lows->setName(QStringLiteral("Limite minimo"));
    for (QLineSeries* s : {highs, lows}) {
        QPen pen(kLimit, 1.6);
        pen.setStyle(Qt::DashLine);
        s->setPen(pen);
    }

    // The range starts at the first value and widens to every result and drawn limit, so dashed
    // lines stay inside the axis.
    double lo = numeric.front()->value.value_or(0);
    double hi = lo;
    for (const TrendPoint* p : numeric) {
        const qreal x = static_cast<qreal>(msecs(p->date));
        const double y = *p->value;
        results->append(x, y);
        // Out-of-limit points are repeated in a red scatter series drawn over the line.
        if (p->judgement.verdict == Limits::Verdict::OutOfLimit) out->append(x, y);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
        // A limit written in another unit than the result's is not drawn on the result's scale.
        if (const std::optional<Limits::Limit> l = Limits::readLimit(p->limit);
            l && Limits::inLineUnit(*l, p->limit, p->unit)) {
            // A limit not of Minimum kind has an upper bound, one not of Maximum kind a lower
            // bound, so a range adds to both lines.
            if (l->kind != Limits::LimitKind::Minimum) {
                highs->append(x, l->high);
                lo = std::min(lo, l->high);
                hi = std::max(hi, l->high);
            }
            if (l->kind != Limits::LimitKind::Maximum) {
                lows->append(x, l->low);
                lo = std::min(lo, l->low);
                hi = std::max(hi, l->low);
            }
        }
    }
    m_chart->addSeries(results);
    for (QLineSeries* s : {highs, lows}) {
        if (s->count() == 0) {
            delete s;
            continue;
        }
        // One day alone still shows its limit as a short line.
        if (s->count() == 1) s->append(s->at(0).x() + 86400000.0, s->at(0).y());
        m_chart->addSeries(s);
    }
    // Unused series are deleted so the legend shows no empty entries.
    if (out->count() > 0)
        m_chart->addSeries(out);
    else
        delete out;

    auto* axisX = new QDateTimeAxis;
    axisX->setFormat(QStringLiteral("dd/MM/yyyy"));
    axisX->setTitleText(QStringLiteral("Data"));
    // front and back are taken as the earliest and latest dates, so the order of the scanned
    // points sets the axis range.
    const QDate first = numeric.front()->date;
    const QDate last = numeric.back()->date;
    // The span is at least one day and the padding 5% of it, at least one day: 200 days give 10
    // days each side; ticks are span + 1, kept between 2 and 8.
    const qint64 span = std::max<qint64>(first.daysTo(last), 1);
    const qint64 pad = std::max<qint64>(1, span / 20);
    axisX->setRange(first.addDays(-pad).startOfDay(), last.addDays(pad).startOfDay());
    axisX->setTickCount(std::clamp(static_cast<int>(span) + 1, 2, 8));
    auto* axisY = new QValueAxis;
    const QString unit = trimmed(numeric.front()->unit);
    axisY->setTitleText(unit);
    // From 0 unless something is negative (a count never goes below 0), to a little above the highest.
    const double bottom = std::min(lo, 0.0);
    // Results 3 to 10 give bottom 0, margin 0.5 and roundAxis(0, 10.5), an axis 0 to 12 by 2; when
    // hi equals bottom the margin is 10% of hi, at least 1.
    const double margin = hi > bottom ? (hi - bottom) * 0.05 : std::max(std::abs(hi) * 0.1, 1.0);
    const AxisRange range = roundAxis(lo >= 0 ? 0.0 : lo - margin, hi + margin);
    axisY->setRange(range.min, range.max);
    axisY->setTickCount(range.ticks);
    // A printf-style format such as "%.0f" for a step of 2, "%.1f" for 2.5.
    axisY->setLabelFormat(QStringLiteral("%.") + QString::number(range.decimals) + u'f');
    m_chart->addAxis(axisX, Qt::AlignBottom);
    m_chart->addAxis(axisY, Qt::AlignLeft);
    // Both axes are attached to every series added above, limits and markers included.
    for (QAbstractSeries* s : m_chart->series()) {
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    m_plotted = static_cast<int>(numeric.size());
}

// The chart is laid out at `layout` and the scene rendered into an image `scale` times larger, so
// 1100 x 420 at 2 gives 2200 x 840 pixels.
QImage TfrmAndamento::chartPicture(const QSize& layout, double scale) const {
    QImage img(layout * scale, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    // Laid out at `layout` for the picture, then given back its size on screen.
    const QSizeF shown = m_chart->size();
    m_chart->resize(layout);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    chtAndamento->scene()->render(&p, QRectF(QPointF(0, 0), QSizeF(img.size())),
                                  QRectF(QPointF(0, 0), layout));
    p.end();
    m_chart->resize(shown);
    return img;
}

void TfrmAndamento::btnSalvaImmagineClick() {
    QString path = FileChooser::save(this, QStringLiteral("Salva l'immagine del grafico"),
                                     QStringLiteral("Immagine PNG (*.png)"),
                                     app().path(QStringLiteral("Andamento.png")));
    if (path.isEmpty()) return;
    // ".png" is added when missing, in any case of letters.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
    // A view never shown has an empty size; 1100 x 420 is used then.
    const QSize view = chtAndamento->size().isEmpty() ? QSize(1100, 420) : chtAndamento->size();
    // The PNG is encoded in memory so the file is written in a single replaceFileDurably call,
    // whose error text goes into the warning.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    chartPicture(view, 2).save(&buffer, "PNG");
    QString error;
    if (!replaceFileDurably(path, bytes, &error))
        Messages::warning(
            this,
            QStringLiteral("Attenzione: non è stato possibile salvare l'immagine del grafico.\r\n\r\n") +
                error);
}

PageReport TfrmAndamento::printout() const {
    constexpr double kWidth = 277;
    constexpr double kChartTop = 9;
    constexpr double kChartHeight = 100;
    constexpr double kTableTop = kChartTop + kChartHeight + 3;
    // The table starts 3 below the chart at 112 and is 70 high, ending 8 above the page bottom at
    // 190 where the footer sits from 184.
    constexpr double kTableHeight = 190 - kTableTop - 8;
    PageReport report(QStringLiteral("Andamento di un parametro"),
                      {
                          TextBox{.name = QStringLiteral("txtTitolo"),
                                  .rect = QRectF(0, 0, kWidth, 6),
                                  .points = 10,
                                  .hAlign = HAlign::Center,
                                  .vAlign = VAlign::Middle,
                                  .wrap = false,
                                  .background = QColor(0x70, 0x80, 0x90),
                                  .color = Qt::white,
                                  .bold = true,
                                  .family = QStringLiteral("Verdana")},
                          PictureBox{.name = QStringLiteral("imgGrafico"),
                                     .rect = QRectF(0, kChartTop, kWidth, kChartHeight),
                                     .anchor = Anchor::Center},
                          TextBox{.name = QStringLiteral("txtTabella"),
                                  .rect = QRectF(3, kTableTop, kWidth - 3, kTableHeight),
                                  .points = 8,
                                  .wrap = false,
                                  .family = QStringLiteral("Courier New")},
                          TextBox{.name = QStringLiteral("txtPagina"),
                                  .rect = QRectF(0, 190 - 6, kWidth, 5),
                                  .points = 8,
                                  .hAlign = HAlign::Center,
                                  .vAlign = VAlign::Middle,
                                  .wrap = false,
                                  .background = QColor(0x70, 0x80, 0x90),
                                  .color = Qt::white,
                                  .text = QStringLiteral("Stampa eseguita in data [DATE]"),
                                  .bold = true,
                                  .family = QStringLiteral("Verdana"),
                                  .expandDate = true},
                      });
    report.setLandscape();
    report.text(QStringLiteral("txtTitolo"))
        .setText(QStringLiteral("Andamento del parametro ") + m_shownParameter + QStringLiteral(" per ") +
                 m_shownClient);
    // With a warning shown, its text heads the table box and the picture stays empty.
    if (!lblAvviso->isHidden()) {
        report.text(QStringLiteral("txtTabella")).addLine(lblAvviso->text());
    } else {
        // Laid out in the proportions of its box.
        const QSize layout(1108, static_cast<int>(1108 * kChartHeight / kWidth));
        report.picture(QStringLiteral("imgGrafico")).setPicture(chartPicture(layout, 2.5));
    }
    // The table: as many of the latest rows as the page holds.
    TextBox& table = report.text(QStringLiteral("txtTabella"));
    // Each cell is padded or cut to its print width with one blank between: 96 characters of cells
    // plus 5 blanks per line.
    auto row = [](const QStringList& cells) {
        QString line;
        for (int c = 0; c < kColumns; ++c)
            line += cells.at(c).leftJustified(kPrintWidths[c], u' ', true) +
                    (c + 1 < kColumns ? QStringLiteral(" ") : QString());
        return line;
    };
    QStringList headings;
    for (const char16_t* h : kHeadings)
        headings << QString::fromUtf16(h);
    table.addLine(row(headings));
    const int rows = m_model->rowCount();
    // With 25 rows, from is 6: the note names the 6 oldest and rows 6 to 24 are printed.
    const int room = 19;
    const int from = std::max(0, rows - room);
    if (from > 0)
        table.addLine(QStringLiteral("(i %1 risultati più vecchi sono nella tabella a video)").arg(from));
    for (int r = from; r < rows; ++r)
        table.addLine(row(m_model->rowTexts(r)));
    return report;
}

void TfrmAndamento::btnStampaClick() {
    PageReport report = printout();
    // The footer box is marked to expand its date, and prepare receives today's date.
    report.prepare(app().today());
    Printing::print(this, report);
}

// The report of a row in the report card, on its year's archive as the chooser opens it.
void TfrmAndamento::grdAndamentoDblClick(int row) {
    // Also reached from Enter on the table, so the row is checked again.
    if (row < 0 || row >= m_model->rowCount()) return;
    const TrendPoint& p = m_model->points().at(static_cast<size_t>(row));
    TSchedaRapporto report;
    try {
        TArchivioSchede archive(p.archive, TSchedaRapporto::Size);
        // Positions are 1-based; a position past the archive's end is turned into an ArchiveError
        // so it shares the same message path.
        if (p.position > archive.count()) throw ArchiveError(QStringLiteral("rapporto non più presente"));
        archive.seek(p.position - 1);
        archive.readNext(report);
        archive.close();
    } catch (const ArchiveError&) {
        // On any archive error the window stays open and the report card is left unchanged.
        Messages::error(this, archiveAccessMessage());
        return;
    }
    // The report card is switched to the row's archive and year before showing the record, then
    // the dialog accepts.
    m_owner->lblFile->setText(p.archive);
    m_owner->setWindowTitle(QStringLiteral(" Campionix - Rapporti di prova anno ") + p.year);
    m_owner->showRecord(report, p.position);
    accept();
}

void openTrend(TfrmRapporti* reportCard) {
    // If the dialog is deleted while the modal loop runs, the QPointer becomes null and the delete
    // does nothing.
    QPointer<TfrmAndamento> window = new TfrmAndamento(reportCard);
    runModal(window);
    delete window.data();
}

} // namespace campionix
