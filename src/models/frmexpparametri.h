#pragma once

#include "output/exportwindow.h"

namespace campionix {

// The model archive export: every analysis model with its first ten lines, written to Modelli_Analisi.xls.
class TfrmExpParametri : public ExportWindow {
    Q_OBJECT
  public:
    explicit TfrmExpParametri(QWidget* owner = nullptr);

    static QList<ExportColumn> columns();
};

} // namespace campionix
