#pragma once

#include "output/xlswriter.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QTableView;

namespace campionix {

class ExportGridModel;
class Picture;
class PictureButton;
class StatusHover;
struct RecordLayout;

// One column of an export window: its grid header and width, the record
// field it shows (and, when `joined` is given, a blank and a second field),
// and its title and width in the exported file.
struct ExportColumn {
    QString header;
    int gridWidth;
    QString field;
    QString joined;
    QString title;
    int width;
};

// What each export window is made of.
struct ExportSettings {
    QString objectName; // "frmExpClienti"
    QString caption;
    QString helpTopic;
    QString archivePath; // the archive to show
    const RecordLayout* layout;
    QString fileName;            // in the program folder
    QString worksheet;           // the sheet's name inside the file
    QList<ExportColumn> columns; // grid columns 1 ...; column 0 is the position
};

// The archive export windows: every card of an archive in a read-only grid,
// written on request to a spreadsheet file of the program folder that the
// system's spreadsheet program then opens.
class ExportWindow : public QDialog {
    Q_OBJECT
  public:
    Picture* imgLogo;
    PictureButton* cmdEsporta;
    Picture* icoHand;
    PictureButton* cmdGuida;
    PictureButton* cmdEsci;
    QTableView* grdRecords;
    QLabel* panInfo;

    ExportGridModel* grid() const { return m_model; }
    // The full path of the exported file.
    QString exportPath() const;

    void FormShow();
    void cmdEsportaClick();
    void cmdGuidaClick();
    void cmdEsciClick();

    static QString readySentence();
    static QString questionText();
    static QString successText();
    static QString failureText();
    // The refusal after an archive that could not be read whole: it names the archive file.
    static QString unreadArchiveText(const QString& archiveFile);

  protected:
    ExportWindow(ExportSettings settings, QWidget* owner);
    void showEvent(QShowEvent* event) override;

  private:
    void fillGrid();

    ExportSettings m_settings;
    ExportGridModel* m_model;
    StatusHover* m_status;
    bool m_filled = false;
    bool m_fillFailed = false;
};

} // namespace campionix
