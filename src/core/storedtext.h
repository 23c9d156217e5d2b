#pragma once

#include <QString>
#include <QStringView>

namespace campionix {

// The text as the archive gives it back once stored: every character the code
// page lacks becomes what the code page keeps for it (its base letter, else
// "?"). With `comparisons` (result and limit boxes) "≤" and "≥" are first
// written "<=" and ">=", so a limit keeps its meaning. Nothing is trimmed or cut.
QString storedForm(QStringView text, bool comparisons = false);

} // namespace campionix
