#pragma once

#include "output/listwindow.h"

namespace campionix {

// Model search: every model with a name, by its model line; a pick opens the
// model in the model card with its position.
class TfrmTrovaParametri : public ListWindow {
    Q_OBJECT
  public:
    explicit TfrmTrovaParametri(QWidget* owner);

    void FormCreate();

  protected:
    void take(const Found& found) override;
};

void openModelSearch(QWidget* owner);

} // namespace campionix
