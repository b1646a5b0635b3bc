#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The folders of src/ from the ground up; each may include only its own and those below it.
// Folders of one rank stand side by side and never include each other: the window and the
// command line both drive the engine, neither the other.
const QList<QStringList> kLayers = {{QStringLiteral("base")},
                                    {QStringLiteral("fs")},
                                    {QStringLiteral("convert")},
                                    {QStringLiteral("filelist")},
                                    {QStringLiteral("app"), QStringLiteral("app/cli")}};

QString sourceTree() {
    return QStringLiteral(ORVANE_SOURCE_TREE "/src");
}

// The layer of a path below src/ ("convert/ResultPath.h"); main.cpp stands above them all. The
// command line lives in app/cli, beside the window rather than inside it.
QString folderOf(const QString& relative) {
    if (relative.startsWith(QLatin1String("app/cli/")))
        return QStringLiteral("app/cli");
    return relative.section(QLatin1Char('/'), 0, 0);
}

qsizetype layerOf(const QString& relative) {
    if (relative == QLatin1String("main.cpp"))
        return kLayers.size();
    for (qsizetype rank = 0; rank < kLayers.size(); ++rank) {
        if (kLayers.at(rank).contains(folderOf(relative)))
            return rank;
    }
    return -1;
}

// An include of one of our files (a path below src/) that the layers allow.
bool mayInclude(const QString& file, const QString& target) {
    const qsizetype from = layerOf(file);
    const qsizetype to = layerOf(target);
    return to < from || (to == from && folderOf(target) == folderOf(file));
}

struct Include {
    QString file;
    int line;
    QString target;
};

QList<Include> includesOf(const QString& relative) {
    QList<Include> found;
    QFile file(sourceTree() + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    // Spelled without a literal hash-include, which would confuse moc.
    static const QRegularExpression include(
        QStringLiteral("^\\s*\\x23\\s*include\\s*[<\"]([^>\"]+)[>\"]"));
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QRegularExpressionMatch match = include.match(QString::fromUtf8(file.readLine()));
        if (match.hasMatch())
            found.append({relative, number, match.captured(1)});
    }
    return found;
}

