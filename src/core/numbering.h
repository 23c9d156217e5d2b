#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace campionix {

// The numbering rule of new reports, kept in the settings file.
inline const QString kNumberingSection = QStringLiteral("Numerazione Rapporti");
inline const QString kNumberingStartKey = QStringLiteral("Inizio");
inline const QString kNumberingYearKey = QStringLiteral("Indicazione Anno Solare");

namespace Numbering {

// The start number as the settings hold it: trimmed, an optional sign, a whole
// 64-bit number; an empty text is 1; anything else has no value.
std::optional<qint64> parseStart(const QString& text);

// The number proposed for a new card: start + cards already in the archive,
// followed by "/" and the year of `today` when `yearSuffix`. No value when the
// sum does not fit.
std::optional<QString> propose(qint64 start, qint64 cards, bool yearSuffix, const QDate& today);

// The year flag: only "Sì" (trimmed) switches the suffix on.
bool yearSuffixOn(const QString& text);

// The start box as it is left: empty gives "1"; a number (decimal comma) is
// rounded to a whole number, halves going up; anything else gives "1".
QString normaliseStart(const QString& typed);

} // namespace Numbering

} // namespace campionix
