// How long scrambling and unscrambling the sample record take, for a record of five samples and
// for the longest text the scrambler takes, against the bare arithmetic. The scrambler lets no
// events run, so the figures are its whole cost.
//
// Usage: bench_scramble [repeats]   (1000)

#include "filelist/SampleFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// The scrambler's arithmetic alone, without its checks, for comparison.
QString scrambleBare(const QString& text, const QString& key) {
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

// Milliseconds per run. Each result is kept in `sink` so the work cannot be left out.
template <typename F> double millisecondsPerRun(int repeats, qsizetype& sink, F&& run) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < repeats; ++i)
        sink += run().size();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / repeats;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1000;

    const QString path = QStringLiteral("/usr/lib/orvane/Samples/Landscape Timetable.pdf|");
    QString record;
    for (int i = 0; i < 5; ++i)
        record += path;
    record.chop(1);
    QString longest = path.repeated(orvane::kMaxScrambleLength / path.size() + 1);
    longest.truncate(orvane::kMaxScrambleLength);

    std::printf("%d repeats\n", repeats);
    std::printf("%10s %14s %16s %12s %12s\n", "characters", "scramble ms", "unscramble ms",
                "bare ms", "ns per char");
    qsizetype sink = 0;
    for (const QString* text : {&record, &longest}) {
        const QString scrambled = orvane::ScrambleText(*text, orvane::kSampleKey);
        if (orvane::UnscrambleText(scrambled, orvane::kSampleKey) != *text ||
            scrambled != scrambleBare(*text, orvane::kSampleKey)) {
            std::fprintf(stderr, "the scrambler does not give back the text\n");
            return 1;
        }
        const double forth = millisecondsPerRun(
            repeats, sink, [&] { return orvane::ScrambleText(*text, orvane::kSampleKey); });
        const double back = millisecondsPerRun(
            repeats, sink, [&] { return orvane::UnscrambleText(scrambled, orvane::kSampleKey); });
        const double bare = millisecondsPerRun(
            repeats, sink, [&] { return scrambleBare(*text, orvane::kSampleKey); });
        std::printf("%10lld %14.4f %16.4f %12.4f %12.2f\n", static_cast<long long>(text->size()),
                    forth, back, bare, forth * 1e6 / static_cast<double>(text->size()));
    }
    return sink > 0 ? 0 : 1;
}
