#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace campionix {

// A small window with one text box, OK and Annulla (through runModal, so tests answer it).
struct TextQuestion {
    QString name = {};  // the window's object name
    QString title = {}; // its caption
    QString label = {}; // the question above the box
    bool password = false;
    int maxLength = 0; // 0: no limit
};
// The text typed, or none when the user cancels.
std::optional<QString> askText(QWidget* parent, const TextQuestion& question);

} // namespace campionix
