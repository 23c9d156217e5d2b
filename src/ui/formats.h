#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace campionix::Formats {

// Sets the process-wide formats: short dates day/month/four-digit year and the decimal comma.
void apply();

QString shortDate(const QDate& date); // "dd/MM/yyyy"
QString longTime(const QTime& time);  // "HH:mm:ss"
QString shortTime(const QTime& time); // "HH:mm"
QString decimal(double value, int decimals);

} // namespace campionix::Formats
