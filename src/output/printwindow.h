#pragma once

#include "output/pageengine.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>

#include <memory>

class QPushButton;

namespace campionix {

class Picture;

// Built-in artwork as a picture for a template, on white, `size` pixels.
QImage artImage(const QString& art, const QSize& size);

// "Stampa eseguita in data dd/MM/yyyy alle ore HH:mm:ss", from one reading of the clock.
QString printDateLine(const QDateTime& when);

// The small modal window that prints a card or shows its preview: an explanatory picture, Annulla
// and Stampa / Mostra anteprima. Pressing the button fills the template from the card on screen,
// prepares it, prints or previews, and closes the window; a failure leaves it open with the
// general error message.
class PrintWindow : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Print, Preview };

    QWidget* imgLogo01;
    QPushButton* btnAnnulla;
    QPushButton* btnStampa;
    std::unique_ptr<PageReport> repDocumento;

    Mode mode() const { return m_mode; }
    void btnStampaClick();
    void btnAnnullaClick();

  protected:
    PrintWindow(Mode mode, const QString& objectName, const QString& caption, const QColor& gradientTop,
                std::unique_ptr<PageReport> report, QWidget* owner);
    // Step 2 onwards: fills the template from the card on screen.
    virtual void fill(PageReport& report) = 0;

  private:
    Mode m_mode;
};

} // namespace campionix
