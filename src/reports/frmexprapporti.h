#pragma once

#include "output/exportwindow.h"

namespace campionix {

// The report archive export: every report of the year open in the report card,
// with its heading, its first five results and its remarks, written to Rapporti_di_Prova.xls.
class TfrmExpRapporti : public ExportWindow {
    Q_OBJECT
  public:
    // `archivePath`: the open year's archive file.
    explicit TfrmExpRapporti(const QString& archivePath, QWidget* owner = nullptr);

    static QList<ExportColumn> columns();
};

} // namespace campionix