QStringList sourceFiles() {
    QStringList files;
    QDirIterator it(sourceTree(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(sourceTree()).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void everyFileBelongsToALayer();
    void noIncludeReachesUp();
    void platformCallsStayInTheirFiles_data();
    void platformCallsStayInTheirFiles();
    void theCheckSeesAnUpwardInclude();
};

void TestLayers::everyFileBelongsToALayer() {
    const QStringList files = sourceFiles();
    QVERIFY(files.size() > 20);
    for (const QString& file : files)
        QVERIFY2(layerOf(file) >= 0, qPrintable(file + QStringLiteral(" is in no layer")));
}

void TestLayers::noIncludeReachesUp() {
    QStringList upward;
    for (const QString& file : sourceFiles()) {
        for (const Include& include : includesOf(file)) {
            const qsizetype target = layerOf(include.target);
            // System and Qt headers have no layer of ours.
            if (!include.target.contains(QLatin1Char('/')) || target < 0)
                continue;
            if (!mayInclude(file, include.target))
                upward.append(QStringLiteral("%1:%2 includes %3")
                                  .arg(include.file)
                                  .arg(include.line)
                                  .arg(include.target));
        }
    }
    QVERIFY2(upward.isEmpty(), qPrintable(upward.join(QLatin1Char('\n'))));
}

// What only Linux has lives in one file per concern, so another platform replaces those files
// and nothing else.
void TestLayers::platformCallsStayInTheirFiles_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("allowedIn");
    const QStringList processes{QStringLiteral("convert/ProcessRunner.cpp"),
                                QStringLiteral("convert/ConverterSandbox.cpp")};
    const QStringList sandbox{QStringLiteral("convert/ConverterSandbox.cpp")};
    // The terminal gives its echo back when a signal ends the program during a password.
    const QStringList quitSignals{QStringLiteral("convert/ProcessRunner.cpp"),
                                  QStringLiteral("base/QuitSignals.cpp"),
                                  QStringLiteral("app/cli/Terminal.cpp")};
    const QStringList descriptors{
        QStringLiteral("convert/ProcessRunner.cpp"),   QStringLiteral("convert/StagedOutput.cpp"),
        QStringLiteral("convert/SourceFile.cpp"),      QStringLiteral("convert/Decryption.cpp"),
        QStringLiteral("base/QuitSignals.cpp"),        QStringLiteral("fs/FileTests.cpp"),
        QStringLiteral("fs/FolderWalker.cpp"),         QStringLiteral("app/cli/Terminal.cpp"),
        QStringLiteral("app/cli/FolderWatch.cpp"),     QStringLiteral("app/InstanceHandOver.cpp"),
        QStringLiteral("app/HandOverSocket.cpp"),      QStringLiteral("app/QuickHandOver.cpp"),
        QStringLiteral("convert/ConverterSandbox.cpp")};
    const QStringList terminal{QStringLiteral("app/cli/Terminal.cpp")};
    const QStringList folders{QStringLiteral("fs/FileTests.cpp"),
                              QStringLiteral("fs/FolderWalker.cpp")};
    QTest::newRow("spawn.h") << "spawn.h" << processes;
    QTest::newRow("sys/wait.h") << "sys/wait.h" << processes;
    QTest::newRow("sys/syscall.h") << "sys/syscall.h" << processes;
    QTest::newRow("signal.h") << "signal.h" << quitSignals;
    QTest::newRow("csignal") << "csignal" << quitSignals;
    QTest::newRow("unistd.h") << "unistd.h" << descriptors;
    QTest::newRow("fcntl.h") << "fcntl.h" << descriptors;
    QTest::newRow("sys/stat.h") << "sys/stat.h" << descriptors;
    QTest::newRow("dirent.h") << "dirent.h" << folders;
    // The sandbox names the terminal's requests it refuses.
    QTest::newRow("sys/ioctl.h") << "sys/ioctl.h" << terminal + sandbox;
    QTest::newRow("seccomp.h") << "seccomp.h" << sandbox;
    QTest::newRow("termios.h") << "termios.h" << terminal;
    QTest::newRow("sys/resource.h")
        << "sys/resource.h"
        << QStringList{"base/BackgroundThread.cpp", "convert/ProcessRunner.cpp",
                       "convert/ConverterSandbox.cpp"};
    QTest::newRow("dlfcn.h") << "dlfcn.h" << QStringList{"app/ProgramModule.cpp"};
    QTest::newRow("sys/inotify.h") << "sys/inotify.h" << QStringList{"app/cli/FolderWatch.cpp"};
}

void TestLayers::platformCallsStayInTheirFiles() {
    QFETCH(QString, header);
    QFETCH(QStringList, allowedIn);
    for (const QString& file : sourceFiles()) {
        for (const Include& include : includesOf(file)) {
            if (include.target == header)
                QVERIFY2(allowedIn.contains(file), qPrintable(QStringLiteral("%1:%2 includes %3")
                                                                  .arg(file)
                                                                  .arg(include.line)
                                                                  .arg(header)));
        }
    }
}

// The check itself must catch what it is for: an include from fs/ up into app/, and one between
// the window and the command line either way.
void TestLayers::theCheckSeesAnUpwardInclude() {
    QVERIFY(layerOf(QStringLiteral("app/MainWindow.h")) >
            layerOf(QStringLiteral("fs/FolderWalker.cpp")));
    QVERIFY(layerOf(QStringLiteral("base/Settings.h")) <
            layerOf(QStringLiteral("convert/BatchConversion.cpp")));
    QCOMPARE(layerOf(QStringLiteral("main.cpp")), kLayers.size());
    QCOMPARE(layerOf(QStringLiteral("elsewhere/x.h")), qsizetype(-1));
    QCOMPARE(layerOf(QStringLiteral("app/cli/CommandLine.cpp")),
             layerOf(QStringLiteral("app/Application.cpp")));

    QVERIFY(!mayInclude(QStringLiteral("fs/FolderWalker.cpp"), QStringLiteral("app/MainWindow.h")));
    QVERIFY(
        !mayInclude(QStringLiteral("app/cli/CommandLine.cpp"), QStringLiteral("app/MainWindow.h")));
    QVERIFY(
        !mayInclude(QStringLiteral("app/Application.cpp"), QStringLiteral("app/cli/ConsoleRun.h")));
    QVERIFY(!mayInclude(QStringLiteral("convert/FileConversion.cpp"),
                        QStringLiteral("app/cli/ConvertPlan.h")));
    QVERIFY(mayInclude(QStringLiteral("app/cli/ConvertPlan.cpp"),
                       QStringLiteral("filelist/FileCollector.h")));
    QVERIFY(
        mayInclude(QStringLiteral("app/cli/ConsoleRun.cpp"), QStringLiteral("app/cli/Console.h")));
    QVERIFY(mayInclude(QStringLiteral("main.cpp"), QStringLiteral("app/cli/CommandLine.h")));
    QVERIFY(mayInclude(QStringLiteral("main.cpp"), QStringLiteral("app/Application.h")));
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
