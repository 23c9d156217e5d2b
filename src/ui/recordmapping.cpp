/*
 * Copies each field of a record into the window control that carries the field's name, or reads
 * those controls back into the record. Both functions build a fresh Controls index and walk the
 * record layout's fields in order, so the layout, not the window, decides which controls are used.
 * A field with no control throws std::logic_error partway through, after the earlier fields have
 * already been copied.
 */
#include "ui/recordmapping.h"

#include "storage/codepage.h"
#include "storage/record.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <stdexcept>

namespace campionix {

namespace {

// The controls of a window by name, gathered in one walk of its children.
class Controls {
  public:
    explicit Controls(QWidget* window) {
        // findChildren searches recursively, so controls inside nested panels and group boxes are
        // found too.
        const auto all = window->findChildren<QWidget*>();
        // Only the window's own controls: a secondary window open over it may
        // hold controls of the same names (a search window's filter boxes).
        for (QWidget* w : all)
            if (!w->objectName().isEmpty() && w->window() == window->window())
                m_byName.insert(w->objectName(), w);
    }
    QWidget* of(const QString& fieldName) const {
        // Prefixes are tried in this order and the first hit wins: field Nome looks up txtNome,
        // then chkNome, then lblNome.
        for (const char* prefix : {"txt", "chk", "lbl"})
            if (QWidget* w = m_byName.value(QLatin1StringView(prefix) + fieldName)) return w;
        throw std::logic_error("no control for record field " + fieldName.toStdString());
    }

  private:
    // Keyed by object name; if two controls of the window share a name, insert keeps the one met
    // last in the walk.
    QHash<QString, QWidget*> m_byName;
};

} // namespace

void showRecord(QWidget* window, const Record& record) {
    const Controls controls(window);
    for (const FieldDef& f : record.layout().fields) {
        QWidget* w = controls.of(f.name());
        const QString value = record.text(f);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(value);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            c->setEditText(value);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(value);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->setPlainText(value);
        else if (auto* k = qobject_cast<QCheckBox*>(w)) {
            if (value == kSi)
                k->setChecked(true);
            else if (value == kNo)
                k->setChecked(false);
        }
    }
}

void collectRecord(QWidget* window, Record& record) {
    const Controls controls(window);
    for (const FieldDef& f : record.layout().fields) {
        QWidget* w = controls.of(f.name());
        // A control of none of the handled types leaves value empty, and that empty text is still
        // stored in the field.
        QString value;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            value = e->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            value = c->currentText();
        else if (auto* l = qobject_cast<QLabel*>(w))
            value = l->text();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            value = m->toPlainText();
        else if (auto* k = qobject_cast<QCheckBox*>(w))
            value = k->isChecked() ? kSi : kNo;
        record.setText(f, value);
    }
}

} // namespace campionix
