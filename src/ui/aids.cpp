/*
 * Small reusable behaviours for data-entry windows, attached to widgets through event filters and
 * signal connections. A label named panInfo serves as the status line for three things: hover
 * sentences from StatusHover, lock-wait notices from showLockWaits, and notices about replaced
 * characters. The Aids functions add focus highlights, Enter handling, digit-only input, case and
 * trimming rules, and replacement of characters that cannot be stored. Each Filter is a child of
 * the widget it watches and dies with it. Aids that rewrite a box go through replaceText or
 * textEdited, so the cursor stays near where the user typed.
 */
#include "ui/aids.h"

#include "core/storedtext.h"
#include "storage/codepage.h"
#include "storage/posixfile.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QWidget>

#include <functional>
#include <memory>

namespace campionix {

StatusHover::StatusHover(QWidget* window, QLabel* panInfo)
    : QObject(window), m_window(window), m_panInfo(panInfo) {}

void StatusHover::add(QWidget* control, const QString& sentence) {
    m_sentences.insert(control, sentence);
}

// A kept control does not change the line on Enter.
void StatusHover::keep(QWidget* control) {
    m_kept.insert(control);
}

QString StatusHover::sentenceOf(QWidget* control) const {
    return m_sentences.value(control);
}

// Only the window and the children it has now are watched; controls created afterwards show no
// sentence.
void StatusHover::install() {
    m_window->installEventFilter(this);
    const auto children = m_window->findChildren<QWidget*>();
    for (QWidget* w : children)
        w->installEventFilter(this);
}

bool StatusHover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        // A watched widget with no sentence gets an empty QString, so entering one clears the
        // line.
        if (!m_kept.contains(watched)) m_panInfo->setText(m_sentences.value(watched));
    }
    // Moving from a control onto the widget around it sends no Enter to that
    // widget, so leaving a control with a sentence empties the line.
    else if (event->type() == QEvent::Leave && m_sentences.contains(watched))
        m_panInfo->clear();
    // Returning false lets every event go on to the control.
    return false;
}

QLabel* makeStatusLine(QWidget* parent, const QString& text, int height) {
    auto* line = new QLabel(text, parent);
    // statusLineInUse finds the line by this object name.
    line->setObjectName(QStringLiteral("panInfo"));
    QFont font(QStringLiteral("Tahoma"), 12);
    font.setStyleHint(QFont::SansSerif);
    line->setFont(font);
    line->setFixedHeight(height);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The ignored width keeps a long sentence from widening the window.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line->setStyleSheet(
        QStringLiteral("QLabel { background: #6A5ACD; color: white; padding: 0 10px; border-radius: 4px; }"));
    return line;
}

QString lockWaitSentence() {
    return QStringLiteral(
        "Attendere: l'archivio è in uso da un'altra postazione (per esempio per una copia di "
        "sicurezza)...");
}

namespace {

// The status line of the window the user is working in: the active one, else the visible
// window that has one.
QLabel* statusLineInUse() {
    // A modal dialog comes first, then the active window, then any other visible top-level window.
    QWidget* active = QApplication::activeModalWidget();
    if (!active) active = QApplication::activeWindow();
    QList<QWidget*> candidates;
    if (active) candidates << active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != active) candidates << w;
    for (QWidget* w : std::as_const(candidates))
        if (auto* line = w->findChild<QLabel*>(QStringLiteral("panInfo")); line && line->isVisible())
            return line;
    return nullptr;
}

} // namespace

void showLockWaits() {
    Posix::FileLock::setWaitNotice([](bool waiting) {
        // Widgets may be touched only from the GUI thread, so waits on other threads show nothing.
        if (!qApp || QThread::currentThread() != qApp->thread()) return;
        // Static so the label and its earlier text survive from the call that starts the wait to
        // the one that ends it; QPointer turns null if the label is destroyed in between.
        static QPointer<QLabel> line;
        static QString before;
        if (waiting) {
            line = statusLineInUse();
            if (!line) return;
            before = line->text();
            line->setText(lockWaitSentence());
            // The wait blocks this thread: the line is drawn now.
            line->repaint();
        } else if (line) {
            // The old text returns only if the line still shows the wait sentence, so a sentence
            // set during the wait stays.
            if (line->text() == lockWaitSentence()) line->setText(before);
            line = nullptr;
        }
    });
}

QString cardReadySentence() {
    return QStringLiteral("Pronto per archiviare una nuova scheda...");
}

namespace Aids {

namespace {

// A small event filter driven by a function; it lives as long as the object it watches.
class Filter : public QObject {
  public:
    // Parented to the watched object, so the filter is deleted with it.
    Filter(QObject* watched, std::function<bool(QEvent*)> fn) : QObject(watched), m_fn(std::move(fn)) {
        watched->installEventFilter(this);
    }

