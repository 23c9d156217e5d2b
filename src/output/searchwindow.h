#pragma once

#include "output/listwindow.h"

#include <span>
#include <string_view>
#include <vector>

class QStackedLayout;

namespace campionix {

struct FieldDef;
struct RecordLayout;

// One filter box of a search window: its control name, caption and the record field it searches.
struct SearchField {
    const char* name;        // "txtCliente"
    const char16_t* caption; // "Cognome e nome cliente:"
    const char16_t* field;   // record field searched
};

// A list window that starts on a panel of filters: Cerca lists the records
// that match every given filter, then the list panel replaces the filters.
class SearchWindow : public ListWindow {
    Q_OBJECT
  public:
    QWidget* panAvvio;
    QLabel* lblRigo04;
    QLabel* lblRigo05;
    QLabel* lblRigo06;
    QPushButton* btnAnnulla;
    QPushButton* btnCerca;
    QLabel* lblAttendere;
    QLabel* lblConta;  // hidden: filters given in the last search
    QLabel* lblMemory; // hidden: the mode word set by the caller

    // The filter boxes in tab order.
    const std::vector<QLineEdit*>& filterBoxes() const { return m_boxes; }

    void FormShow();
    void btnCercaMouseDown();
    void btnCercaClick();
    void btnAnnullaClick();

    // The mode word, trimmed.
    QString mode() const;

  protected:
    SearchWindow(QWidget* owner, const QString& name, const QString& caption, const QString& listTitle,
                 const RecordLayout& layout, LineBuilder line, std::span<const SearchField> fields,
                 int columns);

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    const RecordLayout& m_layout;
    QStackedLayout* m_stack;
    std::vector<QLineEdit*> m_boxes;
    std::vector<const FieldDef*> m_fields;
};

} // namespace campionix
