#pragma once

#include <QWidget>

namespace campionix {

class TfrmClienti : public QWidget {
    Q_OBJECT
public:
    explicit TfrmClienti(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace campionix
