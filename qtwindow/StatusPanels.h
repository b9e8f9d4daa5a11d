// A status bar of four text panels with lowered borders: three of fixed width, the last one
// reaching the bar's right end.
#pragma once

#include "form/FormLayout.h"

#include <QWidget>
#include <array>

class QLabel;

namespace palvo {

class StatusPanels : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelCount = 4;
    static constexpr int fixedPanelWidth = formlayout::fixedPanelWidth;

    explicit StatusPanels(QWidget* parent = nullptr);

    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QRect panelGeometry(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<QLabel*, panelCount> panels_{};
};

} // namespace palvo