  protected:
    // Returning true swallows the event.
    bool eventFilter(QObject*, QEvent* e) override { return m_fn(e); }

  private:
    std::function<bool(QEvent*)> m_fn;
};

bool isEnter(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Both the main Return key and the keypad Enter count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// "Cliente :" loses its trailing colon to become "Cliente " and is trimmed again to "Cliente".
QString spokenCaption(const QString& caption) {
    QString out = caption.trimmed();
    while (out.endsWith(u':'))
        out.chop(1);
    return out.trimmed();
}

QWidget* focusRectangle(QWidget* field, const QString& effName) {
    // A sibling in the field's parent rather than a child, so it can reach 4 pixels beyond the
    // field on every side.
    auto* eff = new QWidget(field->parentWidget());
    eff->setObjectName(effName);
    eff->setAutoFillBackground(true);
    QPalette pal = eff->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 0));
    eff->setPalette(pal);
    eff->hide();
    // guard turns null once the highlight is deleted, and the filter and sync then do nothing.
    QPointer<QWidget> guard(eff);
    auto sync = [field, guard] {
        if (!guard) return;
        guard->setGeometry(field->geometry().adjusted(-4, -4, 4, 4));
        // Stacked just under the field, so only the 4-pixel margin shows as a yellow frame.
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
            // The frame comes back with the field only if the field still has focus.
            if (field->hasFocus()) guard->show();
            break;
        default:
            break;
        }
        return false;
    });
    // Placed once now, so the geometry is right before any move or resize.
    sync();
    return eff;
}

void focusBackground(QLineEdit* field, const QColor& normal, const QColor& focused, const QColor& frame) {
    auto style = [field, frame](const QColor& bg) {
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; padding: 1px 3px; }")
                .arg(bg.name(), frame.name()));
    };
    // Starts in the unfocused colour; each focus change replaces the whole style sheet.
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
        // Enter is swallowed even when the target is gone, so it never reaches the field.
        if (target) target->setFocus(Qt::OtherFocusReason);
        return true;
    });
}

void onEnter(QWidget* field, std::function<void()> action) {
    new Filter(field, [action = std::move(action)](QEvent* e) {
        // Other events pass through; Enter runs the action and goes no further.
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
            // These editing and navigation keys reach the field unchanged.
            return false;
        default:
            break;
        }
        const QString t = k->text();
        const bool digit = t.size() == 1 && t[0] >= u'0' && t[0] <= u'9' &&
                           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Any other key press is swallowed unless it types one digit 0–9 without Ctrl, Alt or
        // Meta, so Home, End and Ctrl shortcuts are swallowed too.
        return !digit;
    });
}

void replaceText(QLineEdit* field, const QString& text) {
    // An unchanged text skips setText, which would move the cursor to the end.
    if (field->text() == text) return;
    const QString before = field->text();
    int cursor = field->cursorPosition();
    // Characters removed in front of the cursor move it back.
    const QString head = before.left(cursor);
    // The appended x keeps blanks at the end of head from being counted. With head "  ab", if
    // trimmed drops both leading blanks the result is "abx", so lead = 4 − 3 + 1 = 2.
    const qsizetype lead = head.size() - trimmed(head + u'x').size() + 1;
    cursor =
        std::clamp(static_cast<int>(cursor - std::max<qsizetype>(0, lead)), 0, static_cast<int>(text.size()));
    field->setText(text);
    field->setCursorPosition(cursor);
}

void upperOnKeyRelease(QLineEdit* field) {
    new Filter(field, [field](QEvent* e) {
        // Every key release rewrites the box with upperAscii, keeping the cursor where it was.
        if (e->type() == QEvent::KeyRelease) replaceText(field, upperAscii(field->text()));
        return false;
    });
}

void trimWhileTyping(QLineEdit* field, bool upper) {
    // textEdited comes only from user edits, so the setText inside replaceText does not trigger
    // this again.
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
    // NoInsert keeps typed values out of the list, and index -1 starts the box empty.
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
            // Signals are blocked so clearing the index reports no selection change; the text is
            // put back because clearing the index replaces it.
            const QSignalBlocker block(box);
            box->setCurrentIndex(-1);
            box->setEditText(text);
        } else if (e->type() == QEvent::FocusOut) {
            // On leaving, the box keeps only the trimmed upper-case form of its text.
            replaceText(edit, upperAscii(trimmed(box->currentText())));
        }
        return false;
    });
}

namespace {

QString kept(QStringView text, Storable rule) {
    return storedForm(text, rule == Storable::Comparisons);
}

} // namespace

