#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

namespace campionix {

class Picture;
class PictureButton;

// The preview of the laboratory logo: the picture scaled into the box, proportions kept, centred.
class LogoPreview : public QWidget {
    Q_OBJECT
  public:
    explicit LogoPreview(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    QSize sizeHint() const override { return {298, 186}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QImage m_picture;
};

// The laboratory logo window: previews Logo.bmp, picks a JPEG or bitmap
// picture, puts back the built-in picture or a blank one, and writes the
// preview to Logo.bmp at its own size on Applica e chiudi.
class TfrmLogo : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLogo(QWidget* owner);

    void FormShow();
    void btnSfogliaClick();
    void imgEuroClick();
    void btnCancLogoClick();
    void btnApplicaClick();

    // The 2 x 2 white picture of the eraser.
    static QImage blankPicture();

    Picture* imgTitolo;
    LogoPreview* imgLogo;
    PictureButton* imgEuro;
    PictureButton* btnCancLogo;
    QPushButton* btnAnnulla;
    QPushButton* btnSfoglia;
    QPushButton* btnApplica;
    QLabel* imgTemp;
    QLabel* imgBianco;
};

} // namespace campionix
