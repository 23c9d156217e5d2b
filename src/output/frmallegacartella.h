#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace campionix {

class Picture;
class PictureButton;

// Attached files: the folder inside the program folder, and the names it accepts.
namespace Attachments {

QString folderName(); // "Documenti_Allegati"
QString folder();     // its path in the program folder
// A name that stays inside the folder: not empty, not "." or "..", no "/", "\" or NUL.
bool isBareName(const QString& name);
// The name a card can store for a picked file: trimmed, in the archive's code page,
// at most 250 characters with the extension kept. The copy is made under this name,
// so a stored card always names a file that exists.
QString storableName(const QString& name);

} // namespace Attachments

// The attachments of a card: three slots of file name and description. Choosing a file
// copies it into the attachment folder at once; Applica returns the slots to the calling
// card (the window named by the mode word in lblMemory), Annulla returns nothing.
class TfrmAllegaCartella : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAllegaCartella(QWidget* owner = nullptr);

    Picture* imgLogo;
    QLineEdit* txtFile01;
    PictureButton* imgCancella01;
    QPushButton* btnSfoglia01;
    QPushButton* btnApri01;
    QLineEdit* txtDesc01;
    QLineEdit* txtFile02;
    PictureButton* imgCancella02;
    QPushButton* btnSfoglia02;
    QPushButton* btnApri02;
    QLineEdit* txtDesc02;
    QLineEdit* txtFile03;
    PictureButton* imgCancella03;
    QPushButton* btnSfoglia03;
    QPushButton* btnApri03;
    QLineEdit* txtDesc03;
    QPushButton* btnApplica;
    QPushButton* btnAnnulla;
    QLabel* lblMemory;

    // Slot n (1 to 3).
    QLineEdit* txtFile(int n) const;
    QLineEdit* txtDesc(int n) const;

    // Fills the slots from the caller's hidden labels lblFile01..lblDesc03.
    void loadFrom(const QWidget* caller);

    void btnSfogliaClick(int n);
    void btnApriClick(int n);
    void imgCancellaClick(int n);
    void btnApplicaClick();
    void btnAnnullaClick();

    static QString dialogTitle() { return QStringLiteral("Selezionare il file da allegare:"); }
    // Every file. "*.*" shows every file only on Windows; elsewhere it would hide the
    // names without a dot, so there the pattern is "*".
    static QString dialogFilter() {
#ifdef Q_OS_WIN
        return QStringLiteral("Tutti i file (*.*)");
#else
        return QStringLiteral("Tutti i file (*)");
#endif
    }
    static QString overwriteQuestion();

  protected:
    // Delete in a name box empties the slot, as its clear icon does.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Slot {
        QLineEdit* file;
        PictureButton* clear;
        QPushButton* browse;
        QPushButton* open;
        QLineEdit* desc;
    };
    std::array<Slot, 3> m_slots;
    // Copies `source` into the folder as `name`; false (with the warning shown) when it cannot.
    bool copyIn(const QString& source, const QString& name);
};

// Opens the attachments of `caller` ("clienti", "parametri" or "rapporti") modally.
void openAttachments(QWidget* caller, const QString& mode);

} // namespace campionix
