#pragma once

#include "core/cardhistory.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace campionix {

class CardArchive;
class StatusHover;

// The history of the card on screen: its versions, newest first, and for the
// one selected the fields that changed, with their values before and after.
// An earlier version can be put back on the card (unsaved), the table printed,
// and every history of the program folder verified. Opened from cmdStorico of
// the client, model and report cards.
class TfrmStorico : public QDialog {
    Q_OBJECT
  public:
    // `card` is the card window, `archive` its archive commands, `position` the
    // 1-based position of the card; `lineCaption` names a line of the card ("Riga %1
    // dei risultati"), empty for a card without lines.
    TfrmStorico(QWidget* card, CardArchive& archive, qint64 position, const QString& lineCaption);

    QLabel* lblTitolo;
    QTableWidget* grdVersioni;
    QLabel* lblModifiche;
    QTableWidget* grdModifiche;
    QPushButton* btnMostra;
    QPushButton* btnVerifica;
    QPushButton* btnStampa;
    QPushButton* btnChiudi;
    QLabel* panInfo;

    void btnMostraClick();
    void btnVerificaClick();
    void btnStampaClick();

    // The printed lines of the selected version's table.
    QStringList printedLines() const;

    // Verifies every history of the program folder and tells the user what it found
    // (also the check of the backup window).
    static void verifyFolder(QWidget* parent);
    // The message of a verification.
    static QString verificationMessage(const CardHistory::FolderCheck& check);
    // Shown when the card on screen is not stored yet.
    static QString notStoredMessage();

  private:
    struct Version {
        QString when;
        QString host;
        QString user;
        QString kind;
        QString changed;
        QByteArray card;   // the version; empty: no card
        QByteArray before; // the version before it; empty: none
    };

    void build();
    void load();
    void showChanges();
    QString captionOf(const FieldDef& field) const;
    int selected() const;
    QString versionTitle() const;

    QWidget* m_card;
    CardArchive& m_archive;
    qint64 m_position;
    QString m_lineCaption;
    QList<Version> m_versions;
    StatusHover* m_hover = nullptr;
};

// Opens the history of the card on screen of `card` (a warning when it is not stored yet).
void openCardHistory(QWidget* card, CardArchive& archive, const QString& position,
                     const QString& lineCaption);

} // namespace campionix
