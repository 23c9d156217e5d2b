#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace campionix {

class Picture;

// The fiscal code buttons: a trimmed field of digits only is a company's code,
// which is its VAT number, and opens the VAT number check; anything else
// (empty included) opens the fiscal code check.
void openFiscalCodeCheck(QWidget* owner, const QString& fieldText);
// The other check buttons: each opens its window with the trimmed field text.
void openVatCheck(QWidget* owner, const QString& fieldText);
void openCardCheck(QWidget* owner, const QString& fieldText);
void openIbanCheck(QWidget* owner, const QString& fieldText);

// The frame shared by the four small check windows: the header banner, the
// instruction, one big text box and the two buttons on a light grey panel.
class CheckWindow : public QDialog {
    Q_OBJECT
  public:
    // The caller's text, already trimmed; a value longer than the box's limit is
    // kept whole, so the check can tell the user its length is wrong.
    void setValue(const QString& text);
    QLineEdit* box() const { return m_box; }

    Picture* imgLogo;
    QLabel* lblTitolo;
    QPushButton* btnControlla;
    QPushButton* btnChiudi;

    virtual void btnControllaClick() = 0;
    void btnChiudiClick();

  protected:
    struct Look {
        QString name;
        QString caption;
        QColor top;
        QString banner;
        QString instruction;
        QString boxName;
        int maxLength;
        QString spoken; // accessible name of the box
    };
    CheckWindow(const Look& look, QWidget* owner);

    void showEvent(QShowEvent* event) override;
    void FormShow();
    // A warning after which the window stays open with the focus in the box.
    void refuse(const QString& warning);

  private:
    QLineEdit* m_box;
    int m_limit;
};

class TfrmCodFisc : public CheckWindow {
    Q_OBJECT
  public:
    explicit TfrmCodFisc(QWidget* owner = nullptr);
    QLineEdit* txtCodFisc;
    void btnControllaClick() override;
};

class TfrmPartitaIva : public CheckWindow {
    Q_OBJECT
  public:
    explicit TfrmPartitaIva(QWidget* owner = nullptr);
    QLineEdit* txtPartitaIva;
    void btnControllaClick() override;
};

class TfrmCarta : public CheckWindow {
    Q_OBJECT
  public:
    explicit TfrmCarta(QWidget* owner = nullptr);
    QLineEdit* txtNumero;
    void btnControllaClick() override;
};

class TfrmIban : public CheckWindow {
    Q_OBJECT
  public:
    explicit TfrmIban(QWidget* owner = nullptr);
    QLineEdit* txtIban;
    void btnControllaClick() override;
};

} // namespace campionix
