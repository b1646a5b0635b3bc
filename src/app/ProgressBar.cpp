#include "app/ProgressBar.h"

#include <cmath>

namespace orvane {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(tr("Progress"));
}

void ProgressBar::setPercent(double value) {
    m_percent = value;
    setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0))));
}

void ProgressBar::setCaption(const QString& caption) {
    m_caption = caption;
    setAccessibleDescription(caption);
    update();
}

} // namespace orvane
