#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QSpinBox;

namespace campionix {

// The date picker of the report card: a month calendar on today; Importa
// writes the chosen day into the report field named by the target word in
// lblMemory ("rapporti_dataric" -> txtDataRic of the window that opened it).
//
// A date can also be typed on the calendar (gg/mm/aaaa, with or without the
// slashes, a two-digit year read as 20xx): it shows in lblDataScritta as it is
// typed, and Enter (or Importa) takes it when it is a real date; otherwise the
// picker stays open and panInfo says why. An arrow, a click on a day or a
// change of the year in the header leaves the typed date for the calendar's.
class TfrmCalendario : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmCalendario(QWidget* owner);

    // The report field of a target word, empty for an unknown word.
    static QString fieldOf(const QString& targetWord);

    // A typed date: the date when it is a real one, else the sentence that says why not.
    struct TypedDate {
        QDate date;
        QString why;
    };
    static TypedDate readTypedDate(const QString& typed);

    // What a key pressed in the report's date field starts: its digit begins a typed date.
    void startTyping(const QString& text);
    QString typed() const { return m_typed; }

    void btnImportaDataClick();

    QLabel* lblCampo001;
    QLabel* lblDataScritta;
    QCalendarWidget* calAppuntamenti;
    QLabel* panInfo;
    QPushButton* btnImportaData;
    QPushButton* btnAnnulla;
    QLabel* lblMemory;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setTyped(const QString& typed);
    // Shows `date` on the calendar without leaving the typed date.
    void selectKeepingTyped(const QDate& date);
    void yearTyped();

    QString m_typed;
    bool m_selecting = false;
    QWidget* m_days = nullptr;     // the calendar's grid of days
    QWidget* m_dayCells = nullptr; // where its days are clicked
    QSpinBox* m_yearBox = nullptr; // the year box of the calendar's header
};

} // namespace campionix
