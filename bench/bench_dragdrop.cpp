// How long a drop of many files onto the shown window's list takes: the files one by one, as a
// file manager hands over a selection (added at once), and the same files as one dropped folder
// (collected on a worker; timed until the window is idle again). Both until the rows are painted,
// with the longest time the event loop went without a turn meanwhile.
//
// Usage: bench_dragdrop [files...]   (10000 50000)

#include "BenchTools.h"

#include "filelist/FileListView.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

using namespace orvane;
using namespace orvane::bench;

namespace {

struct Drop {
    double ms = 0;
    double longestGapMs = 0;
    int rows = 0;
};

Drop dropOnList(const MainWindow& window, FileListView& list, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QWidget* target = list.viewport();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    LoopWatch watch;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    QDragEnterEvent enter(target->rect().center(), actions, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(target->rect().center(), actions, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    if (!runUntilIdle(window))
        std::fprintf(stderr, "the window did not become idle\n");
    // Until the rows are laid out and painted.
    QCoreApplication::processEvents();
    return {millisecondsSince(clock), watch.stopMs(), list.count()};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (const QString& argument : app.arguments().mid(1))
        sizes.append(argument.toInt());
    if (sizes.isEmpty())
        sizes = {10000, 50000};

    std::printf("%8s %15s %12s %15s %12s\n", "files", "as files (ms)", "gap (ms)", "as folder (ms)",
                "gap (ms)");
    for (int count : sizes) {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/many");
        QDir().mkpath(folder);
        QList<QUrl> urls;
        urls.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString path = folder + QStringLiteral("/file%1.pdf").arg(i);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            urls.append(QUrl::fromLocalFile(path));
        }

        test::WindowFixture fixture;
        MainWindow& window = fixture.load();
        window.show();
        QCoreApplication::processEvents();
        const test::Controls ui = fixture.controls();

        const Drop asFiles = dropOnList(window, *ui.fileList, urls);
        ui.clearButton->click();
        QCoreApplication::processEvents();
        const Drop asFolder = dropOnList(window, *ui.fileList, {QUrl::fromLocalFile(folder)});
        if (asFiles.rows != count || asFolder.rows != count) {
            std::fprintf(stderr, "expected %d rows, got %d and %d\n", count, asFiles.rows,
                         asFolder.rows);
            return 1;
        }
        if (!fixture.dialogs.shown.isEmpty())
            std::fprintf(stderr, "unexpected boxes: %s\n",
                         qPrintable(fixture.dialogs.messageTexts().join(QStringLiteral(" | "))));
        std::printf("%8d %15.1f %12.1f %15.1f %12.1f\n", count, asFiles.ms, asFiles.longestGapMs,
                    asFolder.ms, asFolder.longestGapMs);
        std::fflush(stdout);
    }
    return 0;
}
