#include "support/PdfMaker.h"
#include "support/Processes.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvane::test;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool copyInto(const QString& source, const QString& target) {
    return QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(source, target);
}

// Every file below `folder`, hidden ones included, relative to it and sorted.
QStringList filesOf(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

template <typename Condition> bool waitUntil(Condition condition, int milliseconds = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The files the converters of `parent` are reading now.
QStringList filesBeingConverted(qint64 parent) {
    QStringList files;
    for (pid_t child : childrenOf(parent, "pdftops")) {
        const QString file = QFileInfo(QStringLiteral("/proc/%1/fd/3").arg(child)).symLinkTarget();
        if (!file.isEmpty())
            files.append(file);
    }
    return files;
}

// The JSON objects of standard output, one per line; an unreadable line gives none at all.
QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            return {};
        objects.append(document.object());
    }
    return objects;
}

// One run of `orvane --convert --watch`, as a script or a service starts it: no display, its own
// home, its output in files the test reads while it runs. Its converter is a script beside the
// program that notes the file behind each call, then runs the real one.
class Watching {
public:
    Watching(const QString& program, const QString& calls, const QStringList& arguments)
        : m_calls(calls) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("ORVANE_TEST_CALLS"), calls);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(m_logs.filePath(QStringLiteral("out")));
        m_process.setStandardErrorFile(m_logs.filePath(QStringLiteral("err")));
        m_process.setStandardInputFile(QProcess::nullDevice());
        // The noting stand-in writes its log and runs the real converter: both are what the
        // sandbox forbids a converter.
        m_process.start(program,
                        QStringList{QStringLiteral("--convert"), QStringLiteral("--no-sandbox")} +
                            arguments);
    }
    ~Watching() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess& process() { return m_process; }
    QByteArray err() const { return contents(m_logs.filePath(QStringLiteral("err"))); }
    QByteArray out() const { return contents(m_logs.filePath(QStringLiteral("out"))); }
    QString said() const {
        return QStringLiteral("stderr:\n%1\nstdout:\n%2\nconverter calls:\n%3")
            .arg(QString::fromLocal8Bit(err()), QString::fromLocal8Bit(out()),
                 QString::fromLocal8Bit(contents(m_calls)));
    }

    // Until the program says it watches: what arrives from then on is news to it.
    bool waitUntilWatching() {
        bool ended = false;
        return waitUntil([&] {
                   // Waiting a moment for the end also notices it.
                   ended = ended || m_process.waitForFinished(1);
                   return ended || err().contains("orvane: watching ");
               }) &&
               !ended;
    }
    // The times the converter was called for `path`.
    int calls(const QString& path) const {
        const QByteArray wanted = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        int count = 0;
        for (const QByteArray& line : contents(m_calls).split('\n'))
            count += line == wanted ? 1 : 0;
        return count;
    }
    // Ends the watch by a signal; the exit code, and in `milliseconds` how long it took.
    int end(int signalNumber, qint64* milliseconds = nullptr) {
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(m_process.processId()), signalNumber);
        if (!m_process.waitForFinished(60000))
            return -1;
        if (milliseconds)
            *milliseconds = clock.elapsed();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    int waitForEnd() {
        if (!m_process.waitForFinished(60000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QString m_calls;
    QTemporaryDir m_home;
    QTemporaryDir m_logs;
    QProcess m_process;
};

// Long enough for a quiet watch to have acted on anything still due: more than the program
// gathers arrivals for, with a conversion of a small file on top.
void letItSettle() {
    QThread::msleep(800);
}

} // namespace

class TestWatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void convertsWhatIsThereAndWhatArrives_data();
    void convertsWhatIsThereAndWhatArrives();
    void failedFileWaitsForANewVersion();
    void resultsAndHiddenFilesAreNeverTaken_data();
    void resultsAndHiddenFilesAreNeverTaken();
    void arrivalsJoinTheRunningConversion();
    void aNameTakenInTheWatchIsNumbered_data();
    void aNameTakenInTheWatchIsNumbered();
    void entriesThatAreNoFilesAreNamedOnce_data();
    void entriesThatAreNoFilesAreNamedOnce();
    void lostEventsMeanALookThroughTheTree();
    void signalEndsTheWatchWell_data();
    void signalEndsTheWatchWell();
    void watchedFolderGoneEndsWithAnError_data();
    void watchedFolderGoneEndsWithAnError();
    void usageErrorsWriteNothing_data();
    void usageErrorsWriteNothing();

private:
    QString sample(const QString& name) const { return m_samples.filePath(name); }
    QString program() const { return m_program.filePath(QStringLiteral("orvane")); }
    QString callLog() const { return m_program.filePath(QStringLiteral("calls.log")); }

    QTemporaryDir m_samples;
    // A copy of the program with the noting converter beside it, where it looks for its own.
    QTemporaryDir m_program;
};

