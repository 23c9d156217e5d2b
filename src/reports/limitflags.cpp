/*
 * Marks out-of-limit results on the report card. Whenever the result, limit or unit box of a
 * registered line changes, the line is re-judged with Limits::outOfLimitSentence. A non-empty
 * sentence turns the result box red, becomes its tooltip and accessible description, and adds one
 * to a running count. That count drives the "Risultati fuori limite" label, the red mark and the
 * results button's description. An event filter on the result boxes repaints them on focus changes
 * and shows the reason in the info panel on focus or hover.
 */
#include "reports/limitflags.h"

#include "core/limits.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace campionix {

namespace {

const QString kFlagStyle =
    QStringLiteral("QLineEdit { background: #FFE1E1; border: 2px solid #D01818; padding: 0 2px; }");

} // namespace

// The window owns this object. showCount sets the label, mark and description before any line is
// added.
LimitFlags::LimitFlags(QWidget* window, QLabel* panInfo, QLabel* lblFuoriLimite, QWidget* mark,
                       QAbstractButton* resultsButton)
    : QObject(window), m_panInfo(panInfo), m_label(lblFuoriLimite), m_mark(mark), m_results(resultsButton) {
    // Room for the card's thirty lines is reserved up front.
    m_lines.reserve(30);
    showCount();
}

QString LimitFlags::countText(int n) {
    return QStringLiteral("Risultati fuori limite: ") + QString::number(n);
}

void LimitFlags::addLine(QLineEdit* result, QLineEdit* limit, QLineEdit* unit) {
    const size_t index = m_lines.size();
    m_lines.push_back({result, limit, unit, {}});
    // The lambda captures the line's index rather than a reference, so it still finds its line
    // after the vector grows; lines are only appended, so each index stays valid.
    auto again = [this, index] { judge(index); };
    for (QLineEdit* box : {result, limit, unit})
        connect(box, &QLineEdit::textChanged, this, again);
    result->installEventFilter(this);
    // Judged once at registration, so a line whose boxes already hold text is flagged and counted
    // at once.
    judge(index);
}

QString LimitFlags::reasonOf(QLineEdit* result) const {
    for (const Line& l : m_lines)
        if (l.result == result) return l.reason;
    return {};
}

void LimitFlags::judge(size_t index) {
    Line& line = m_lines[index];
    const QString reason =
        Limits::outOfLimitSentence(line.result->text(), line.limit->text(), line.unit->text());
    // An unchanged verdict returns here, so a keystroke that does not change it causes no repaint
    // or count change.
    if (reason == line.reason) return;
    const bool was = !line.reason.isEmpty();
    line.reason = reason;
    // The count moves by the change in state: clear to flagged adds 1, flagged to clear subtracts
    // 1, and one reason to another changes nothing.
    m_count += (reason.isEmpty() ? 0 : 1) - (was ? 1 : 0);
    line.result->setToolTip(reason);
    line.result->setAccessibleDescription(reason);
    paint(line);
    if (!reason.isEmpty() && line.result->hasFocus()) m_panInfo->setText(reason);
    showCount();
}

// The focus look wins while the box has the focus.
void LimitFlags::paint(const Line& line) {
    const bool flagged = !line.reason.isEmpty() && !line.result->hasFocus();
    const QString style = flagged ? kFlagStyle : QString();
    // The style sheet is set only when it differs from the current one.
    if (line.result->styleSheet() != style) line.result->setStyleSheet(style);
}

void LimitFlags::showCount() {
    // The text is always set, but the label and the mark are visible only while at least one
    // result is out of limit.
    m_label->setText(countText(m_count));
    m_label->setVisible(m_count > 0);
    m_mark->setVisible(m_count > 0);
    const QString said = m_count > 0 ? countText(m_count) : QString();
    m_mark->setToolTip(said);
    m_results->setAccessibleDescription(said);
}

bool LimitFlags::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only focus and hover events matter here. Returning false lets the box handle every event as
    // usual.
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Enter) return false;
    for (const Line& line : m_lines) {
        if (line.result != watched) continue;
        // Focus changes repaint, so the red look goes away on focus-in and comes back on
        // focus-out; hovering alone does not repaint.
        if (type != QEvent::Enter) paint(line);
        // Focus-in and hover show a flagged line's reason in the info panel; focus-out leaves the
        // panel as it is.
        if (type != QEvent::FocusOut && !line.reason.isEmpty()) m_panInfo->setText(line.reason);
        break;
    }
    return false;
}

} // namespace campionix
