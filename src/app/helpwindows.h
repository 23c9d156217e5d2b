#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace campionix {

class Picture;
class PictureButton;

// The maker's addresses.
namespace Maker {
QString email();   // "assistenza@campionix.it"
QString webSite(); // the site the main menu also opens
} // namespace Maker

// Link text: underlined, dark blue; orange while the mouse button is held down
// on it (or on the picture bound to it with `bindPicture`). A click performs the link.
class LinkText : public QAbstractButton {
    Q_OBJECT
  public:
    explicit LinkText(const QString& text, QWidget* parent = nullptr);
    // The picture acts as the link: pressing it colours the link, clicking it performs it.
    void bindPicture(PictureButton* picture);
    QColor currentColor() const;
    QSize sizeHint() const override;

    static QColor normalColor() { return QColor(0x00, 0x00, 0x8B); }
    static QColor pressedColor() { return QColor(0xFF, 0xA5, 0x00); }

  signals:
    void activated();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool m_pictureDown = false;
};

// The help window: one topic, chosen by the window that opens it, and the link to the user guide.
class TfrmGuida : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmGuida(QWidget* owner = nullptr);

    Picture* imgLogo;
    QLabel* lblTitolo;
    QPlainTextEdit* txtGuida;
    PictureButton* imgPDF;
    LinkText* lnkWeb;
    QPushButton* btnChiudi;

    void lnkWebClick();
};

// The information window, with the link for writing to the maker.
class TfrmInfo : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInfo(QWidget* owner = nullptr);

    Picture* imgLogo;
    LinkText* lnkWeb;
    PictureButton* imgEmail;
    QPushButton* btnChiudi;

    // The mail link, exactly as handed to the system.
    static QString mailLink();
    void lnkWebClick();
};

// The credits window, with the link to the maker's web site.
class TfrmSplash : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSplash(QWidget* owner = nullptr);

    Picture* imgLogo;
    LinkText* lnkWeb;
    PictureButton* imgWeb;
    QPushButton* btnChiudi;

    void lnkWebClick();
};

// Opening the windows: each use makes a fresh window owned by `owner`, shows it modally and destroys it.
void openHelpTopic(QWidget* owner, const QString& title);
void openInfo(QWidget* owner);
void openCredits(QWidget* owner);
// Makes every help button of the program open the help window.
void registerHelpWindow();

} // namespace campionix
