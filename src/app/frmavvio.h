/*
 * Declares the main menu window as a QWidget whose pictures and picture buttons are public fields,
 * so other code can reach them directly. It also declares a static web-site accessor and overrides
 * the close event.
 */
#pragma once

#include <QWidget>

namespace campionix {

class Picture;
class PictureButton;

// The main menu: the three working areas, information, help, credits, web site and exit.
class TfrmAvvio : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmAvvio(QWidget* parent = nullptr);

    PictureButton* imgInfo;
    PictureButton* imgBackup;
    Picture* imgIcona;
    Picture* imgTitolo;
    Picture* imgSottotitolo;
    PictureButton* imgGuida;
    PictureButton* imgClienti;
    PictureButton* btnClienti;
    PictureButton* infClienti;
    PictureButton* imgAnalisi;
    PictureButton* btnAnalisi;
    PictureButton* infAnalisi;
    PictureButton* imgRapporti;
    PictureButton* btnRapporti;
    PictureButton* infRapporti;
    PictureButton* imgSito;
    PictureButton* imgCopyright;
    PictureButton* imgEsci;

    // Static, so it can be called without a menu window existing.
    static QString webSite();

  protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace campionix
