#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressDialog;
class QPushButton;
class QTableWidget;

namespace campionix {

class Picture;
class StatusHover;

namespace Backup {
struct Check;
struct Result;
} // namespace Backup

// The backup window: a verified copy of every data file into one zip, and the
// restore of such a copy (checked whole, shown, confirmed, the current data
// saved automatically first). Opened from the main menu only, where no card is open.
class TfrmBackup : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmBackup(QWidget* owner = nullptr);

    Picture* imgBackup;
    QLabel* lblTitolo;
    QLabel* lblSpiegazione;
    QLabel* lblCartella;
    QPushButton* btnCrea;
    QPushButton* btnRipristina;
    QPushButton* btnVerifica;
    QPushButton* btnChiudi;
    QLabel* lblCopia;
    QTableWidget* grdRipristino;
    QLabel* panInfo;

    void btnCreaClick();
    void btnRipristinaClick();
    // The check of the folder: every history of the program folder, with its archive.
    void btnVerificaClick();

    // Texts the window shows (also for the guide and the tests).
    static QString restoreQuestion();
    // Why a folder inside the program folder is refused for a copy.
    static QString insideProgramFolderMessage(const QString& folder);
    // What a restore did: "Ripristinati 2 file; 6 erano già uguali alla copia."
    static QString restoreSummary(int restored, int unchanged);
    static QString refusalMessage(const Backup::Check& check);
    // Why an operation failed: the file concerned and the cause.
    static QString failureMessage(const Backup::Result& result);
    // The sentence added when the disk did not confirm the folder of some files put in place.
    static QString notSyncedNote(const QStringList& files);
    // The progress window of an operation (shown after a second; Annulla when `cancellable`).
    QProgressDialog* progressWindow(const QString& text, bool cancellable);

    // The folder a copy is proposed in: the last one used, else the user's home; never the
    // program folder nor a folder inside it.
    QString proposedFolder() const;

  private:
    QString settingsPath() const;
    QString remembered(const QString& key) const;
    QString rememberedFolder() const;
    void remember(const QList<QPair<QString, QString>>& values);
    void showFolder();
    void showTable(const QString& zip, const Backup::Check& check);

    StatusHover* m_hover = nullptr;
};

// Opens a fresh backup window owned by `owner`, modally.
void openBackup(QWidget* owner);

} // namespace campionix
