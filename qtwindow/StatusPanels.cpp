/*
 * Shows a row of sunken text labels, created once in the constructor and placed by hand at every
 * resize, without a layout.
 */
#include "qtwindow/StatusPanels.h"

#include <QApplication>
#include <QLabel>

namespace palvo {

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
    setFont(QApplication::font("QStatusBar"));
    for (QLabel*& panel : panels_) {
        // The reference stores the label in the array; as its parent, this widget deletes it.
        panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setLineWidth(1);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Markup in a text is shown literally.
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
    }
}

QString StatusPanels::panelText(int index) const {
    // A negative index becomes a huge one in the cast, so at() throws for it too.
    return panels_.at(static_cast<std::size_t>(index))->text();
}

void StatusPanels::setPanelText(int index, const QString& text) {
    panels_.at(static_cast<std::size_t>(index))->setText(text);
}

QRect StatusPanels::panelGeometry(int index) const {
    return panels_.at(static_cast<std::size_t>(index))->geometry();
}

void StatusPanels::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (int i = 0; i < panelCount; ++i) {
        const int left = i * fixedPanelWidth;
        // The last panel takes the remaining width, or 0 when the fixed ones already fill the
        // widget.
        const int width = i + 1 < panelCount ? fixedPanelWidth : std::max(0, this->width() - left);
        panels_[static_cast<std::size_t>(i)]->setGeometry(left, 0, width, height());
    }
}

} // namespace palvo
