#pragma once

#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

namespace campionix {

// The progress window of a long run over many items: "<what> n di N", a bar and
// Annulla. The window is modal to its owner and repaints at every step; a press
// of Annulla is seen at the next check, so the item in hand is finished first.
class ProgressSteps {
  public:
    ProgressSteps(QWidget* owner, const QString& title, const QString& what, int total);
    ~ProgressSteps();
    ProgressSteps(const ProgressSteps&) = delete;
    ProgressSteps& operator=(const ProgressSteps&) = delete;

    // Item n (1-based) is in hand.
    void begin(int n);
    bool cancelled() const;
    // Inside a long item: the window takes its events (repaints, Annulla).
    void keepAlive();

    QProgressDialog* dialog() const { return m_dialog; }

    // Tests: called at every begin() with the window and n (press Annulla with dialog.cancel()).
    static void setHook(std::function<void(QProgressDialog&, int)> hook);

  private:
    QProgressDialog* m_dialog;
    QWidget* m_owner;
    QString m_what;
    int m_total;
};

} // namespace campionix
