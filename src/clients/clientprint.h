#pragma once

#include "output/pageengine.h"

#include <QDateTime>

#include <memory>

namespace campionix {

class TfrmClienti;

// The client card printout "SCHEDA ANAGRAFICA CLIENTE" (document "Scheda informativa").
std::unique_ptr<PageReport> clientSheetTemplate();
// Steps 1-5 for the card on screen: portrait, title, the 24 rows, the print date line, prepared.
void prepareClientSheet(PageReport& report, const TfrmClienti& card, const QDateTime& when);

// The title and the value of each of the 24 rows, from the card on screen.
QList<std::pair<QString, QString>> clientSheetRows(const TfrmClienti& card);

} // namespace campionix
