#include "ui/aids.h"

#include "storage/codepage.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace campionix {

StatusHover::StatusHover(QWidget* window, QLabel* panInfo)
    : QObject(window), m_window(window), m_panInfo(panInfo) {}

void StatusHover::add(QWidget* control, const QString& sentence) {
    m_sentences.insert(control, sentence);
}

void StatusHover::keep(QWidget* control) { m_kept.insert(control); }

QString StatusHover::sentenceOf(QWidget* control) const {
    return m_sentences.value(control);
}

void StatusHover::install() {
    m_window->installEventFilter(this);
    const auto children = m_window->findChildren<QWidget*>();
    for (QWidget* w : children)
        w->installEventFilter(this);
}

bool StatusHover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        if (!m_kept.contains(watched)) m_panInfo->setText(m_sentences.value(watched));
    }
    // Moving from a control onto the widget around it sends no Enter to that
    // widget, so leaving a control with a sentence empties the line.
    else if (event->type() == QEvent::Leave && m_sentences.contains(watched))
        m_panInfo->clear();
    return false;
}

QLabel* makeStatusLine(QWidget* parent, const QString& text, int height) {
    auto* line = new QLabel(text, parent);
    line->setObjectName(QStringLiteral("panInfo"));
    QFont font(QStringLiteral("Tahoma"), 12);
    font.setStyleHint(QFont::SansSerif);
    line->setFont(font);
    line->setFixedHeight(height);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line->setStyleSheet(
        QStringLiteral("QLabel { background: #6A5ACD; color: white; padding: 0 10px; border-radius: 4px; }"));
    return line;
}

QString cardReadySentence() {
    return QStringLiteral("Pronto per archiviare una nuova scheda...");
}

namespace Aids {

namespace {

// A small event filter driven by a function; it lives as long as the object it watches.
class Filter : public QObject {
  public:
    Filter(QObject* watched, std::function<bool(QEvent*)> fn) : QObject(watched), m_fn(std::move(fn)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override { return m_fn(e); }

  private:
    std::function<bool(QEvent*)> m_fn;
};

bool isEnter(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

QWidget* focusRectangle(QWidget* field, const QString& effName) {
    auto* eff = new QWidget(field->parentWidget());
    eff->setObjectName(effName);
    eff->setAutoFillBackground(true);
    QPalette pal = eff->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 0));
    eff->setPalette(pal);
    eff->hide();
    QPointer<QWidget> guard(eff);
    auto sync = [field, guard] {
        if (!guard) return;
        guard->setGeometry(field->geometry().adjusted(-4, -4, 4, 4));
        guard->stackUnder(field);
    };
    new Filter(field, [field, guard, sync](QEvent* e) {
        if (!guard) return false;
        switch (e->type()) {
        case QEvent::FocusIn:
            sync();
            guard->show();
            break;
        case QEvent::FocusOut:
            guard->hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            sync();
            break;
        case QEvent::Hide:
            guard->hide();
            break;
        case QEvent::Show:
            if (field->hasFocus()) guard->show();
            break;
        default:
            break;
        }
        return false;
    });
    sync();
    return eff;
}

void focusBackground(QLineEdit* field, const QColor& normal, const QColor& focused, const QColor& frame) {
    auto style = [field, frame](const QColor& bg) {
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; padding: 1px 3px; }")
                .arg(bg.name(), frame.name()));
    };
    style(normal);
    new Filter(field, [style, normal, focused](QEvent* e) {
        if (e->type() == QEvent::FocusIn)
            style(focused);
        else if (e->type() == QEvent::FocusOut)
            style(normal);
        return false;
    });
}

void enterMovesTo(QWidget* field, QWidget* next) {
    QPointer<QWidget> target(next);
    new Filter(field, [target](QEvent* e) {
        if (!isEnter(e)) return false;
        if (target) target->setFocus(Qt::OtherFocusReason);
        return true;
    });
}

void onEnter(QWidget* field, std::function<void()> action) {
    new Filter(field, [action = std::move(action)](QEvent* e) {
        if (!isEnter(e)) return false;
        action();
        return true;
    });
}

void digitsOnly(QWidget* field) {
    new Filter(field, [](QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab: // focus moves on, as in every box
        case Qt::Key_Backtab:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return false;
        default:
            break;
        }
        const QString t = k->text();
        const bool digit = t.size() == 1 && t[0] >= u'0' && t[0] <= u'9' &&
                           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        return !digit;
    });
}

void replaceText(QLineEdit* field, const QString& text) {
    if (field->text() == text) return;
    const QString before = field->text();
    int cursor = field->cursorPosition();
    // Characters removed in front of the cursor move it back.
    const QString head = before.left(cursor);
    const qsizetype lead = head.size() - trimmed(head + u'x').size() + 1;
    cursor =
        std::clamp(static_cast<int>(cursor - std::max<qsizetype>(0, lead)), 0, static_cast<int>(text.size()));
    field->setText(text);
    field->setCursorPosition(cursor);
}

void upperOnKeyRelease(QLineEdit* field) {
    new Filter(field, [field](QEvent* e) {
        if (e->type() == QEvent::KeyRelease) replaceText(field, upperAscii(field->text()));
        return false;
    });
}

void trimWhileTyping(QLineEdit* field, bool upper) {
    QObject::connect(field, &QLineEdit::textEdited, field, [field, upper](const QString& t) {
        replaceText(field, upper ? upperAscii(trimmed(t)) : trimmed(t));
    });
}

void trimOnLeave(QLineEdit* field) {
    new Filter(field, [field](QEvent* e) {
        if (e->type() == QEvent::FocusOut) replaceText(field, trimmed(field->text()));
        return false;
    });
}

void provinceBox(QComboBox* box) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCurrentIndex(-1);
    QLineEdit* edit = box->lineEdit();
    QObject::connect(edit, &QLineEdit::textEdited, box,
                     [edit](const QString& t) { replaceText(edit, upperAscii(trimmed(t))); });
    new Filter(box, [box, edit](QEvent* e) {
        if (e->type() == QEvent::FocusIn) {
            // Clear the list selection, keep the text.
            const QString text = box->currentText();
            const QSignalBlocker block(box);
            box->setCurrentIndex(-1);
            box->setEditText(text);
        } else if (e->type() == QEvent::FocusOut) {
            replaceText(edit, upperAscii(trimmed(box->currentText())));
        }
        return false;
    });
}

} // namespace Aids

} // namespace campionix
