// The window for bench/accessibility.sh's run with a screen reader attached: Orvane's main window
// with the real engine and the real converter, the files of a folder listed, waiting for a press
// of "Start Converting To PS" (the reader presses it through the accessibility tree). When the run
// has ended it writes the run's wall and CPU time into a file and quits.
//
// Usage: bench_accessibility --make-pdfs FOLDER COUNT
//          makes COUNT one-page PDFs in FOLDER (copies of one, under names of their own)
//        bench_accessibility --window [--without-status] FOLDER OUTPUT ENDED
//          lists FOLDER's PDFs, results into OUTPUT, says "ready" on standard output once the rows
//          are in, and writes "<wall s> <cpu s>" into ENDED once the run has ended.
//          --without-status: the run leaves the rows' "Status" as it was when the run began (the
//          part that follows the run's ends onto the rows is taken away as the run starts), so the
//          same run can be timed with and without the rows telling what became of them.
//
// Needs a real X server and the accessibility bus: run it through bench/accessibility.sh.

#include "BenchTools.h"

#include "app/RunPresenter.h"
#include "convert/BatchConversion.h"
#include "filelist/FileListView.h"
#include "filelist/RunRowStates.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace orvane;
using namespace orvane::bench;

namespace {

// User and system time of every thread of the process, in seconds.
double cpuSeconds() {
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(self.ru_utime) + seconds(self.ru_stime);
}

int makePdfs(const QString& folder, int count) {
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/file0.pdf");
    if (!test::makePdf(first, 1)) {
        std::fprintf(stderr, "error: cannot make %s\n", qPrintable(first));
        return 1;
    }
    for (int i = 1; i < count; ++i) {
        const QString path = folder + QStringLiteral("/file%1.pdf").arg(i);
        if (!QFile::exists(path) && !QFile::copy(first, path)) {
            std::fprintf(stderr, "error: cannot make %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

int showWindow(QApplication& app, bool withoutStatus, const QString& folder, const QString& output,
               const QString& ended) {
    test::WindowFixture fixture;
    fixture.layConverter();
    // As many converters as cores, as a user's window has.
    fixture.writeSettingsFile(
        QStringLiteral("[Orvane]\nJobs=%1\n").arg(QThread::idealThreadCount()).toUtf8());
    MainWindow& window = fixture.load();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "error: the window was not exposed\n");
        return 2;
    }
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000)) {
        std::fprintf(stderr, "error: the accessibility bridge is off: the figures would mean "
                             "nothing\n");
        return 2;
    }
    const test::Controls controls = fixture.controls();
    controls.saveToFolderOption->click();
    controls.outputFolderEdit->setText(output);
    window.openPaths({folder});
    if (!runUntilIdle(window)) {
        std::fprintf(stderr, "error: the folder was not added\n");
        return 2;
    }

    auto* presenter = window.findChild<RunPresenter*>();
    if (!presenter) {
        std::fprintf(stderr, "error: no run presenter\n");
        return 2;
    }
    QElapsedTimer clock;
    double cpuStart = 0;
    // Connected after the window's own handler, which made the run's row states.
    QObject::connect(presenter, &RunPresenter::runStarted, [&] {
        clock.start();
        cpuStart = cpuSeconds();
        if (withoutStatus)
            delete presenter->run()->findChild<RunRowStates*>();
    });
    QObject::connect(presenter, &RunPresenter::runEnded, [&] {
        const double wall = secondsSince(clock);
        const double cpu = cpuSeconds() - cpuStart;
        // Written under another name and renamed, so the reader never sees half of it.
        QFile file(ended + QStringLiteral(".part"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("%1 %2 %3\n")
                           .arg(wall, 0, 'f', 3)
                           .arg(cpu, 0, 'f', 3)
                           .arg(fixture.dialogs.messages().size())
                           .toUtf8());
            file.close();
            QFile::rename(file.fileName(), ended);
        }
        QTimer::singleShot(0, &app, &QApplication::quit);
    });
    std::printf("ready %d\n", controls.fileList->count());
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--make-pdfs") == 0) {
        QCoreApplication app(argc, argv);
        return makePdfs(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    // The bridge talks to the accessibility bus for windows of a real X server, not offscreen.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) != QStringLiteral("--window")) {
        std::fprintf(stderr, "usage: bench_accessibility --make-pdfs FOLDER COUNT\n"
                             "       bench_accessibility --window [--without-status] FOLDER "
                             "OUTPUT ENDED\n");
        return 2;
    }
    arguments.removeFirst();
    const bool withoutStatus = arguments.removeAll(QStringLiteral("--without-status")) > 0;
    if (arguments.size() != 3) {
        std::fprintf(stderr, "error: --window takes FOLDER OUTPUT ENDED\n");
        return 2;
    }
    return showWindow(app, withoutStatus, arguments.at(0), arguments.at(1), arguments.at(2));
}
