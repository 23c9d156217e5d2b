#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace campionix {

class Picture;

// The login window: the first window of the program; closing it ends the program.
class TfrmPassword : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmPassword(QWidget* parent = nullptr);

    Picture* imgLogo;
    QLabel* lblRigo05;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdEsci;
    QPushButton* btnCambiaPassword;
    QLabel* lblMemory;

    void cmdOKClick();
    // Back from the password change window: empty password, focus in it.
    void comeBack();

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void updateOK();
};

// The password change window.
class TfrmCambiaPassword : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmCambiaPassword(QWidget* parent = nullptr);

    Picture* imgLogo;
    QLineEdit* txtPasswordOld;
    QLineEdit* txtPasswordNew;
    QLineEdit* txtConferma;
    QPushButton* cmdEsci;
    QPushButton* cmdOK;
    QLabel* lblMemory;

    void cmdOKClick();

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void updateOK();
};

} // namespace campionix
