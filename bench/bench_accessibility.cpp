// What adding many rows costs the process while Qt's AT-SPI bridge is on, as on a desktop with a
// screen reader: "Add All PDF File(s) In Folder" over a tree of folders (the rows go in a batch at
// a time, as the walk finds them), and the same rows appended without the walk, in one insertion
// and in one insertion per row. For each: the process's CPU time (all its threads) until the window
// is idle, and in total once the event loop has run 1.5 s more to hand the accessibility events
// on; the wall time until idle and until the event loop has no backlog (a 0 ms timer comes round
// within 5 ms). Medians over the rounds, each in a fresh window.
//
// Needs a real X server and the accessibility bus: run it through bench/accessibility.sh.
// Usage: bench_accessibility [folders] [files per folder] [rounds]   (100 100 3)
//        bench_accessibility --listen
//   --listen: stand in for a screen reader on the accessibility bus instead (see runListener()).

#include "BenchTools.h"

#include "filelist/FileListView.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace orvane;
using namespace orvane::bench;

namespace {

constexpr int kSettleMs = 1500;
constexpr double kNoBacklogMs = 5;
constexpr int kBacklogTimeoutMs = 600000;

// User and system time of every thread of the process, in seconds.
double cpuSeconds() {
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(self.ru_utime) + seconds(self.ru_stime);
}

void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How long a 0 ms timer takes to come round, i.e. how much work waits before it, in ms.
double roundTripMs() {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    return millisecondsSince(clock);
}

// Runs the event loop until it has no backlog; false after the timeout.
bool runUntilNoBacklog() {
    QElapsedTimer clock;
    clock.start();
    while (roundTripMs() >= kNoBacklogMs) {
        if (clock.elapsed() > kBacklogTimeoutMs)
            return false;
    }
    return true;
}

struct Cost {
    double quietCpu = 0; // the same event loop over kSettleMs before the rows, for reference
    double cpuUntilIdle = 0;
    double cpuTotal = 0;
    double wallUntilIdle = 0;
    double wallUntilNoBacklog = 0;
    int rows = 0;
};

// A fresh shown window, with the bridge on, into which `add` puts the rows.
std::optional<Cost> measure(const std::function<void(test::WindowFixture&)>& add) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.load();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "error: the window was not exposed\n");
        return std::nullopt;
    }
    // The bridge turns on once it has reached the accessibility bus, a few turns of the loop on.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000)) {
        std::fprintf(stderr, "error: the accessibility bridge is off (QAccessible::isActive() is "
                             "false): the figures would mean nothing\n");
        return std::nullopt;
    }
    runUntilNoBacklog();

    Cost cost;
    double cpuStart = cpuSeconds();
    runEventLoopFor(kSettleMs);
    cost.quietCpu = cpuSeconds() - cpuStart;

    QElapsedTimer clock;
    cpuStart = cpuSeconds();
    clock.start();
    add(fixture);
    if (!runUntilIdle(window)) {
        std::fprintf(stderr, "error: the window did not become idle\n");
        return std::nullopt;
    }
    cost.cpuUntilIdle = cpuSeconds() - cpuStart;
    cost.wallUntilIdle = secondsSince(clock);
    if (!runUntilNoBacklog()) {
        std::fprintf(stderr, "error: the event loop kept a backlog\n");
        return std::nullopt;
    }
    cost.wallUntilNoBacklog = secondsSince(clock);
    runEventLoopFor(kSettleMs);
    cost.cpuTotal = cpuSeconds() - cpuStart;
    cost.rows = fixture.controls().fileList->count();

    if (!QAccessible::isActive()) {
        std::fprintf(stderr, "error: the accessibility bridge turned off while measuring\n");
        return std::nullopt;
    }
    if (!fixture.dialogs.messages().isEmpty())
        std::fprintf(stderr, "unexpected boxes: %s\n",
                     qPrintable(fixture.dialogs.messageTexts().join(QStringLiteral(" | "))));
    return cost;
}

class EventCounter final : public QObject {
    Q_OBJECT
public:
    QMap<QString, qint64> counts; // by signal, e.g. "Object.StateChanged"
public slots:
    void received(const QDBusMessage& event) {
        ++counts[event.interface().section(QLatin1Char('.'), -1) + QLatin1Char('.') +
                 event.member()];
    }
};

