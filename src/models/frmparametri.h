#pragma once

#include <QWidget>

namespace campionix {

class TfrmParametri : public QWidget {
    Q_OBJECT
public:
    explicit TfrmParametri(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace campionix