void TestWatch::initTestCase() {
    QVERIFY(m_samples.isValid());
    QVERIFY(m_program.isValid());
    QVERIFY(makePdf(sample(QStringLiteral("one.pdf")), 1));
    QVERIFY(makePdf(sample(QStringLiteral("three.pdf")), 3));
    QVERIFY(makePdf(sample(QStringLiteral("two.pdf")), 2));
    QVERIFY(makeTruncatedCopy(sample(QStringLiteral("three.pdf")),
                              sample(QStringLiteral("corrupt.pdf"))));
    // Long enough, some seconds, for the converter to be caught at work.
    QVERIFY(makePdf(sample(QStringLiteral("twenty.pdf")), 20));
    QVERIFY(makeRepeatedPdf(sample(QStringLiteral("twenty.pdf")),
                            sample(QStringLiteral("long.pdf")), 1500));

    QVERIFY(copyProgram(QStringLiteral(ORVANE_BINARY), program()));
    const QByteArray configured = qgetenv("ORVANE_PDFTOPS");
    const QString converter = configured.isEmpty() ? QStringLiteral("/usr/bin/pdftops")
                                                   : QString::fromLocal8Bit(configured);
    const QString noting = m_program.filePath(QStringLiteral("pdftops"));
    // The converter reads the PDF through descriptor 3, which names the very file.
    QVERIFY(makeTextFile(noting, QStringLiteral("#!/bin/sh\n"
                                                "[ -n \"$ORVANE_TEST_CALLS\" ] && "
                                                "readlink /proc/$$/fd/3 >> \"$ORVANE_TEST_CALLS\"\n"
                                                "exec '%1' \"$@\"\n")
                                     .arg(converter)
                                     .toUtf8()));
    for (const QString& file : {program(), noting})
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestWatch::init() {
    QFile::remove(callLog());
}

void TestWatch::convertsWhatIsThereAndWhatArrives_data() {
    QTest::addColumn<QString>("arrival");
    QTest::addColumn<QStringList>("options");
    // Below the watched folder, and the result expected below the results folder.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::newRow("written and closed, as cp does") << "write" << QStringList{} << "written.pdf"
                                                    << "written.ps";
    // Qt writes a copy unnamed and then links it in: it is never closed under its name.
    QTest::newRow("copied in whole") << "copy" << QStringList{} << "new.pdf"
                                     << "new.ps";
    QTest::newRow("upper-case extension") << "copy" << QStringList{} << "LOUD.PDF"
                                          << "LOUD.ps";
    QTest::newRow("written in pieces, converted once closed")
        << "pieces" << QStringList{} << "slow.pdf"
        << "slow.ps";
    QTest::newRow("moved in from a sibling folder") << "move" << QStringList{} << "moved.pdf"
                                                    << "moved.ps";
    QTest::newRow("into a new sub-folder, tree kept")
        << "new folder" << QStringList{"--keep-tree"} << "sub/x.pdf"
        << "sub/x.ps";
    QTest::newRow("into a new sub-folder, flat") << "new folder" << QStringList{} << "sub/x.pdf"
                                                 << "x.ps";
    QTest::newRow("a folder moved in with a file inside")
        << "folder moved" << QStringList{"--keep-tree"} << "pack/inner/y.pdf"
        << "pack/inner/y.ps";
    QTest::newRow("two at once") << "copy" << QStringList{"-j", "2"} << "new.pdf"
                                 << "new.ps";
}

void TestWatch::convertsWhatIsThereAndWhatArrives() {
    QFETCH(QString, arrival);
    QFETCH(QStringList, options);
    QFETCH(QString, source);
    QFETCH(QString, result);
    const bool keepTree = options.contains("--keep-tree");
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(copyInto(sample(QStringLiteral("three.pdf")), in + QStringLiteral("/present.pdf")));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/deep/er/old.pdf")));
    QVERIFY(makeTextFile(in + QStringLiteral("/notes.txt"), "no PDF"));

    Watching watch(program(), callLog(), QStringList{"--watch", in, "-o", out} + options);
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));
    const QString old = keepTree ? QStringLiteral("deep/er/old.ps") : QStringLiteral("old.ps");
    QVERIFY2(waitUntil([&] {
                 return filesOf(out) == QStringList{old, "present.ps"};
             }),
             qPrintable(watch.said()));

    const QString target = in + QLatin1Char('/') + source;
    if (arrival == QLatin1String("copy")) {
        QVERIFY(QFile::copy(sample(QStringLiteral("three.pdf")), target));
    } else if (arrival == QLatin1String("write")) {
        QVERIFY(makeTextFile(target, contents(sample(QStringLiteral("three.pdf")))));
    } else if (arrival == QLatin1String("pieces")) {
        const QByteArray pdf = contents(sample(QStringLiteral("three.pdf")));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(pdf.left(pdf.size() / 2)), pdf.size() / 2);
        QVERIFY(file.flush());
        QThread::msleep(300);
        QCOMPARE(watch.calls(target), 0);
        QCOMPARE(file.write(pdf.mid(pdf.size() / 2)), pdf.size() - pdf.size() / 2);
        QVERIFY(file.flush());
        QThread::msleep(300);
        // Still open: nothing yet, not even a failed try.
        QCOMPARE(watch.calls(target), 0);
        QVERIFY(!watch.err().contains("slow.pdf"));
        file.close();
    } else if (arrival == QLatin1String("move")) {
        const QString staged = work.filePath(QStringLiteral("staging/") + source);
        QVERIFY(copyInto(sample(QStringLiteral("three.pdf")), staged));
        QVERIFY(QDir().rename(staged, target));
    } else if (arrival == QLatin1String("new folder")) {
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        QThread::msleep(300);
        QVERIFY(QFile::copy(sample(QStringLiteral("three.pdf")), target));
    } else if (arrival == QLatin1String("folder moved")) {
        const QString top = source.section(QLatin1Char('/'), 0, 0);
        const QString staged = work.filePath(QStringLiteral("staging/") + source);
        QVERIFY(copyInto(sample(QStringLiteral("three.pdf")), staged));
        QVERIFY(QDir().rename(work.filePath(QStringLiteral("staging/") + top),
                              in + QLatin1Char('/') + top));
    }

    const QString converted = out + QLatin1Char('/') + result;
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(converted); }), qPrintable(watch.said()));
    QCOMPARE(postScriptPageCount(converted), 3);
    letItSettle();
    QVERIFY2(watch.calls(target) == 1, qPrintable(watch.said()));
    QVERIFY2(watch.calls(in + QStringLiteral("/present.pdf")) == 1, qPrintable(watch.said()));
    QVERIFY2(watch.calls(in + QStringLiteral("/deep/er/old.pdf")) == 1, qPrintable(watch.said()));
    QVERIFY2(contents(callLog()).count('\n') == 3, qPrintable(watch.said()));
    QStringList expected{old, "present.ps", result};
    expected.sort();
    QCOMPARE(filesOf(out), expected);
    // Told as in a run of files: a line per file, standard error being no terminal, each file
    // named from the watched folder down.
    QVERIFY2(watch.err().contains(" " + source.toUtf8() + ": converted"), qPrintable(watch.said()));
    QVERIFY2(watch.err().contains(" deep/er/old.pdf: converted"), qPrintable(watch.said()));
    QVERIFY(!watch.err().contains('\r'));

    QCOMPARE(watch.end(SIGTERM), 0);
    QVERIFY2(!watch.err().contains("FAILED"), qPrintable(watch.said()));
}

