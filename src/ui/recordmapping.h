#pragma once

class QWidget;

namespace campionix {

class Record;

// The one record <-> screen mapping of every card window: each field X of the
// record belongs to the control of `window` named txtX (text box or editable
// combo box), chkX (check box: "Sì" ticked, "No" not ticked, anything else
// leaves it as it is) or lblX (label). Texts go through the load and store
// conversions of the archive layer.
void showRecord(QWidget* window, const Record& record);
void collectRecord(QWidget* window, Record& record);

} // namespace campionix
