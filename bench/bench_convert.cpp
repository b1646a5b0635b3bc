// Converts the same 200 one-page PDFs twice: through Orvane's batch run (offscreen, answers
// scripted) and through a plain sequential shell loop of pdftops, and prints both times, their
// ratio and the peak memory. Goal: the batch run takes at most 1.05 times the shell loop.
//
// Usage: bench_convert [files] [rounds]

#include "filelist/FileListView.h"
#include "support/FormFixture.h"
#include "support/PdfMaker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

using namespace orvane;
using namespace orvane::test;

namespace {

int countResults(const QString& folder) {
    return static_cast<int>(QDir(folder).entryList({QStringLiteral("*.ps")}, QDir::Files).size());
}

void emptyFolder(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

double shellLoop(const QString& converter, const QString& in, const QString& out) {
    // Parameter expansion only, so the loop starts nothing but the converter.
    const QString loop = QStringLiteral(
        "for f in \"$1\"/*.pdf; do b=${f##*/}; \"$0\" \"$f\" \"$2/${b%.pdf}.ps\"; done");
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), loop, converter, in, out});
    shell.waitForFinished(-1);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double cpuSeconds() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
           static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
}

// Orvane's own processor time during the timed batch runs, the converter's not included.
double g_orvaneCpu = 0;

double batchRun(FormFixture& fixture, const QStringList& sources, const QString& out) {
    Form1& form = fixture.form();
    form.ListView1->clear();
    for (const QString& source : sources)
        form.AddFileToList(source);
    form.Option1->setChecked(true);
    form.Text1->setText(out);
    fixture.dialogs.clear();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    form.PushButton2_Click();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    g_orvaneCpu += cpuSeconds() - cpuBefore;
    if (fixture.dialogs.messageTexts() != QStringList{QStringLiteral("Done.")})
        std::fprintf(stderr, "unexpected boxes: %s\n",
                     qPrintable(fixture.dialogs.messageTexts().join(QStringLiteral(" | "))));
    return seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int files = args.size() > 1 ? args.at(1).toInt() : 200;
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 1;

    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString outShell = work.filePath(QStringLiteral("out-shell"));
    const QString outOrvane = work.filePath(QStringLiteral("out-orvane"));
    QDir().mkpath(in);
    const QString first = in + QStringLiteral("/page-000.pdf");
    if (!makePdf(first, 1)) {
        std::fprintf(stderr, "Ghostscript could not make the PDF\n");
        return 1;
    }
    QStringList sources{first};
    for (int i = 1; i < files; ++i) {
        sources.append(in + QStringLiteral("/page-%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        QFile::copy(first, sources.constLast());
    }

    FormFixture fixture;
    fixture.layConverter();
    fixture.load();
    const QString converter = fixture.programFolder() + QStringLiteral("/pdftops");

    // One untimed pass of each warms the file cache and the converter's libraries.
    emptyFolder(outShell);
    shellLoop(converter, in, outShell);
    emptyFolder(outOrvane);
    batchRun(fixture, sources.mid(0, 10), outOrvane);

    double shellTotal = 0;
    double orvaneTotal = 0;
    g_orvaneCpu = 0;
    for (int round = 1; round <= rounds; ++round) {
        emptyFolder(outShell);
        emptyFolder(outOrvane);
        // Alternate which goes first, so a drift of the machine's speed favours neither.
        double shell = 0;
        double orvane = 0;
        if (round % 2 == 1) {
            shell = shellLoop(converter, in, outShell);
            orvane = batchRun(fixture, sources, outOrvane);
        } else {
            orvane = batchRun(fixture, sources, outOrvane);
            shell = shellLoop(converter, in, outShell);
        }
        if (countResults(outShell) != files || countResults(outOrvane) != files) {
            std::fprintf(stderr, "missing results: shell %d, Orvane %d of %d\n",
                         countResults(outShell), countResults(outOrvane), files);
            return 1;
        }
        std::printf("round %d: shell loop %.3f s, Orvane batch run %.3f s, ratio %.3f\n", round,
                    shell, orvane, orvane / shell);
        shellTotal += shell;
        orvaneTotal += orvane;
    }

    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("files: %d, rounds: %d\n", files, rounds);
    std::printf("shell loop: %.3f s (%.1f ms per file)\n", shellTotal,
                shellTotal * 1000 / (files * rounds));
    std::printf("Orvane batch run: %.3f s (%.1f ms per file)\n", orvaneTotal,
                orvaneTotal * 1000 / (files * rounds));
    std::printf("Orvane's own processor time: %.2f ms per file\n",
                g_orvaneCpu * 1000 / (files * rounds));
    std::printf("ratio: %.3f (goal <= 1.05)\n", orvaneTotal / shellTotal);
    std::printf("peak memory: Orvane %ld KiB, largest child %ld KiB\n", self.ru_maxrss,
                children.ru_maxrss);
    return 0;
}
