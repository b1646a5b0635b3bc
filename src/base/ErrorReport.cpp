/*
 * Builds the text of the "Application Error" box and turns a failed step into one report.
 * Steps::handle rethrows the caught exception, sorts it by kind into a one-line description, and
 * passes that, with the step's tag and line, to the sink; the sink from reportBoxes shows it in
 * ReportError's box.
 */
#include "base/ErrorReport.h"

#include <QCoreApplication>
#include <new>

namespace orvane {

QString errorReportText(const QString& tag, const QString& description, int line) {
    return description + QStringLiteral("\r\n") + tag +
           QCoreApplication::translate("ErrorReport", "at line ") + QString::number(line) +
           QStringLiteral("\r\r") +
           QCoreApplication::translate("ErrorReport",
                                       "Please email screenshot of this message to ") +
           QLatin1String(kSupportAddress);
}

void ReportError(Dialogs& dialogs, QWidget* owner, const QString& tag, const QString& description,
                 int line) {
    dialogs.message(owner, QCoreApplication::translate("ErrorReport", "Application Error"),
                    errorReportText(tag, description, line), MessageIcon::Warning);
}

ReportSink reportBoxes(Dialogs& dialogs, QWidget* owner) {
    // The lambda holds a reference to dialogs, so the Dialogs object must outlive every copy of
    // this sink.
    return [&dialogs, owner](const QString& tag, const QString& description, int line) {
        ReportError(dialogs, owner, tag, description, line);
    };
}

void Steps::handle(int line, std::exception_ptr failure) {
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        // An intercepted number sets m_stopped before the handler runs, so every later step
        // returns at once, test gives false, and the sink hears nothing of this failure.
        if (m_interceptHandler && f.number() == m_interceptNumber) {
            m_stopped = true;
            m_interceptHandler(f);
            return;
        }
        description = f.description();
    } catch (const std::bad_alloc&) {
        description = QCoreApplication::translate("ErrorReport", "Out of memory");
    } catch (const std::exception& e) {
        description = QString::fromLocal8Bit(e.what());
    } catch (...) {
        description = QCoreApplication::translate("ErrorReport", "Unexpected failure");
    }
    if (m_sink)
        m_sink(m_tag, description, line);
}

} // namespace orvane
