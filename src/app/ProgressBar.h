#pragma once

#include <QProgressBar>

namespace orvane {

// A percentage bar that shows a line of text of its own ("Processing: report.pdf"), and after it
// about how long is left ("about 2 min left") once that is known. Qt does not hand a progress
// bar's text to assistive technology, so the text is also its accessible description.
class ProgressBar final : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // 0 to 100; fractions are kept and shown rounded.
    void setPercent(double value);
    double percent() const { return m_percent; }

    void setCaption(const QString& caption);
    const QString& caption() const { return m_caption; }

    // Empty for none.
    void setTimeLeft(const QString& timeLeft);
    const QString& timeLeft() const { return m_timeLeft; }

    QString text() const override;

private:
    void showText();

    double m_percent = 0;
    QString m_caption;
    QString m_timeLeft;
};

} // namespace orvane
