/*
 * Runs the date picker dialog. It pairs a month calendar with a typed-date buffer that keystrokes
 * on the calendar's day grid build up and lblDataScritta echoes. The constructor finds the
 * calendar's inner day grid, its clickable viewport and its year box by Qt's internal object
 * names, and filters their events. eventFilter passes digits and separators to setTyped, which
 * echoes the text and moves the calendar once a four-digit year completes the date.
 * selectKeepingTyped raises m_selecting so that such moves survive the selectionChanged reset,
 * which any other selection change triggers. btnImportaDataClick prefers a valid typed date over
 * the selected day and writes it into the opener's line edit found through fieldOf.
 */
#include "reports/frmcalendario.h"

#include "storage/codepage.h"
#include "ui/appcontext.h"
#include "ui/formats.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace campionix {

namespace {

// Pairs a target word, as read from lblMemory, with the object name of the QLineEdit in the
// opening window that receives the date.
struct Target {
    const char* word;
    const char* field;
};
const Target kTargets[] = {
    {"rapporti_data", "txtData"},         {"rapporti_dataprel", "txtDataPrel"},
    {"rapporti_dataric", "txtDataRic"},   {"rapporti_datainizio", "txtDataInizio"},
    {"rapporti_datafine", "txtDataFine"},
};

const QString kHint =
    QStringLiteral("Scrivere la data (gg/mm/aaaa) o sceglierla sul calendario, poi premere Invio.");
const QString kNotADate = QStringLiteral("Data non riconosciuta: scriverla come gg/mm/aaaa, per esempio "
                                         "10/12/2026, con o senza le barre.");
// Ten characters is the length of a full date with slashes; at that length eventFilter still
// consumes further digits and separators but drops them.
constexpr int kMaxTyped = 10; // "10/12/2026"

bool isSeparator(QChar c) {
    return c == u'/' || c == u'.' || c == u'-';
}

// A year typed with two digits is of this century.
int yearOf(const QString& digits) {
    const int value = digits.toInt();
    // "27" gives 2027; a four-digit string is taken as it stands.
    return digits.size() == 2 ? 2000 + value : value;
}

} // namespace

TfrmCalendario::TfrmCalendario(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCalendario"));
    setWindowTitle(QStringLiteral(" Importazione data"));
    // Fixed border, no system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    Formats::apply();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    lblCampo001 = new QLabel(QStringLiteral("Importare una data:"), this);
    lblCampo001->setObjectName(QStringLiteral("lblCampo001"));
    QFont heading(QStringLiteral("Tahoma"), 11);
    heading.setBold(true);
    lblCampo001->setFont(heading);
    layout->addWidget(lblCampo001);

    // The date as it is typed on the calendar.
    auto* typedRow = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Data scritta:"), this);
    caption->setObjectName(QStringLiteral("titDataScritta"));
    lblDataScritta = new QLabel(this);
    lblDataScritta->setObjectName(QStringLiteral("lblDataScritta"));
    lblDataScritta->setFont(QFont(QStringLiteral("Verdana"), 11));
    lblDataScritta->setMinimumWidth(140);
    lblDataScritta->setAccessibleName(QStringLiteral("Data scritta"));
    typedRow->addWidget(caption);
    typedRow->addWidget(lblDataScritta, 1);
    layout->addLayout(typedRow);

    calAppuntamenti = new QCalendarWidget(this);
    calAppuntamenti->setObjectName(QStringLiteral("calAppuntamenti"));
    calAppuntamenti->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    calAppuntamenti->setFirstDayOfWeek(Qt::Monday);
    calAppuntamenti->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calAppuntamenti->setGridVisible(true);
    // Typed dates are read here, not by the calendar's own little editor.
    calAppuntamenti->setDateEditEnabled(false);
    calAppuntamenti->setSelectedDate(app().today());
    calAppuntamenti->setAccessibleName(QStringLiteral("Calendario"));
    calAppuntamenti->setMinimumSize(330, 230);
    layout->addWidget(calAppuntamenti);

    panInfo = new QLabel(kHint, this);
    panInfo->setObjectName(QStringLiteral("panInfo"));
    panInfo->setWordWrap(true);
    panInfo->setFont(QFont(QStringLiteral("Tahoma"), 9));
    panInfo->setFixedWidth(330);
    panInfo->setMinimumHeight(QFontMetrics(panInfo->font()).lineSpacing() * 3);
    panInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(panInfo);

    btnImportaData = new QPushButton(QStringLiteral("Importa"), this);
    btnImportaData->setObjectName(QStringLiteral("btnImportaData"));
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImportaData);
    buttons->addWidget(btnAnnulla);
    layout->addLayout(buttons);

    // Never shown: its text is the target word that btnImportaDataClick resolves through fieldOf,
    // and an unknown word means nothing is written back.
    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    btnImportaData->setDefault(true);
    connect(btnImportaData, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnImportaDataClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a day imports it.
    connect(calAppuntamenti, &QCalendarWidget::activated, this,
            [this] { guarded(this, [this] { btnImportaDataClick(); }); });
    // A day chosen on the calendar (arrows, mouse, year) takes over from the typed date.
    connect(calAppuntamenti, &QCalendarWidget::selectionChanged, this, [this] {
        // m_selecting is true only while selectKeepingTyped moves the calendar to a typed date, so
        // only that move keeps the buffer.
        if (!m_selecting) setTyped({});
    });

    // These are Qt's internal children of QCalendarWidget; if a lookup fails the pointer stays
    // null, its filter is not installed and typing, clicks or Enter in the year box fall back to
    // the calendar's own behaviour.
    m_days = calAppuntamenti->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    m_yearBox = calAppuntamenti->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    if (m_days) {
        m_days->installEventFilter(this);
        if (auto* view = qobject_cast<QAbstractScrollArea*>(m_days)) {
            m_dayCells = view->viewport();
            m_dayCells->installEventFilter(this);
        }
    }
    if (m_yearBox) m_yearBox->installEventFilter(this);
    // Shows the grey gg/mm/aaaa placeholder from the start.
    setTyped({});
    calAppuntamenti->setFocus(Qt::OtherFocusReason);
    // Frozen at the laid-out size, matching the fixed border chosen above.
    setFixedSize(sizeHint());
}

