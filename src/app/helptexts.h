#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace campionix {

// One page of the help window: its title and its paragraphs.
struct HelpTopic {
    QString title;
    QStringList paragraphs;
    // The paragraphs joined by one empty line ("\r\n\r\n"), as the help window shows them.
    QString text() const;
};

namespace HelpTexts {

QString overviewTitle(); // "Uno sguardo a Campionix."
QString clientsTitle();
QString modelsTitle();
QString reportsTitle();
QString clientExportTitle();
QString modelExportTitle();
QString reportExportTitle();

// Every topic, the overview first.
const QList<HelpTopic>& topics();
// The topic of that title; an empty topic when there is none.
HelpTopic topic(const QString& title);

} // namespace HelpTexts

} // namespace campionix
