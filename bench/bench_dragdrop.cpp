// How long a drop of many files takes on a shown list: the files one by one as a file manager
// hands over a selection, and the same files as one dropped folder.
// Run: ./bench_dragdrop [files...]   (default 1000 10000 50000)

#include "filelist/FileListView.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

using namespace orvane;

namespace {

double dropMilliseconds(FileListView& list, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QWidget* target = list.viewport();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QElapsedTimer clock;
    clock.start();
    QDragEnterEvent enter(target->rect().center(), actions, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(target->rect().center(), actions, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    // Until the rows are laid out and painted.
    QCoreApplication::processEvents();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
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
        sizes = {1000, 10000, 50000};

    std::printf("%10s %16s %16s %14s\n", "files", "as files (ms)", "as folder (ms)",
                "rows/s (files)");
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

        test::FormFixture fx;
        Form1& form = fx.load();
        form.show();
        QCoreApplication::processEvents();

        const double asFiles = dropMilliseconds(*form.ListView1, urls);
        const int filesRows = form.ListView1->count();
        form.ListView1->clear();
        const double asFolder = dropMilliseconds(*form.ListView1, {QUrl::fromLocalFile(folder)});
        const int folderRows = form.ListView1->count();
        if (filesRows != count || folderRows != count) {
            std::fprintf(stderr, "expected %d rows, got %d and %d\n", count, filesRows, folderRows);
            return 1;
        }
        std::printf("%10d %16.1f %16.1f %14.0f\n", count, asFiles, asFolder,
                    count / (asFiles / 1000.0));
    }
    return 0;
}
