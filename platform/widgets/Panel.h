#pragma once
// A panel: a raised frame that holds other controls.
#include <QFrame>

namespace platform {

class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);
};

} // namespace platform