// A broken file is told once and left alone until a new version of it arrives; a file that
// changes after its conversion is converted again.
void TestWatch::failedFileWaitsForANewVersion() {
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in));
    Watching watch(program(), callLog(), QStringList{"--watch", in, "-o", out, "--json"});
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));

    const QString bad = in + QStringLiteral("/bad.pdf");
    QVERIFY(QFile::copy(sample(QStringLiteral("corrupt.pdf")), bad));
    const QByteArray told = "orvane: " + QFile::encodeName(bad) + ": ";
    QVERIFY2(waitUntil([&] { return watch.err().contains(told); }), qPrintable(watch.said()));
    // Other files come and go; the broken one is not tried again.
    const QString good = in + QStringLiteral("/good.pdf");
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), good));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/good.ps")); }),
             qPrintable(watch.said()));
    letItSettle();
    QVERIFY2(watch.calls(bad) == 1, qPrintable(watch.said()));
    QCOMPARE(watch.err().count(told), 1);
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/bad.ps")));
    QList<QJsonObject> objects = jsonLines(watch.out());
    QVERIFY2(objects.size() == 2, qPrintable(watch.said()));
    QCOMPARE(objects.at(0).value("source").toString(), bad);
    QCOMPARE(objects.at(0).value("ok").toBool(), false);
    QVERIFY(!objects.at(0).value("reason").toString().isEmpty());
    QCOMPARE(objects.at(1).value("source").toString(), good);
    QCOMPARE(objects.at(1).value("ok").toBool(), true);
    QCOMPARE(objects.at(1).value("result").toString(), out + QStringLiteral("/good.ps"));
    QCOMPARE(objects.at(1).value("pages").toInt(), 2);

    // Rewritten whole, in place: the same file, now readable.
    {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray pdf = contents(sample(QStringLiteral("three.pdf")));
        QCOMPARE(file.write(pdf), pdf.size());
    }
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/bad.ps")); }),
             qPrintable(watch.said()));
    QCOMPARE(postScriptPageCount(out + QStringLiteral("/bad.ps")), 3);
    // The converted one changes too: from two pages to three.
    {
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray pdf = contents(sample(QStringLiteral("three.pdf")));
        QCOMPARE(file.write(pdf), pdf.size());
    }
    QVERIFY2(waitUntil([&] { return postScriptPageCount(out + QStringLiteral("/good.ps")) == 3; }),
             qPrintable(watch.said()));
    letItSettle();
    QCOMPARE(watch.calls(bad), 2);
    QCOMPARE(watch.calls(good), 2);
    objects = jsonLines(watch.out());
    QVERIFY2(objects.size() == 4, qPrintable(watch.said()));
    QCOMPARE(objects.at(2).value("source").toString(), bad);
    QCOMPARE(objects.at(2).value("ok").toBool(), true);
    QCOMPARE(objects.at(3).value("source").toString(), good);
    QCOMPARE(objects.at(3).value("pages").toInt(), 3);
    QCOMPARE(filesOf(out), (QStringList{"bad.ps", "good.ps"}));

    QCOMPARE(watch.end(SIGINT), 0);
}

