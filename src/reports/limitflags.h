#pragma once

#include <QObject>

#include <array>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace campionix {

// The result boxes of the report card whose line is out of limit, marked while
// the card is on screen: a red border on a light red background (the box's
// usual look while it has the focus), the reason in the status line on focus
// and on hover, the count in `lblFuoriLimite` and a red mark beside the button
// of the results panel. Every change of a result or a limit judges its line
// again, so typing, loading, importing and clearing all show at once. Nothing
// is stored or printed differently.
class LimitFlags : public QObject {
    Q_OBJECT
  public:
    LimitFlags(QWidget* window, QLabel* panInfo, QLabel* lblFuoriLimite, QWidget* mark,
               QAbstractButton* resultsButton);

    void addLine(QLineEdit* result, QLineEdit* limit, QLineEdit* unit);

    int outOfLimit() const { return m_count; }
    // The reason a line is out of limit, empty when it is not.
    QString reasonOf(QLineEdit* result) const;

    static QString countText(int n);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Line {
        QLineEdit* result;
        QLineEdit* limit;
        QLineEdit* unit;
        QString reason;
    };
    void judge(size_t line);
    void paint(const Line& line);
    void showCount();

    QLabel* m_panInfo;
    QLabel* m_label;
    QWidget* m_mark;
    QAbstractButton* m_results;
    std::vector<Line> m_lines;
    int m_count = 0;
};

} // namespace campionix
