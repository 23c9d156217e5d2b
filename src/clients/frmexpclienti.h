#pragma once

#include "output/exportwindow.h"

namespace campionix {

// The client archive export: every card of the registry in a grid, written to Clienti.xls.
class TfrmExpClienti : public ExportWindow {
    Q_OBJECT
  public:
    explicit TfrmExpClienti(QWidget* owner = nullptr);

    static const QList<ExportColumn>& columns();
};

} // namespace campionix