void TestWatch::resultsAndHiddenFilesAreNeverTaken_data() {
    QTest::addColumn<QString>("results");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");
    const QStringList plain{"later.ps", "present.ps"};
    QTest::newRow("results folder inside, every file taken")
        << "out" << QStringList{"--extension", "*"} << plain;
    QTest::newRow("results folder inside, tree kept")
        << "out" << QStringList{"--extension", "*", "--keep-tree"} << plain;
    QTest::newRow("results into the watched folder itself")
        << "" << QStringList{"--extension", "*"} << plain;
    QTest::newRow("numbered results in the watched folder")
        << "" << QStringList{"--extension", "*", "--existing", "number"}
        << QStringList{"later (2).ps", "later.ps", "present.ps"};
    QTest::newRow("results folder inside, PDFs only") << "out/deeper" << QStringList{} << plain;
}

void TestWatch::resultsAndHiddenFilesAreNeverTaken() {
    QFETCH(QString, results);
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = results.isEmpty() ? in : in + QLatin1Char('/') + results;
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/present.pdf")));

    Watching watch(program(), callLog(), QStringList{"--watch", in, "-o", out} + options);
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/present.ps")); }),
             qPrintable(watch.said()));
    // Hidden files and folders are someone's work in progress, or nobody's business.
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/.hidden.pdf")));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/.cache/h.pdf")));
    // Office programs' lock files, which a folder walk leaves out too.
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/~lock.pdf")));
    QVERIFY(QFile::copy(sample(QStringLiteral("three.pdf")), in + QStringLiteral("/later.pdf")));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/later.ps")); }),
             qPrintable(watch.said()));
    letItSettle();
    // Once more, which numbers the result when asked to.
    QVERIFY(QFile::remove(in + QStringLiteral("/later.pdf")));
    QVERIFY(QFile::copy(sample(QStringLiteral("three.pdf")), in + QStringLiteral("/later.pdf")));
    QVERIFY2(waitUntil([&] { return watch.calls(in + QStringLiteral("/later.pdf")) == 2; }),
             qPrintable(watch.said()));
    QVERIFY2(waitUntil([&] {
                 QStringList left = filesOf(out);
                 left.removeIf([](const QString& file) { return file.endsWith(".pdf"); });
                 return left == expected;
             }),
             qPrintable(watch.said()));
    letItSettle();
    letItSettle();

    // One call per PDF written: none for a result, a part file or a hidden file.
    QVERIFY2(contents(callLog()).count('\n') == 3, qPrintable(watch.said()));
    QCOMPARE(watch.calls(in + QStringLiteral("/present.pdf")), 1);
    QVERIFY2(!watch.err().contains("FAILED"), qPrintable(watch.said()));
    QStringList left = filesOf(out);
    left.removeIf([](const QString& file) { return file.endsWith(QLatin1String(".pdf")); });
    QCOMPARE(left, expected);
    QCOMPARE(watch.end(SIGTERM), 0);
}

