/*
 * Keeps the exact percentage, the caption and the time left apart from QProgressBar's integer
 * value, and rebuilds the shown text from caption and time left whenever either changes, copying
 * it into the accessible description each time.
 */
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
    // The exact value is kept unclamped, while the bar shows it clamped and rounded: 42.6 shows as
    // 43, and 120 as 100.
    setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0))));
}

void ProgressBar::setCaption(const QString& caption) {
    m_caption = caption;
    showText();
}

void ProgressBar::setTimeLeft(const QString& timeLeft) {
    if (timeLeft == m_timeLeft)
        return;
    m_timeLeft = timeLeft;
    showText();
}

QString ProgressBar::text() const {
    if (m_timeLeft.isEmpty())
        return m_caption;
    //: The file being converted, and about how long the run needs yet
    return tr("%1 – %2").arg(m_caption, m_timeLeft);
}

void ProgressBar::showText() {
    setAccessibleDescription(text());
    update();
}

} // namespace orvane