// Stands in for a screen reader: registers for every object, window and focus event, so that the
// bridge sends them, and takes them in. Says "listening" once registered; at the end of its input
// it says how many events came.
int runListener(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (!address.isValid()) {
        std::fprintf(stderr, "error: no accessibility bus: %s\n",
                     qPrintable(address.error().message()));
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y"));
    EventCounter events;
    for (const QString& kind :
         {QStringLiteral("Object"), QStringLiteral("Window"), QStringLiteral("Focus")}) {
        bus.connect({}, {}, QStringLiteral("org.a11y.atspi.Event.") + kind, {}, &events,
                    SLOT(received(QDBusMessage)));
        QDBusMessage request = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        request << kind.toLower() + QLatin1Char(':');
        const QDBusMessage reply = bus.call(request);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "error: cannot register for events: %s\n",
                         qPrintable(reply.errorMessage()));
            return 2;
        }
    }
    std::printf("listening\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    app.exec();
    qint64 total = 0;
    QStringList kinds;
    for (auto it = events.counts.cbegin(); it != events.counts.cend(); ++it) {
        total += it.value();
        kinds.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
    }
    std::printf("the stand-in screen reader received %lld events: %s\n", total,
                qPrintable(kinds.join(QStringLiteral(", "))));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--listen") == 0)
        return runListener(argc, argv);
    // The bridge talks to the accessibility bus for windows of a real X server, not offscreen.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int folders = arguments.size() > 1 ? arguments.at(1).toInt() : 100;
    const int perFolder = arguments.size() > 2 ? arguments.at(2).toInt() : 100;
    const int rounds = std::max(1, arguments.size() > 3 ? arguments.at(3).toInt() : 3);

    QTemporaryDir tree;
    QStringList paths;
    for (int f = 0; f < folders; ++f) {
        const QString folder = tree.path() + QStringLiteral("/folder%1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < perFolder; ++i) {
            paths.append(folder + QStringLiteral("/file%1.pdf").arg(i));
            QFile file(paths.last());
            if (!file.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "error: cannot create %s\n", qPrintable(paths.last()));
                return 1;
            }
        }
    }

    struct Way {
        const char* name;
        std::function<void(test::WindowFixture&)> add;
        std::vector<Cost> costs;
    };
    Way ways[] = {
        {"folder (batched)",
         [&](test::WindowFixture& fixture) {
             fixture.dialogs.inputAnswers.enqueue(QStringLiteral("pdf"));
             fixture.dialogs.folderAnswers.enqueue(tree.path());
             fixture.controls().addFolderButton->click();
         },
         {}},
        {"one insertion for all",
         [&](test::WindowFixture& fixture) { fixture.window().addFiles(paths); },
         {}},
        {"one insertion per row",
         [&](test::WindowFixture& fixture) {
             for (const QString& path : std::as_const(paths))
                 fixture.window().addFiles({path});
         },
         {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (Way& way : ways) {
            const std::optional<Cost> cost = measure(way.add);
            if (!cost)
                return 2;
            if (cost->rows != paths.size()) {
                std::fprintf(stderr, "error: %s gave %d rows instead of %d\n", way.name, cost->rows,
                             static_cast<int>(paths.size()));
                return 1;
            }
            way.costs.push_back(*cost);
        }
    }

    std::printf("platform %s, accessibility bridge active: %s\n",
                qPrintable(QGuiApplication::platformName()),
                QAccessible::isActive() ? "yes" : "no");
    std::printf("%d rows from %d folders of %d files; medians of %d rounds\n\n",
                static_cast<int>(paths.size()), folders, perFolder, rounds);
    std::printf("%-22s %16s %14s %17s %20s\n", "", "CPU to idle (s)", "CPU total (s)",
                "wall to idle (s)", "wall no backlog (s)");
    std::vector<double> quiet;
    for (const Way& way : ways) {
        const auto of = [&](double Cost::*field) {
            std::vector<double> values;
            for (const Cost& cost : way.costs)
                values.push_back(cost.*field);
            return median(values);
        };
        std::printf("%-22s %16.3f %14.3f %17.3f %20.3f\n", way.name, of(&Cost::cpuUntilIdle),
                    of(&Cost::cpuTotal), of(&Cost::wallUntilIdle), of(&Cost::wallUntilNoBacklog));
        quiet.push_back(of(&Cost::quietCpu));
    }
    std::printf(
        "\nCPU total includes %.1f s of event loop after the backlog cleared; the same loop "
        "with nothing to do took %.3f s of CPU.\n",
        kSettleMs / 1000.0, median(quiet));
    return 0;
}

#include "bench_accessibility.moc"
