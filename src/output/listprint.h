#pragma once

#include "output/pageengine.h"

#include <QStringList>

class QWidget;

namespace campionix {

// The printout of a list window: A4 landscape, the list title in a band at the
// top of the first page, the lines in Courier New running over as many pages
// as they need, and the date of printing in a footer band after the last line.
PageReport listReport(const QString& title, const QStringList& lines);

// Prepares the list printout for today and prints it through the print dialog.
void printList(QWidget* parent, const QString& title, const QStringList& lines);

} // namespace campionix