StorableText storable(QStringView text, Storable rule) {
    StorableText out;
    out.text = kept(text, rule);
    // An unchanged text leaves lost and substitute empty, which callers read as nothing replaced.
    if (out.text == text) return out;
    // One character at a time (a pair of surrogates is one character) to name the first one replaced.
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken whole, so a character outside the basic plane is reported as
        // one character.
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView ch = text.sliced(i, n);
        const QString substitute = kept(ch, rule);
        // Only the first changed character is named; if no single character changes on its own,
        // lost stays empty although text differs.
        if (substitute != ch) {
            out.lost = ch.toString();
            out.substitute = substitute;
            break;
        }
        i += n;
    }
    return out;
}

QString storableSentence(const QString& lost, const QString& substitute) {
    return QStringLiteral("Il carattere ") + lost +
           QStringLiteral(" non può essere archiviato ed è stato sostituito con ") + substitute + u'.';
}

namespace {

void tell(const QPointer<QLabel>& panInfo, const StorableText& s) {
    // Nothing is shown when the label is gone or nothing was lost.
    if (panInfo && !s.lost.isEmpty()) panInfo->setText(storableSentence(s.lost, s.substitute));
}

void storableLine(QLineEdit* field, QLabel* panInfo, Storable rule) {
    QPointer<QLabel> status(panInfo);
    // Other aids of the box may have rewritten it already: work on the text as it is now.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, status, rule] {
        const QString text = field->text();
        const StorableText s = storable(text, rule);
        // Nothing lost means no setText, so ordinary typing leaves the box alone.
        if (s.lost.isEmpty()) return;
        // Each character maps on its own, so the text before the cursor maps to the text before it.
        const int cursor =
            static_cast<int>(storable(QStringView(text).left(field->cursorPosition()), rule).text.size());
        field->setText(s.text);
        field->setCursorPosition(cursor);
        // The re-emitted textEdited reaches this slot again, which returns once storable finds
        // nothing more lost.
        tell(status, s);
        // The replacement is the user's edit: the other aids of the box (case, trimming) see it too.
        emit field->textEdited(s.text);
    });
}

void storablePlain(QPlainTextEdit* field, QLabel* panInfo) {
    QPointer<QLabel> status(panInfo);
    // The range inserted since the last rewrite, -1 when none; busy marks this code's own edits so
    // they are not collected again.
    struct Pending {
        int from = -1;
        int to = -1;
        bool busy = false;
    };
    auto pending = std::make_shared<Pending>();
    QTextDocument* doc = field->document();
    QObject::connect(doc, &QTextDocument::contentsChange, field, [pending](int from, int, int added) {
        // Deletions alone bring nothing new to check; several inserts before textChanged widen one
        // range.
        if (pending->busy || added <= 0) return;
        pending->from = pending->from < 0 ? from : std::min(pending->from, from);
        pending->to = std::max(pending->to, from + added);
    });
    // Rewritten once the change is complete, through the cursor so the user's undo steps stay.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, doc, pending, status] {
        if (pending->busy || pending->from < 0) return;
        const int from = pending->from;
        // characterCount includes the document's closing paragraph separator, so the range stops
        // short of it.
        const int to = std::min(pending->to, doc->characterCount() - 1);
        // Reset before rewriting, so the next change starts a fresh range.
        pending->from = pending->to = -1;
        if (to <= from) return;
        QTextCursor range(doc);
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        // Line breaks come out of the box as line breaks; only the characters between them count.
        const QStringList lines = range.selectedText().split(QChar::ParagraphSeparator);
        StorableText first;
        int pos = from;
        pending->busy = true;
        QTextCursor edit(doc);
        // One edit block makes all the replacements a single undo step.
        edit.beginEditBlock();
        for (const QString& line : lines) {
            // Plain boxes are checked line by line without the rule passed to storableOnly.
            const StorableText s = storable(line);
            if (!s.lost.isEmpty()) {
                if (first.lost.isEmpty()) first = s;
                edit.setPosition(pos);
                edit.setPosition(pos + static_cast<int>(line.size()), QTextCursor::KeepAnchor);
                edit.insertText(s.text);
            }
            // Each line moves pos by its final length plus one for the separator; a 5-character
            // line rewritten to 7 characters moves the next line's start by 8.
            pos += static_cast<int>(s.lost.isEmpty() ? line.size() : s.text.size()) + 1;
        }
        edit.endEditBlock();
        pending->busy = false;
        // Only the first replaced character of the whole change is reported.
        tell(status, first);
    });
}

} // namespace

void storableOnly(QWidget* field, QLabel* panInfo, Storable rule) {
    // Combo boxes qualify only when editable, through their line edit; any other widget trips an
    // assertion that Qt checks in debug builds only.
    if (auto* e = qobject_cast<QLineEdit*>(field))
        storableLine(e, panInfo, rule);
    else if (auto* c = qobject_cast<QComboBox*>(field); c && c->lineEdit())
        storableLine(c->lineEdit(), panInfo, rule);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(field))
        storablePlain(p, panInfo);
    else
        Q_ASSERT_X(false, "Aids::storableOnly", "not a text box");
}

} // namespace Aids

} // namespace campionix