// A file that arrives while a long one converts joins the running conversion: with a converter
// free, it is done while the long one still converts. No file is converted twice at once, not even
// one written again while it converts: that one is converted again once it has ended.
void TestWatch::arrivalsJoinTheRunningConversion() {
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in));
    Watching watch(program(), callLog(),
                   QStringList{"--watch", in, "-o", out, "-j", "2", "--json"});
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));
    const qint64 pid = watch.process().processId();
    // No file may be read by two converters at a time; the test looks at every turn.
    bool twiceAtOnce = false;
    const auto look = [&] {
        const QStringList now = filesBeingConverted(pid);
        twiceAtOnce = twiceAtOnce || QSet<QString>(now.begin(), now.end()).size() < now.size();
    };

    const QString long_ = in + QStringLiteral("/long.pdf");
    const QString small = in + QStringLiteral("/small.pdf");
    QVERIFY(QFile::copy(sample(QStringLiteral("long.pdf")), long_));
    QList<pid_t> first;
    QVERIFY2(waitUntil([&] {
                 first = childrenOf(pid, "pdftops");
                 return !first.isEmpty();
             }),
             qPrintable(watch.said()));
    // Closed after writing again, unchanged, while it converts.
    {
        QFile file(long_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    }
    QVERIFY(QFile::copy(sample(QStringLiteral("three.pdf")), small));
    QVERIFY2(waitUntil([&] {
                 look();
                 return QFileInfo::exists(out + QStringLiteral("/small.ps"));
             }),
             qPrintable(watch.said()));
    QVERIFY2(!isGone(first.first()), "the long file converted too fast to be overtaken");
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/long.ps")));
    QCOMPARE(watch.calls(long_), 1);
    QCOMPARE(postScriptPageCount(out + QStringLiteral("/small.ps")), 3);

    QVERIFY2(waitUntil([&] {
                 look();
                 return watch.calls(long_) == 2 && jsonLines(watch.out()).size() == 3 &&
                        childrenOf(pid, "pdftops").isEmpty();
             }),
             qPrintable(watch.said()));
    letItSettle();
    QVERIFY(!twiceAtOnce);
    QCOMPARE(watch.calls(small), 1);
    QCOMPARE(watch.calls(long_), 2);
    QCOMPARE(filesOf(out), (QStringList{"long.ps", "small.ps"}));
    // Told in the order the files joined: the long one first, although the small one was done
    // before it; then the long one's new version.
    const QList<QJsonObject> objects = jsonLines(watch.out());
    QVERIFY2(objects.size() == 3, qPrintable(watch.said()));
    QCOMPARE(objects.at(0).value("source").toString(), long_);
    QCOMPARE(objects.at(1).value("source").toString(), small);
    QCOMPARE(objects.at(2).value("source").toString(), long_);
    for (const QJsonObject& object : objects)
        QVERIFY2(object.value("ok").toBool(), qPrintable(watch.said()));
    QCOMPARE(objects.at(1).value("pages").toInt(), 3);
    QCOMPARE(watch.end(SIGTERM), 0);
}

void TestWatch::aNameTakenInTheWatchIsNumbered_data() {
    // What arrives, one after another, each done before the next: "folder/name.pdf:pages".
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<QStringList>("options");
    // Per arrival, the result its record names, below the results folder.
    QTest::addColumn<QStringList>("given");
    // What the results folder holds at the end: "name:pages".
    QTest::addColumn<QStringList>("expected");
    // Whether the second file of the name is told to have got a number.
    QTest::addColumn<bool>("told");
    QTest::newRow("the same name from another folder")
        << QStringList{"a/r.pdf:3", "b/r.pdf:2"} << QStringList{} << QStringList{"r.ps", "r (2).ps"}
        << QStringList{"r (2).ps:2", "r.ps:3"} << true;
    QTest::newRow("written again, it replaces its own result")
        << QStringList{"a/r.pdf:3", "a/r.pdf:2"} << QStringList{} << QStringList{"r.ps", "r.ps"}
        << QStringList{"r.ps:2"} << false;
    QTest::newRow("each written again keeps its own name")
        << QStringList{"a/r.pdf:3", "b/r.pdf:2", "a/r.pdf:1", "b/r.pdf:3"} << QStringList{}
        << QStringList{"r.ps", "r (2).ps", "r.ps", "r (2).ps"}
        << QStringList{"r (2).ps:3", "r.ps:1"} << true;
    QTest::newRow("a third takes the next number")
        << QStringList{"a/r.pdf:3", "b/r.pdf:2", "c/r.pdf:1"} << QStringList{}
        << QStringList{"r.ps", "r (2).ps", "r (3).ps"}
        << QStringList{"r (2).ps:2", "r (3).ps:1", "r.ps:3"} << true;
    QTest::newRow("tree kept: nothing shared")
        << QStringList{"a/r.pdf:3", "b/r.pdf:2"} << QStringList{"--keep-tree"}
        << QStringList{"a/r.ps", "b/r.ps"} << QStringList{"a/r.ps:3", "b/r.ps:2"} << false;
    // Numbered, no result is replaced, not even a file's own.
    QTest::newRow("numbered results, written again")
        << QStringList{"a/r.pdf:3", "a/r.pdf:2"} << QStringList{"--existing", "number"}
        << QStringList{"r.ps", "r (2).ps"} << QStringList{"r (2).ps:2", "r.ps:3"} << false;
}

