#pragma once

#include "core/limits.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace campionix {

// One result of a parameter for a client, from a stored report.
struct TrendPoint {
    QDate date;   // the sampling date when it is a valid date, else the date of issue; null when neither is
    QString year; // of the archive ("2024")
    QString archive;     // full path of the yearly archive
    qint64 position = 0; // 1-based position of the report in its archive
    QString number;      // NumRap
    QString result;
    QString unit;
    QString limit;
    Limits::Judgement judgement;
    std::optional<double> value; // the result when it is a plain number
};

struct TrendScan {
    std::vector<TrendPoint> points; // in date order; points without a date last
    QStringList unreadable;         // file names of the yearly archives that could not be read
};

// The number of a report with the year of its archive ("1" of 2025 -> "1/2025"); a number that
// already ends with "/" and four digits ("3/2024") stays as it is, and so does an empty one.
QString numberWithYear(QStringView number, QStringView year);

// The yearly report archives of `folder`: files named by exactly four digits
// and ".rap", as full paths, oldest year first.
QStringList yearlyArchives(const QString& folder);

// Every stored report of every yearly archive whose client (trimmed, A-Z and
// a-z alike) is `client`, one point per line whose parameter (the same way)
// is `parameter`. Archives are read with the scanner; one that cannot be read
// is named in `unreadable` and the others are still read.
TrendScan scanTrend(const QString& folder, QStringView client, QStringView parameter);

// The parameters measured for `client` in every yearly archive, each once
// (the first spelling met), in list order.
QStringList trendParameters(const QString& folder, QStringView client);

} // namespace campionix
