#pragma once

#include "base/Dialogs.h"
#include "base/Failure.h"

#include <QString>

#include <functional>
#include <utility>

class QWidget;

namespace orvane {

// Where users send the screenshot of a failure report.
inline constexpr const char* kSupportAddress = "support@orvane.example";

// The text of the "Application Error" box: description, CR LF, tag + "at line " + line, CR CR,
// and the screenshot request.
QString errorReportText(const QString& tag, const QString& description, int line);

// Shows the "Application Error" box and returns when the user has closed it.
void ReportError(Dialogs& dialogs, QWidget* owner, const QString& tag, const QString& description,
                 int line);

// Where a failed step is told: the report box over a window, standard error on the command line,
// a queue when the step ran on a worker thread.
using ReportSink = std::function<void(const QString& tag, const QString& description, int line)>;

// The sink that shows each report in the "Application Error" box over `owner`.
ReportSink reportBoxes(Dialogs& dialogs, QWidget* owner);

// The failure report of a routine made of numbered steps. A failing step shows one report box and
// the routine goes on with the next step; a failing test counts as passed, so the routine enters
// the branch the test guards. A routine can claim one failure number for itself (intercept): that
// failure shows no report, runs the handler, and skips every step after it.
class Steps {
public:
    Steps(Dialogs& dialogs, QWidget* owner, QString tag)
        : m_sink(reportBoxes(dialogs, owner)), m_tag(std::move(tag)) {}
    Steps(ReportSink sink, QString tag) : m_sink(std::move(sink)), m_tag(std::move(tag)) {}

    template <typename F> void operator()(int line, F&& step) {
        if (m_stopped)
            return;
        try {
            std::forward<F>(step)();
        } catch (...) {
            handle(line, std::current_exception());
        }
    }

    template <typename F> bool test(int line, F&& condition) {
        if (m_stopped)
            return false;
        try {
            return static_cast<bool>(std::forward<F>(condition)());
        } catch (...) {
            handle(line, std::current_exception());
            return !m_stopped;
        }
    }

    void intercept(int number, std::function<void(const Failure&)> handler) {
        m_interceptNumber = number;
        m_interceptHandler = std::move(handler);
    }

    bool stopped() const { return m_stopped; }
    const QString& tag() const { return m_tag; }

private:
    void handle(int line, std::exception_ptr failure);

    ReportSink m_sink;
    QString m_tag;
    int m_interceptNumber = 0;
    std::function<void(const Failure&)> m_interceptHandler;
    bool m_stopped = false;
};

} // namespace orvane
