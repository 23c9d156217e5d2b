#include "ui/formats.h"

#include <QLocale>

namespace campionix::Formats {

void apply() {
    // Italian conventions: the decimal comma; the short date of every window comes from shortDate().
    QLocale it(QLocale::Italian, QLocale::Italy);
    it.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(it);
}

QString shortDate(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}
QString longTime(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}
QString shortTime(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm"));
}

QString decimal(double value, int decimals) {
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

} // namespace campionix::Formats