// Without --keep-tree, the results of the whole watch are named as those of one run: a file that
// arrives under a name another file's result has gets a number, and says so; a file written again
// replaces its own result.
void TestWatch::aNameTakenInTheWatchIsNumbered() {
    QFETCH(QStringList, arrivals);
    QFETCH(QStringList, options);
    QFETCH(QStringList, given);
    QFETCH(QStringList, expected);
    QFETCH(bool, told);
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    for (const char* folder : {"a", "b", "c"})
        QVERIFY(QDir().mkpath(in + QLatin1Char('/') + QLatin1String(folder)));
    Watching watch(program(), callLog(), QStringList{"--watch", in, "-o", out, "--json"} + options);
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));

    for (qsizetype i = 0; i < arrivals.size(); ++i) {
        const QString source = in + QLatin1Char('/') + arrivals[i].section(QLatin1Char(':'), 0, 0);
        const int pages = arrivals[i].section(QLatin1Char(':'), 1).toInt();
        const QString pdf = sample(pages == 1   ? QStringLiteral("one.pdf")
                                   : pages == 2 ? QStringLiteral("two.pdf")
                                                : QStringLiteral("three.pdf"));
        QVERIFY(makeTextFile(source, contents(pdf)));
        QVERIFY2(waitUntil([&] { return jsonLines(watch.out()).size() == i + 1; }),
                 qPrintable(watch.said()));
        const QJsonObject record = jsonLines(watch.out()).at(i);
        QCOMPARE(record.value("source").toString(), source);
        QVERIFY2(record.value("ok").toBool(), qPrintable(watch.said()));
        QCOMPARE(record.value("result").toString(), out + QLatin1Char('/') + given[i]);
        QCOMPARE(record.value("pages").toInt(), pages);
    }
    letItSettle();
    QStringList held;
    for (const QString& file : filesOf(out))
        held.append(file + QLatin1Char(':') +
                    QString::number(postScriptPageCount(out + QLatin1Char('/') + file)));
    QCOMPARE(held, expected);
    const QString err = QString::fromUtf8(watch.err());
    const QString note =
        QStringLiteral("orvane: %1/b/r.pdf: its result is r (2).ps, as r.ps is the "
                       "result of %1/a/r.pdf\n")
            .arg(in);
    QVERIFY2(err.count(note) == (told ? 1 : 0), qPrintable(watch.said()));
    QVERIFY2(err.contains(QStringLiteral("its result is")) == told, qPrintable(watch.said()));
    // The progress line names it too, from the watched folder down.
    if (told)
        QVERIFY2(err.contains(QStringLiteral(" b/r.pdf → r (2).ps: converted")),
                 qPrintable(watch.said()));
    QCOMPARE(watch.end(SIGTERM), 0);
}

void TestWatch::entriesThatAreNoFilesAreNamedOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("before");
    QTest::newRow("named pipe there at the start") << "pipe" << true;
    QTest::newRow("named pipe made while watching") << "pipe" << false;
    QTest::newRow("socket there at the start") << "socket" << true;
    QTest::newRow("socket made while watching") << "socket" << false;
}

// A named pipe or a socket under the extension is never read (that could wait forever); it is
// named once on standard error, with a record of its own, however often it is met again.
void TestWatch::entriesThatAreNoFilesAreNamedOnce() {
    QFETCH(QString, kind);
    QFETCH(bool, before);
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in + QStringLiteral("/sub")));
    const QString entry = in + QStringLiteral("/sub/entry.pdf");
    // Left alone without a word: another extension, or hidden.
    const QStringList quiet{in + QStringLiteral("/sub/entry.txt"),
                            in + QStringLiteral("/.hidden.pdf")};
    int socketDescriptor = -1;
    const auto make = [&](const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("pipe"))
            return ::mkfifo(name.constData(), 0600) == 0;
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (descriptor < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const bool bound =
            ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // The last one stays open while the watch runs, as a server's would.
        if (socketDescriptor >= 0)
            ::close(socketDescriptor);
        socketDescriptor = descriptor;
        return bound;
    };
    const auto makeAll = [&] {
        for (const QString& path : quiet + QStringList{entry}) {
            if (!make(path))
                return false;
        }
        return true;
    };
    if (before)
        QVERIFY(makeAll());
    Watching watch(program(), callLog(), QStringList{"--watch", in, "-o", out, "--json"});
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));
    if (!before)
        QVERIFY(makeAll());
    const QByteArray told =
        "orvane: " + QFile::encodeName(entry) +
        ": skipped, as it is not a regular file (a named pipe, socket or device)\n";
    QVERIFY2(waitUntil([&] { return watch.err().contains(told); }), qPrintable(watch.said()));
    // Met again: opened and closed after writing.
    if (kind == QLatin1String("pipe")) {
        const int descriptor = ::open(QFile::encodeName(entry).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(descriptor >= 0);
        QVERIFY(::write(descriptor, "x", 1) == 1);
        ::close(descriptor);
    }
    // A PDF after it all: once it is done, anything still due about the entry is done too.
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/sub/after.pdf")));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/after.ps")); }),
             qPrintable(watch.said()));
    letItSettle();
    if (socketDescriptor >= 0)
        ::close(socketDescriptor);
    QVERIFY2(watch.err().count(told) == 1, qPrintable(watch.said()));
    for (const QString& path : quiet)
        QVERIFY2(!watch.err().contains(QFile::encodeName(path)), qPrintable(watch.said()));
    const QList<QJsonObject> objects = jsonLines(watch.out());
    QVERIFY2(objects.size() == 2, qPrintable(watch.said()));
    QCOMPARE(objects.at(0).value("source").toString(), entry);
    QCOMPARE(objects.at(0).value("ok").toBool(), false);
    QVERIFY(objects.at(0).value("result").isNull());
    QCOMPARE(objects.at(1).value("ok").toBool(), true);
    QCOMPARE(contents(callLog()).count('\n'), 1);
    QCOMPARE(filesOf(out), QStringList{"after.ps"});
    QCOMPARE(watch.end(SIGTERM), 0);
}

