// How long scrambling and unscrambling the sample record take when pending events run once per
// character, against the same arithmetic without the pump. Run it under the display the program
// uses (or QT_QPA_PLATFORM=offscreen) and read the figures:
//   bench_scramble [repeats]

#include "filelist/SampleFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// The scrambler's arithmetic alone, for comparison.
QString scrambleWithoutPump(const QString& text, const QString& key) {
    QByteArray codes = QFile::encodeName(text);
    const QByteArray keyed = key.toLatin1();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        int sum = static_cast<unsigned char>(codes[i]) +
                  static_cast<unsigned char>(keyed[i % keyed.size()]);
        if (sum > 255)
            sum -= 255;
        codes[i] = static_cast<char>(sum);
    }
    return QString::fromLatin1(codes);
}

template <typename F> double millisecondsPerRun(int repeats, F&& run) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < repeats; ++i)
        run();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / repeats;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? QByteArray(argv[1]).toInt() : 5;

    // A shown window and a ticking timer, so the pump has a real queue to look at.
    QWidget window;
    window.resize(200, 100);
    window.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    const QString path = QStringLiteral("/usr/lib/orvane/Samples/Landscape Timetable.pdf|");
    QString record;
    for (int i = 0; i < 5; ++i)
        record += path;
    record.chop(1);
    QString longest = path.repeated(orvane::kMaxScrambleLength / path.size() + 1);
    longest.truncate(orvane::kMaxScrambleLength);

    std::printf("platform %s, %d repeats\n", qPrintable(QApplication::platformName()), repeats);
    for (const QString* text : {&record, &longest}) {
        const QString scrambled = orvane::ScrambleText(*text, orvane::kSampleKey);
        const double pumped =
            millisecondsPerRun(repeats, [&] { orvane::ScrambleText(*text, orvane::kSampleKey); });
        const double back = millisecondsPerRun(
            repeats, [&] { orvane::UnscrambleText(scrambled, orvane::kSampleKey); });
        const double bare =
            millisecondsPerRun(repeats, [&] { scrambleWithoutPump(*text, orvane::kSampleKey); });
        std::printf("%6lld characters: scramble %8.3f ms, unscramble %8.3f ms, "
                    "without the pump %7.3f ms (%.2f us per pumped character)\n",
                    static_cast<long long>(text->size()), pumped, back, bare,
                    pumped * 1000.0 / static_cast<double>(text->size()));
    }
    std::printf("timer ticks handled meanwhile: %d\n", ticks);
    return 0;
}