QString TfrmCalendario::fieldOf(const QString& targetWord) {
    // Linear search of kTargets with an exact, case-sensitive match; "rapporti_dataprel" gives
    // "txtDataPrel".
    for (const Target& t : kTargets)
        if (targetWord == QLatin1StringView(t.word)) return QLatin1StringView(t.field);
    return {};
}

TfrmCalendario::TypedDate TfrmCalendario::readTypedDate(const QString& typed) {
    QStringList parts;
    // With any separator the text is cut at every '/', '.' or '-', so mixed ones like "5.3-27"
    // pass; the checks below then require exactly three parts, one or two characters for day and
    // month and two or four for the year.
    if (std::any_of(typed.begin(), typed.end(), isSeparator)) {
        QString part;
        for (QChar c : typed) {
            if (isSeparator(c)) {
                parts << part;
                part.clear();
            } else {
                part += c;
            }
        }
        parts << part;
        if (parts.size() != 3 || parts[0].isEmpty() || parts[0].size() > 2 || parts[1].isEmpty() ||
            parts[1].size() > 2 || (parts[2].size() != 2 && parts[2].size() != 4))
            return {{}, kNotADate};
    } else if (typed.size() == 6 || typed.size() == 8) {
        // Without separators only six or eight characters are accepted, read at fixed positions:
        // "050327" splits into 05, 03, 27 and "05032027" into 05, 03, 2027.
        parts = {typed.left(2), typed.mid(2, 2), typed.mid(4)};
    } else {
        return {{}, kNotADate};
    }
    // Runs after the split so a letter anywhere, in either form, rejects the text.
    for (const QString& p : parts)
        for (QChar c : p)
            if (c < u'0' || c > u'9') return {{}, kNotADate};
    const int day = parts[0].toInt();
    const int month = parts[1].toInt();
    const int year = yearOf(parts[2]);
    // Only a four-digit year with leading zero, such as "0999", can fall below 1000 here.
    if (year < 1000) return {{}, kNotADate};
    // Day and month are padded to two digits so the messages show the date alike however it was
    // typed.
    const QString shown = QStringLiteral("%1/%2/%3")
                              .arg(day, 2, 10, QLatin1Char('0'))
                              .arg(month, 2, 10, QLatin1Char('0'))
                              .arg(year);
    // Checked before QDate(year, month, 1) is built, since that date would be invalid for a month
    // outside 1 to 12.
    if (month < 1 || month > 12)
        return {{}, QStringLiteral("La data %1 non esiste: i mesi vanno da 01 a 12.").arg(shown)};
    const int days = QDate(year, month, 1).daysInMonth();
    // With "31/04/2027" April has 30 days, so the message names the Italian month and its day
    // count instead of returning a date.
    if (day < 1 || day > days)
        return {{},
                QStringLiteral("La data %1 non esiste: %2 %3 ha %4 giorni.")
                    .arg(shown, QLocale(QLocale::Italian, QLocale::Italy).monthName(month))
                    .arg(year)
                    .arg(days)};
    return {QDate(year, month, day), {}};
}

void TfrmCalendario::startTyping(const QString& text) {
    // Only a single digit starts a new buffer, replacing whatever was typed; any other text is
    // ignored.
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') setTyped(text);
}