// More changes than the system keeps while the program is held: it says so, looks through the
// tree, converts what is new and leaves alone what it converted before.
void TestWatch::lostEventsMeanALookThroughTheTree() {
    const int kept =
        QString::fromLatin1(contents(QStringLiteral("/proc/sys/fs/inotify/max_queued_events")))
            .trimmed()
            .toInt();
    if (kept <= 0 || kept > 200000)
        QSKIP("no inotify queue limit that a test can overrun");
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/present.pdf")));
    Watching watch(program(), callLog(), QStringList{"--watch", in, "-o", out});
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/present.ps")); }),
             qPrintable(watch.said()));
    letItSettle();

    ::kill(pid_t(watch.process().processId()), SIGSTOP);
    // Each new file is made and closed: two events.
    for (int i = 0; i < kept / 2 + 100; ++i) {
        QFile file(in + QStringLiteral("/noise-%1.txt").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder whose making is lost with the rest.
    const QString late = in + QStringLiteral("/late");
    QVERIFY(copyInto(sample(QStringLiteral("three.pdf")), late + QStringLiteral("/found.pdf")));
    ::kill(pid_t(watch.process().processId()), SIGCONT);

    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/found.ps")); }),
             qPrintable(watch.said()));
    QVERIFY2(watch.err().contains("too many changes at once"), qPrintable(watch.said()));
    letItSettle();
    QCOMPARE(watch.calls(late + QStringLiteral("/found.pdf")), 1);
    QCOMPARE(watch.calls(in + QStringLiteral("/present.pdf")), 1);
    // Still watching, the new folder too.
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), late + QStringLiteral("/after.pdf")));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/after.ps")); }),
             qPrintable(watch.said()));
    QCOMPARE(watch.end(SIGTERM), 0);
}

void TestWatch::signalEndsTheWatchWell_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("converting");
    // Another file joined the conversion and waits for the converter.
    QTest::addColumn<bool>("joined");
    QTest::newRow("SIGTERM while converting") << int(SIGTERM) << true << false;
    QTest::newRow("Ctrl+C while converting") << int(SIGINT) << true << false;
    QTest::newRow("SIGTERM while converting, another file waiting") << int(SIGTERM) << true << true;
    QTest::newRow("SIGTERM while waiting") << int(SIGTERM) << false << false;
    QTest::newRow("Ctrl+C while waiting") << int(SIGINT) << false << false;
}

void TestWatch::signalEndsTheWatchWell() {
    QFETCH(int, signalNumber);
    QFETCH(bool, converting);
    QFETCH(bool, joined);
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/present.pdf")));
    // One converter, so that the file that joins waits for it.
    Watching watch(program(), callLog(),
                   QStringList{"--watch", in, "-o", out} +
                       (joined ? QStringList{"-j", "1"} : QStringList{}));
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/present.ps")); }),
             qPrintable(watch.said()));
    QList<pid_t> converters;
    if (converting) {
        QVERIFY(QFile::copy(sample(QStringLiteral("long.pdf")), in + QStringLiteral("/long.pdf")));
        // Caught at work: the converter runs and has written part of its file.
        QVERIFY2(
            waitUntil([&] {
                converters = childrenOf(watch.process().processId(), "pdftops");
                return !converters.isEmpty() &&
                       QFileInfo(QStringLiteral("/proc/%1/fd/1").arg(converters.first())).size() >
                           0;
            }),
            qPrintable(watch.said()));
    }
    const QString waiting = in + QStringLiteral("/waiting.pdf");
    if (joined) {
        // One at a time, it is opened and given its temporary result while the long one
        // converts; time enough for that, well within the long one's conversion.
        QVERIFY(QFile::copy(sample(QStringLiteral("three.pdf")), waiting));
        QThread::msleep(500);
        QVERIFY2(!isGone(converters.first()), "the long file converted too fast");
    }

    qint64 took = 0;
    const int exitCode = watch.end(signalNumber, &took);
    QVERIFY2(exitCode == 0, qPrintable(watch.said()));
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
    QVERIFY2(watch.err().contains("stopped watching"), qPrintable(watch.said()));
    for (pid_t converter : std::as_const(converters))
        QVERIFY2(waitUntil([&] { return isGone(converter); }, 2000), "a converter was left");
    // What was done stays; no part of the long file does, nor anything of the waiting one.
    QCOMPARE(filesOf(out), QStringList{"present.ps"});
    if (joined)
        QCOMPARE(watch.calls(waiting), 0);
}

