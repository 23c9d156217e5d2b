#include "reports/frmcalendario.h"

#include "storage/codepage.h"
#include "ui/appcontext.h"
#include "ui/formats.h"
#include "ui/services.h"
#include "ui/widgets.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace campionix {

namespace {

struct Target {
    const char* word;
    const char* field;
};
const Target kTargets[] = {
    {"rapporti_data", "txtData"},         {"rapporti_dataprel", "txtDataPrel"},
    {"rapporti_dataric", "txtDataRic"},   {"rapporti_datainizio", "txtDataInizio"},
    {"rapporti_datafine", "txtDataFine"},
};

} // namespace

TfrmCalendario::TfrmCalendario(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCalendario"));
    setWindowTitle(QStringLiteral(" Importazione data"));
    // Fixed border, no system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    Formats::apply();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    lblCampo001 = new QLabel(QStringLiteral("Importare una data:"), this);
    lblCampo001->setObjectName(QStringLiteral("lblCampo001"));
    QFont heading(QStringLiteral("Tahoma"), 11);
    heading.setBold(true);
    lblCampo001->setFont(heading);
    layout->addWidget(lblCampo001);

    calAppuntamenti = new QCalendarWidget(this);
    calAppuntamenti->setObjectName(QStringLiteral("calAppuntamenti"));
    calAppuntamenti->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    calAppuntamenti->setFirstDayOfWeek(Qt::Monday);
    calAppuntamenti->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calAppuntamenti->setGridVisible(true);
    calAppuntamenti->setSelectedDate(app().today());
    calAppuntamenti->setAccessibleName(QStringLiteral("Calendario"));
    calAppuntamenti->setMinimumSize(330, 230);
    layout->addWidget(calAppuntamenti);

    btnImportaData = new QPushButton(QStringLiteral("Importa"), this);
    btnImportaData->setObjectName(QStringLiteral("btnImportaData"));
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImportaData);
    buttons->addWidget(btnAnnulla);
    layout->addLayout(buttons);

    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    btnImportaData->setDefault(true);
    connect(btnImportaData, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnImportaDataClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a day imports it.
    connect(calAppuntamenti, &QCalendarWidget::activated, this,
            [this] { guarded(this, [this] { btnImportaDataClick(); }); });
    setFixedSize(sizeHint());
}

QString TfrmCalendario::fieldOf(const QString& targetWord) {
    for (const Target& t : kTargets)
        if (targetWord == QLatin1StringView(t.word)) return QLatin1StringView(t.field);
    return {};
}

void TfrmCalendario::btnImportaDataClick() {
    const QString name = fieldOf(trimmed(lblMemory->text()));
    if (QWidget* owner = parentWidget(); owner && !name.isEmpty())
        if (auto* field = owner->findChild<QLineEdit*>(name))
            field->setText(Formats::shortDate(calAppuntamenti->selectedDate()));
    accept();
}

} // namespace campionix