void TfrmCalendario::setTyped(const QString& typed) {
    m_typed = typed;
    if (typed.isEmpty()) {
        lblDataScritta->setText(QStringLiteral("gg/mm/aaaa"));
        lblDataScritta->setStyleSheet(QStringLiteral(
            "QLabel { color: #8A8A8A; background: white; border: 1px solid #9DB3C8; padding: 1px 6px; }"));
    } else {
        lblDataScritta->setText(typed);
        lblDataScritta->setStyleSheet(QStringLiteral(
            "QLabel { color: black; background: white; border: 1px solid #9DB3C8; padding: 1px 6px; }"));
    }
    // Every edit restores the hint and its colour, so an error left by btnImportaDataClick
    // disappears at the next keystroke.
    panInfo->setText(kHint);
    panInfo->setStyleSheet(QStringLiteral("QLabel { color: #2E4A66; }"));
    // With its four-digit year the date is complete: the calendar shows it.
    const QStringList parts = typed.split(QRegularExpression(QStringLiteral("[/.-]")));
    // With three parts the year part decides; otherwise only an eight-character run counts, as
    // "05032027". A two-digit year like "5/3/27" is not previewed, since more digits may follow,
    // but is still read on import.
    const bool fourDigitYear = parts.size() == 3 ? parts[2].size() == 4 : typed.size() == 8;
    if (fourDigitYear)
        if (const TypedDate t = readTypedDate(typed); t.date.isValid()) selectKeepingTyped(t.date);
}

void TfrmCalendario::selectKeepingTyped(const QDate& date) {
    // selectionChanged is emitted inside setSelectedDate, so the flag must be up before the call
    // and down right after.
    m_selecting = true;
    calAppuntamenti->setSelectedDate(date);
    m_selecting = false;
}

// The year typed in the calendar's header: the same day of that year is chosen, and the picker stays.
void TfrmCalendario::yearTyped() {
    // Commits text typed but not yet accepted by the spin box, so value() returns the new year.
    m_yearBox->interpretText();
    const int year = m_yearBox->value();
    const QDate shown = calAppuntamenti->selectedDate();
    // The day is clamped to the month's length in the new year: the 29th of February moved to a
    // non-leap year becomes the 28th.
    const QDate day(year, shown.month(), std::min(shown.day(), QDate(year, shown.month(), 1).daysInMonth()));
    // Leaving the box closes it in the header.
    if (m_days) m_days->setFocus(Qt::OtherFocusReason);
    // This change is not covered by m_selecting, so it also clears any typed date.
    calAppuntamenti->setSelectedDate(day);
    calAppuntamenti->setCurrentPage(day.year(), day.month());
}

bool TfrmCalendario::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the year box is consumed and goes no further; other keys reach the spin box
    // unchanged.
    if (watched == m_yearBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        guarded(this, [this] { yearTyped(); });
        return true;
    }
    if (watched == m_dayCells && event->type() == QEvent::MouseButtonPress) {
        // A click picks a day: the typed date is left.
        setTyped({});
        // Returning false lets the click still select the day.
        return false;
    }
    if (watched != m_days || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        guarded(this, [this] { btnImportaDataClick(); });
        return true;
    }
    // With an empty buffer Backspace passes through to the calendar.
    if (key->key() == Qt::Key_Backspace && !m_typed.isEmpty()) {
        setTyped(m_typed.chopped(1));
        return true;
    }
    // Control and Alt combinations pass through so shortcuts keep working.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString text = key->text();
    if (text.size() == 1 && ((text[0] >= u'0' && text[0] <= u'9') || isSeparator(text[0]))) {
        if (m_typed.size() < kMaxTyped) setTyped(m_typed + text);
        return true;
    }
    // Arrows and other keys go to the calendar; the selectionChanged they cause clears the typed
    // date.
    return false;
}

void TfrmCalendario::btnImportaDataClick() {
    QDate day = calAppuntamenti->selectedDate();
    // A non-empty buffer wins over the selected day.
    if (!m_typed.isEmpty()) {
        const TypedDate t = readTypedDate(m_typed);
        if (!t.date.isValid()) {
            // Stays open: the user corrects the date or picks a day.
            panInfo->setText(t.why);
            panInfo->setStyleSheet(QStringLiteral("QLabel { color: #B00020; font-weight: bold; }"));
            return;
        }
        day = t.date;
        // Brings the calendar to the typed date without clearing the buffer.
        selectKeepingTyped(day);
    }
    const QString name = fieldOf(trimmed(lblMemory->text()));
    // With no parent, an unknown word or no QLineEdit of that name nothing is written, yet the
    // dialog is still accepted.
    if (QWidget* owner = parentWidget(); owner && !name.isEmpty())
        if (auto* field = owner->findChild<QLineEdit*>(name)) field->setText(Formats::shortDate(day));
    accept();
}

} // namespace campionix