void TestWatch::watchedFolderGoneEndsWithAnError_data() {
    QTest::addColumn<bool>("removed");
    QTest::newRow("removed") << true;
    QTest::newRow("moved away") << false;
}

void TestWatch::watchedFolderGoneEndsWithAnError() {
    QFETCH(bool, removed);
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/sub/present.pdf")));
    Watching watch(program(), callLog(), QStringList{"--watch", in, "-o", out});
    QVERIFY2(watch.waitUntilWatching(), qPrintable(watch.said()));
    QVERIFY2(waitUntil([&] { return QFileInfo::exists(out + QStringLiteral("/present.ps")); }),
             qPrintable(watch.said()));
    if (removed)
        QVERIFY(QDir(in).removeRecursively());
    else
        QVERIFY(QDir().rename(in, work.filePath(QStringLiteral("elsewhere"))));
    QVERIFY2(watch.waitForEnd() == 1, qPrintable(watch.said()));
    QVERIFY2(
        watch.err().contains("orvane: the watched folder " + QFile::encodeName(in) + " is gone"),
        qPrintable(watch.said()));
}

// Placeholders: <IN> a folder, <OUT> a results folder not there yet, <FILE> a PDF, <MISSING>
// nothing at all.
void TestWatch::usageErrorsWriteNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    const auto row = [](const char* name, QStringList arguments, const char* said) {
        QTest::newRow(name) << arguments << QString::fromUtf8(said);
    };
    row("no results folder", {"--convert", "--watch", "<IN>"}, "--watch needs --output-dir");
    row("watched folder missing", {"--convert", "--watch", "<MISSING>", "-o", "<OUT>"},
        "<MISSING>: no such folder");
    row("watched folder is a file", {"--convert", "--watch", "<FILE>", "-o", "<OUT>"},
        "<FILE>: not a folder");
    row("a FILE besides", {"--convert", "--watch", "<IN>", "-o", "<OUT>", "<FILE>"},
        "--watch takes no FILE or FOLDER besides");
    row("a FOLDER besides", {"--convert", "<IN>", "--watch", "<IN>", "-o", "<OUT>"},
        "--watch takes no FILE or FOLDER besides");
    row("empty folder name", {"--convert", "--watch=", "-o", "<OUT>"}, "--watch needs a folder");
    row("no value", {"--convert", "-o", "<OUT>", "--watch"}, "Missing value after '--watch'");
    row("without --convert", {"--watch", "<IN>", "-o", "<OUT>"}, "nothing to do without --convert");
    row("results folder is a file", {"--convert", "--watch", "<IN>", "-o", "<FILE>"},
        "<FILE>: not a folder");
    row("bad option value", {"--convert", "--watch", "<IN>", "-o", "<OUT>", "--level", "9"},
        "for --level");
}

void TestWatch::usageErrorsWriteNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    QVERIFY(copyInto(sample(QStringLiteral("two.pdf")), in + QStringLiteral("/two.pdf")));
    const QString file = work.filePath(QStringLiteral("file.pdf"));
    QVERIFY(QFile::copy(sample(QStringLiteral("two.pdf")), file));
    const QList<std::pair<QString, QString>> places{
        {"<IN>", in},
        {"<OUT>", work.filePath(QStringLiteral("out"))},
        {"<FILE>", file},
        {"<MISSING>", work.filePath(QStringLiteral("missing"))}};
    for (QString& argument : arguments) {
        for (const auto& [name, path] : places) {
            if (argument == name)
                argument = path;
        }
    }
    for (const auto& [name, path] : places)
        said.replace(name, path);
    const QStringList before = filesOf(work.path());

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("ORVANE_TEST_CALLS"), callLog());
    process.setProcessEnvironment(environment);
    process.start(program(), arguments);
    QVERIFY(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 2, err.constData());
    QVERIFY2(err.startsWith("orvane: "), err.constData());
    QVERIFY2(QString::fromLocal8Bit(err).contains(said), err.constData());
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QCOMPARE(filesOf(work.path()), before);
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("out"))));
    QVERIFY(!QFileInfo::exists(callLog()));
}

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_watch.moc"
