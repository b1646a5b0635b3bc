/*
 * Tests how paths given at start-up reach a window: turning arguments into absolute paths, naming
 * the per-user, per-display socket, listing files and folders in the window, and handing paths
 * from a later start to a window that is already running. The tests work at three depths: plain
 * functions (pathsFromArguments, plainAbsolutePath, instanceServerPath), an InstanceChannel in
 * this process wired to a MainWindow from WindowFixture, and the real executable run through
 * Program with its own runtime folder and home. A channel must first listen, with handOverOrListen
 * returning false and isListening true, before a later start can hand over to it. The later
 * start's blocking hand-over runs through onOtherThread so that this thread can serve the
 * listening channel's events meanwhile. framed and sendRaw write raw bytes to the listener to test
 * how it treats messages that break the framing.
 */
#include "app/Application.h"
#include "app/InstanceChannel.h"
#include "app/QuickHandOver.h"
#include "app/StartArguments.h"
#include "base/Settings.h"
#include "filelist/FileListView.h"
#include "support/FolderTree.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;
using namespace Qt::StringLiterals;

namespace {

// Builds the socket file name from the effective user id and the display part; for user 1000 and
// display part "_0" it gives "orvane-1000-_0.socket". The expected paths below are built with it,
// so it has to match the program's own naming.
QString socketName(const QString& displayPart) {
    return QStringLiteral("orvane-%1-%2.socket").arg(::geteuid()).arg(displayPart);
}

// A folder only its user may enter, as $XDG_RUNTIME_DIR is.
struct RuntimeFolder {
    // Takes away all access for group and others, so the socket checks run in a folder shaped like
    // a real runtime folder.
    RuntimeFolder() { ::chmod(QFile::encodeName(dir.path()).constData(), 0700); }
    QString path() const { return dir.path(); }
    // Where a program started without any display listens.
    QString socket() const { return dir.filePath(socketName(QStringLiteral("none"))); }
    // Removed with the struct, as QTemporaryDir removes its folder by default; tests that use a
    // display build their socket path from it directly.
    QTemporaryDir dir;
};

// lstat does not follow a symbolic link, so only a real socket file passes S_ISSOCK. Any failure
// gives 0, which is no socket, so the QTRY loops simply poll again until the file appears.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// Runs `work` on a thread of its own while this one serves events, as the window's thread does
// while a later start waits for its answer.
template <typename Work> auto onOtherThread(Work work) {
    // std::launch::async forces a new thread; a deferred task would run inside get() on this
    // thread and block the very event loop the listener needs.
    auto result = std::async(std::launch::async, std::move(work));
    // A result not ready by then is waited for below; the test fails by its own timeout.
    (void)QTest::qWaitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        30000);
    // Blocks if the work outlasted the 30 s wait, and rethrows anything the work threw.
    return result.get();
}

// A message by the framing, whatever it holds.
QByteArray framed(const QByteArray& payload, quint32 announced) {
    // Four bytes of magic, then resize makes room for a four-byte length. For payload "/x\0" with
    // its true size the header becomes ORV1 00 00 00 03.
    QByteArray header = QByteArrayLiteral("ORV1");
    header.resize(8);
    // The announced length is written big-endian at offset 4; it may differ from the payload's
    // real size so tests can lie about it.
    qToBigEndian<quint32>(announced, header.data() + 4);
    return header + payload;
}

QByteArray framed(const QByteArray& payload) {
    // The honest framing: the announced length is exactly the payload's size.
    return framed(payload, quint32(payload.size()));
}

// What a raw client sees after sending `bytes`: the answer, and whether the window hung up.
struct RawReply {
    // Whatever the listener wrote back before the connection ended.
    QByteArray answer;
    // True only when the other side closed the connection within the wait.
    bool hungUp = false;
};

// On a failed connect it returns the default reply, so hungUp stays false and a test that expects
// a hang-up fails instead of passing.
RawReply sendRaw(const QString& server, const QByteArray& bytes, bool thenClose) {
    RawReply reply;
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(2000))
        return reply;
    socket.write(bytes);
    socket.flush();
    if (thenClose) {
        // The client closes on its own, so the listener sees the stream end before the message
        // does.
        socket.disconnectFromServer();
        // Time for the window to read what came before it looks again.
        QTest::qWait(300);
        return reply;
    }
    (void)QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 3000);
    // Read after the wait: a listener that keeps the connection open for 3 s counts as not having
    // hung up.
    reply.hungUp = socket.state() == QLocalSocket::UnconnectedState;
    // Whatever arrived before the close is still buffered and can be read after disconnection.
    reply.answer = socket.readAll();
    return reply;
}

// Connects the channel to the window as the program does.
void wire(InstanceChannel& channel, MainWindow& window) {
    // Without this connection the channel still emits filesOpened, but the window lists nothing.
    QObject::connect(&channel, &InstanceChannel::filesOpened, &window, &MainWindow::openPaths);
}

// The program started as a desktop would start it, with a runtime folder and a home of its own
// and no display of any kind.
class Program {
public:
    // With `display`, DISPLAY names it, though the window still draws off screen.
    Program(const RuntimeFolder& runtime, const QString& home, const QString& display = {},
            const QString& binary = QStringLiteral(ORVANE_BINARY))
        : m_binary(binary) {
        // Starts from the test's own environment and removes every display variable, so the
        // program sees a display only when one is passed in.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_SOCKET"));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        // The window then draws off screen and needs no running display server.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Puts the socket into the test's private folder rather than the user's real runtime
        // folder.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // A home and configuration folder of its own, so settings are read from and written to the
        // temporary home only.
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        m_process.setProcessEnvironment(environment);
        // The child's standard error shows up in the test's output; setErrorFile changes this per
        // program.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    // Kills a program still running, so no window outlives the test that started it.
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Not copyable: each Program owns one process and kills it when it is destroyed.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Without waiting for it to be under way, so that several start at the same moment.
    void launch(const QStringList& arguments = {}, const QString& folder = {}) {
        // An empty folder leaves the program in the test's working folder; relative arguments are
        // resolved against whatever folder is set here.
        m_process.setWorkingDirectory(folder);
        m_process.start(m_binary, arguments);
        // The clock starts when the start is asked for, not when it succeeds, so sinceStart
        // includes the program's own start-up.
        m_started.start();
    }
    // waitForStarted uses QProcess's default timeout; it tells only that the process exists, not
    // that its window listens.
    bool start(const QStringList& arguments = {}, const QString& folder = {}) {
        launch(arguments, folder);
        return m_process.waitForStarted();
    }
    // Used after several launch calls, so all programs are under way before any is waited for.
    bool waitForStarted() { return m_process.waitForStarted(); }
    // Its standard error into `path` instead of the test's.
    void setErrorFile(const QString& path) {
        // The child's standard error goes to a file only when that channel is not forwarded, hence
        // the switch to separate channels first.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(path);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Meaningful only after launch has started the clock.
    qint64 sinceStart() const { return m_started.elapsed(); }
    // The exit code of a normal end; -1 while it runs on or after a death by signal.
    int waitForEnd(int timeoutMs) {
        // Returns -1 when the process is still running after the timeout; with a timeout of 0 on a
        // process that has already ended it returns the code at once. A death by SIGTERM, signal
        // 15, is reported as 143, which the tests compare with 128 + SIGTERM.
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
            return -1;
        // As a shell's $? tells it: 128 + the signal that ended it.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode()
                                                              : 128 + m_process.exitCode();
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }

    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QString m_binary;
    QProcess m_process;
    QElapsedTimer m_started;
};

// The environment `environment` as the quick start reads it.
struct Lookup {
    // Copies each variable into owned strings, so the pointers handed out by function() stay valid
    // for as long as this Lookup lives.
    explicit Lookup(const QProcessEnvironment& environment) {
        for (const QString& name : environment.keys())
            values[name.toStdString()] = environment.value(name).toStdString();
    }
    // The returned function captures this, so the Lookup must outlive every call made through it.
    EnvironmentLookup function() const {
        return [this](const char* name) -> const char* {
            // The name is turned into a std::string for the lookup; an absent name gives nullptr,
            // as getenv does.
            const auto found = values.find(name);
            return found == values.end() ? nullptr : found->second.c_str();
        };
    }
    // Filled once in the constructor and never changed afterwards, so c_str pointers into it stay
    // put.
    std::map<std::string, std::string> values;
};

// Follows Program's XDG_CONFIG_HOME of home + "/.config", so it names the settings file a started
// program writes.
QString settingsFileIn(const QString& home) {
    return home + QStringLiteral("/.config/") + Settings::kApplication + QStringLiteral(".ini");
}

} // namespace

// The slots come in groups: pure path and name functions, the window's listing, the channel inside
// this process, the real executable, and packaging.
class TestOpenWith : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // Plain functions first: no window, no socket, no process.
    void argumentsBecomeAbsolutePaths_data();
    void argumentsBecomeAbsolutePaths();
    void plainPathsAreThoseOfTheWholeProgram_data();
    void plainPathsAreThoseOfTheWholeProgram();
    void socketPathNamesUserAndDisplay_data();
    void socketPathNamesUserAndDisplay();
    void longDisplayNamesStayShortAndApart();

    // The window's handling of opened paths, fed through openPaths directly.
    void openedFilesAndFoldersAreListed_data();
    void openedFilesAndFoldersAreListed();
    void specialFilesAreToldAsTheFileDialogTellsThem();
    void missingFilesAreNamed();
    void openedDuringARunWaitForTheNextRun();

    // An InstanceChannel in this process, talking to itself across threads or to raw sockets.
    void handOverReachesTheWindow();
    void startWithoutFilesOnlyAsksForTheWindow();
    void malformedMessagesAddNothing_data();
    void malformedMessagesAddNothing();
    void connectionsBeyondTheLimitAreTurnedAway();
    void socketFileIsTheUsersOnlyAndGoesWithTheWindow();
    void staleSocketFileIsReplaced();
    void silentListenerDoesNotHoldUpTheStart();
    void someoneElsesSocketFileIsLeftAlone();
    void aStartWaitsForAnotherStillDeciding();

    // The built executable, started as separate processes.
    void secondProgramHandsOverAndEnds();
    void quickStartNeedsNothingButTheExecutable_data();
    void quickStartNeedsNothingButTheExecutable();
    void quickStartSendsWhatTheWholeProgramWould();
    void programReplacesAStaleSocketFile();
    void programStartsItsOwnWindowBesideASilentOne_data();
    void programStartsItsOwnWindowBesideASilentOne();
    void simultaneousStartsLeaveOneWindow_data();
    void simultaneousStartsLeaveOneWindow();

    void desktopEntryOpensPdfFiles();

private:
    // Paths inside m_pdfs, which initTestCase fills before any test runs.
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    QTemporaryDir m_pdfs;
};

// A temporary folder that fails to be made would make every later pdf() path point nowhere, so it
// is checked first.
void TestOpenWith::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    // The one sample PDF that the conversion and hand-over tests share.
    QVERIFY(makePdf(pdf("plain.pdf"), 1));
}

void TestOpenWith::argumentsBecomeAbsolutePaths_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("paths");
    // Only string work happens here, so this folder never has to exist.
    const QString here = QStringLiteral("/home/ann/docs");
    QTest::newRow("relative") << QStringList{"a.pdf", "sub/b.pdf"}
                              << QStringList{here + "/a.pdf", here + "/sub/b.pdf"};
    QTest::newRow("absolute") << QStringList{"/srv/c.pdf"} << QStringList{"/srv/c.pdf"};
    // "../x/./c.pdf" climbs one level from the working folder and drops "." so it ends in x/c.pdf
    // there; "/srv//in/../d.pdf" collapses the double separator and the "in/.." to "/srv/d.pdf".
    QTest::newRow("dots and doubled separators") << QStringList{"../x/./c.pdf", "/srv//in/../d.pdf"}
                                                 << QStringList{"/home/ann/x/c.pdf", "/srv/d.pdf"};
    QTest::newRow("folder with a trailing separator")
        << QStringList{"papers/", "/srv/in/"} << QStringList{here + "/papers", "/srv/in"};
    // Percent escapes are decoded, "localhost" counts as this machine, and the scheme is matched
    // in any case.
    QTest::newRow("file URLs") << QStringList{"file:///srv/a%20b.pdf", "file://localhost/srv/c.pdf",
                                              "FILE:///srv/%C3%A9t%C3%A9.pdf"}
                               << QStringList{"/srv/a b.pdf", "/srv/c.pdf",
                                              QString::fromUtf8("/srv/été.pdf")};
    // Any other host or scheme yields no path at all rather than a guessed local one.
    QTest::newRow("URLs that name no file here")
        << QStringList{"https://example.org/a.pdf", "file://otherhost/srv/a.pdf", "smb://h/a.pdf"}
        << QStringList{};
    // Arguments that start with a dash, and the empty argument, are dropped.
    QTest::newRow("options are no paths")
        << QStringList{"--strange", "-x", "a.pdf", ""} << QStringList{here + "/a.pdf"};
    // After the first "--", even a second "--" is a relative file name.
    QTest::newRow("after --, everything is a path")
        << QStringList{"--", "-x.pdf", "--"} << QStringList{here + "/-x.pdf", here + "/--"};
    QTest::newRow("a scheme in capitals is a URL; a name that starts with a digit is none")
        << QStringList{"HTTPS://example.org/a.pdf", "FILE:///srv/b.pdf", "1a://c.pdf"}
        << QStringList{"/srv/b.pdf", here + "/1a:/c.pdf"};
    // A colon, a percent sign or a hash inside a plain name keeps it a name; nothing is decoded.
    QTest::newRow("names that look odd")
        << QStringList{"a file:b.pdf", "100%.pdf", "#1.pdf"}
        << QStringList{here + "/a file:b.pdf", here + "/100%.pdf", here + "/#1.pdf"};
}

void TestOpenWith::argumentsBecomeAbsolutePaths() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    // The working folder is passed in, so the result does not depend on the test's current folder.
    QCOMPARE(pathsFromArguments(arguments, QStringLiteral("/home/ann/docs")), paths);
}

void TestOpenWith::plainPathsAreThoseOfTheWholeProgram_data() {
    QTest::addColumn<QString>("argument");
    // plainAbsolutePath gives no value where the executable does not decide alone and leaves the
    // path to the whole program.
    QTest::addColumn<bool>("plain"); // the executable makes the path itself
    QTest::newRow("relative") << "a.pdf" << true;
    QTest::newRow("below") << "sub/b.pdf" << true;
    QTest::newRow("absolute") << "/srv/c.pdf" << true;
    QTest::newRow("trailing separator") << "papers/" << true;
    QTest::newRow("doubled separators") << "/srv//in///d.pdf" << true;
    QTest::newRow("dots") << "../x/./c.pdf" << true;
    // Three levels up from a folder three levels deep lands on "/" exactly, which is still plain.
    QTest::newRow("up to the root") << "../../.." << true;
    QTest::newRow("the folder itself") << "." << true;
    QTest::newRow("root") << "/" << true;
    // Five levels up from a folder three deep would climb above the root, so the executable does
    // not make that path itself.
    QTest::newRow("above the root") << "../../../../../x.pdf" << false;
    // Even an absolute path is refused once ".." would climb above "/".
    QTest::newRow("absolute above the root") << "/../x.pdf" << false;
    // Only names that are exactly "." or ".." count as dot components; "...pdf" is an ordinary
    // name.
    QTest::newRow("a name of dots") << "...pdf" << true;
    QTest::newRow("spaces and marks") << "a file:b #1 100%.pdf" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("été/naïve.pdf") << true;
}

void TestOpenWith::plainPathsAreThoseOfTheWholeProgram() {
    QFETCH(QString, argument);
    QFETCH(bool, plain);
    const QString here = QStringLiteral("/home/ann/docs");
    const std::optional<std::string> made =
        plainAbsolutePath(argument.toStdString(), here.toStdString());
    // Each row decides whether a value is returned at all.
    QCOMPARE(made.has_value(), plain);
    if (made)
        QCOMPARE(QString::fromStdString(*made), pathsFromArguments({argument}, here).value(0));
}

void TestOpenWith::socketPathNamesUserAndDisplay_data() {
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("x11");
    // The markers stand for folders made inside the test: the owner-only one, the one anyone may
    // write to, or the system temporary folder.
    QTest::addColumn<QString>("folder"); // "<runtime>" or "<temp>"
    QTest::addColumn<QString>("displayPart");
    // WAYLAND_DISPLAY wins when DISPLAY is also set.
    QTest::newRow("Wayland first") << "<runtime>"
                                   << "wayland-0"
                                   << ":1"
                                   << "<runtime>"
                                   << "wayland-0";
    QTest::newRow("X") << "<runtime>"
                       << ""
                       << ":0"
                       << "<runtime>"
                       << "_0";
    // The screen after the dot is dropped: ":0.1" names the same server as ":0" and so the same
    // window.
    QTest::newRow("X screen is the same server") << "<runtime>"
                                                 << ""
                                                 << ":0.1"
                                                 << "<runtime>"
                                                 << "_0";
    // The host is kept and ":" becomes "_", so "localhost:10.0" gives "localhost_10".
    QTest::newRow("X over the network") << "<runtime>"
                                        << ""
                                        << "localhost:10.0"
                                        << "<runtime>"
                                        << "localhost_10";
    // Only the last dot after the colon marks a screen; dots in the host name stay.
    QTest::newRow("a dotted host name is no screen") << "<runtime>"
                                                     << ""
                                                     << "host.example:0"
                                                     << "<runtime>"
                                                     << "host.example_0";
    // Each "/" becomes "_", so a full socket path stays one file name inside the folder.
    QTest::newRow("Wayland socket as a path") << "<runtime>"
                                              << "/run/user/1000/wayland-1"
                                              << ""
                                              << "<runtime>"
                                              << "_run_user_1000_wayland-1";
    // "../../etc/x" becomes ".._.._etc_x": with no separator left, the name cannot point outside
    // the folder.
    QTest::newRow("separators cannot leave the folder") << "<runtime>"
                                                        << "../../etc/x"
                                                        << ""
                                                        << "<runtime>"
                                                        << ".._.._etc_x";
    // No display variable at all gives the display part "none".
    QTest::newRow("no display") << "<runtime>"
                                << ""
                                << ""
                                << "<runtime>"
                                << "none";
    // Without XDG_RUNTIME_DIR the socket goes into the temporary folder.
    QTest::newRow("no runtime folder") << ""
                                       << ""
                                       << ":0"
                                       << "<temp>"
                                       << "_0";
    // A relative runtime folder is not used either.
    QTest::newRow("relative runtime folder") << "run"
                                             << ""
                                             << ":0"
                                             << "<temp>"
                                             << "_0";
    // A world-writable folder is still used as given, though plainInstanceServerPath declines it
    // below.
    QTest::newRow("runtime folder others may write to") << "<shared>"
                                                        << ""
                                                        << ":0"
                                                        << "<shared>"
                                                        << "_0";
    // A runtime folder that does not exist falls back to the temporary folder.
    QTest::newRow("runtime folder not there") << "<runtime>/gone"
                                              << ""
                                              << ":0"
                                              << "<temp>"
                                              << "_0";
}

void TestOpenWith::socketPathNamesUserAndDisplay() {
    QFETCH(QString, runtime);
    QFETCH(QString, wayland);
    QFETCH(QString, x11);
    QFETCH(QString, folder);
    QFETCH(QString, displayPart);
    RuntimeFolder own;
    QTemporaryDir shared;
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    QProcessEnvironment environment;
    // replace changes the fetched string in place, turning each marker into a real folder.
    if (!runtime.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           runtime.replace(QStringLiteral("<runtime>"), own.path())
                               .replace(QStringLiteral("<shared>"), shared.path()));
    if (!wayland.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    if (!x11.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), x11);
    // The same markers in the expected column pick the folder the socket should end up in.
    const QString expectedFolder = folder == QLatin1String("<runtime>")  ? own.path()
                                   : folder == QLatin1String("<shared>") ? shared.path()
                                                                         : QDir::tempPath();
    QCOMPARE(instanceServerPath(environment),
             expectedFolder + QLatin1Char('/') + socketName(displayPart));
    // The executable's own naming, before Qt: the same name, or none for Qt to find.
    const Lookup lookup(environment);
    // The executable's version runs before Qt exists and reads variables through a getenv-like
    // function.
    const std::optional<std::string> plain = plainInstanceServerPath(lookup.function());
    // It names a socket only for a proper runtime folder; in every other row it gives nothing and
    // leaves the choice to the Qt side.
    QCOMPARE(plain.has_value(), folder == QLatin1String("<runtime>"));
    if (plain)
        QCOMPARE(QString::fromStdString(*plain), instanceServerPath(environment));
}

void TestOpenWith::longDisplayNamesStayShortAndApart() {
    RuntimeFolder own;
    auto pathFor = [&](const QString& display) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), own.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
        return instanceServerPath(environment);
    };
    // A 200-character Wayland name would make the socket name far too long if used as it stands.
    const QString stem = QStringLiteral("/run/user/1000/") + QString(200, QLatin1Char('w'));
    // Two names that differ only in their last character must still end in different sockets, so
    // simply cutting the name short would not do.
    const QString first = pathFor(stem + QStringLiteral("-0"));
    const QString second = pathFor(stem + QStringLiteral("-1"));
    QVERIFY(first != second);
    for (const QString& path : {first, second}) {
        const QString name = QFileInfo(path).fileName();
        QCOMPARE(QFileInfo(path).path(), own.path());
        // At most 64 characters, with the user prefix and ".socket" suffix kept.
        QVERIFY2(name.size() <= 64, qPrintable(name));
        QVERIFY(name.startsWith(QStringLiteral("orvane-%1-").arg(::geteuid())));
        QVERIFY(name.endsWith(QStringLiteral(".socket")));
    }
}

void TestOpenWith::openedFilesAndFoldersAreListed_data() {
    QTest::addColumn<QByteArray>("settings");
    // Names relative to tree/ that the folder walk adds, compared unordered.
    QTest::addColumn<QStringList>("fromFolder"); // below tree/, in any order
    QTest::newRow("stored extension by default")
        << QByteArray() << QStringList{"a.pdf", "B.PDF", "sub/d.pdf", "sub/deeper/e.pdf"};
    QTest::newRow("stored extension txt")
        << QByteArray("[Orvane]\nExtension=txt\n") << QStringList{"c.txt"};
    // "*" takes every name, even one without an extension.
    QTest::newRow("stored extension *")
        << QByteArray("[Orvane]\nExtension=*\n")
        << QStringList{"a.pdf", "B.PDF", "c.txt", "noext", "sub/d.pdf", "sub/deeper/e.pdf"};
}

// The window started with FILE and FOLDER arguments: files as the file dialog adds them (any
// name, no root), folders as "Add All" walks them (stored extension, the folder as root).
void TestOpenWith::openedFilesAndFoldersAreListed() {
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, fromFolder);
    FolderTree tree;
    // "~lock.pdf" is made in every row but appears in no expected list, so the walk never adds it.
    for (const char* file :
         {"one.pdf", "notes.txt", "last.pdf", "tree/a.pdf", "tree/B.PDF", "tree/c.txt",
          "tree/noext", "tree/sub/d.pdf", "tree/sub/deeper/e.pdf", "tree/~lock.pdf"})
        QVERIFY(tree.file(QString::fromLatin1(file)));
    WindowFixture fx;
    if (!settings.isEmpty())
        fx.writeSettingsFile(settings);
    MainWindow& window = fx.load();
    // A file, a folder with a trailing separator, a missing file, a text file (added since single
    // files may have any name), a missing folder, and a file URL.
    const QStringList arguments{
        "one.pdf",   "tree/", "missing.pdf",
        "notes.txt", "gone/", QUrl::fromLocalFile(tree.path("last.pdf")).toString()};
    // Relative arguments resolve against the tree's root, not the test's current folder.
    window.openPaths(pathsFromArguments(arguments, tree.root()));
    QVERIFY(waitUntilIdle(window));

    const FileListView& list = *fx.controls().fileList;
    const QStringList rows = rowsOf(list);
    // Three single files plus the walked ones; the two missing arguments add no rows.
    QCOMPARE(rows.size(), 3 + fromFolder.size());
    QCOMPARE(rows.first(), tree.path("one.pdf"));
    // Rows keep the order of the arguments: one.pdf first, the walked files next, then notes.txt
    // and last.pdf.
    QCOMPARE(rows.mid(rows.size() - 2),
             (QStringList{tree.path("notes.txt"), tree.path("last.pdf")}));
    // The walk's own order is not fixed, so both lists are sorted before comparing.
    QStringList walked = rows.mid(1, fromFolder.size());
    QStringList expected;
    for (const QString& relative : fromFolder)
        expected.append(tree.path(QStringLiteral("tree/") + relative));
    walked.sort();
    expected.sort();
    QCOMPARE(walked, expected);

    // Single files have an empty root; each walked row has the walked folder as its root.
    QStringList roots(rows.size(), QString());
    for (qsizetype i = 1; i <= fromFolder.size(); ++i)
        roots[i] = tree.path(QStringLiteral("tree"));
    QCOMPARE(list.rootFolders(), roots);
    // Nothing asked: not the extension, not the folder; the missing ones are named.
    QTRY_COMPARE_WITH_TIMEOUT(
        fx.dialogs.messageTexts(),
        QStringList{QStringLiteral("These do not exist or cannot be read and were not added:\n") +
                    tree.path("missing.pdf") + QLatin1Char('\n') + tree.path("gone")},
        10000);
    // Opening paths this way does not store a last folder.
    QCOMPARE(fx.stored(Settings::kLastFolder), QStringLiteral("<absent>"));
    QCOMPARE(window.mousePointer(), 0);
}

void TestOpenWith::specialFilesAreToldAsTheFileDialogTellsThem() {
    FolderTree tree;
    // A FIFO with a PDF name is refused, and told apart from a missing file by its own message.
    QVERIFY(tree.fifo(QStringLiteral("pipe.pdf")));
    QVERIFY(tree.file(QStringLiteral("real.pdf")));
    WindowFixture fx;
    MainWindow& window = fx.load();
    window.openPaths({tree.path("pipe.pdf"), tree.path("real.pdf")});
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window), QStringList{tree.path("real.pdf")});
    QCOMPARE(fx.dialogs.messageTexts(),
             QStringList{QStringLiteral("These are not regular files and were not added:\n") +
                         tree.path("pipe.pdf")});
}

// Paths that do not exist or cannot be read are named in the window, and on the standard error
// of the start that was given them, whether it opens the window or hands them over.
void TestOpenWith::missingFilesAreNamed() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("real.pdf")));
    const QString missing = tree.path("gone.pdf");
    WindowFixture fx;
    MainWindow& window = fx.load();
    window.openPaths({missing, tree.path("real.pdf")});
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window), QStringList{tree.path("real.pdf")});
    QTRY_COMPARE_WITH_TIMEOUT(
        fx.dialogs.messageTexts(),
        QStringList{QStringLiteral("These do not exist or cannot be read and were not added:\n") +
                    missing},
        10000);

    RuntimeFolder runtime;
    QTemporaryDir home;
    QTemporaryDir logs;
    // The exact line expected on standard error for a path that cannot be added.
    const QByteArray said =
        "orvane: " + QFile::encodeName(missing) + ": does not exist or cannot be read; not added\n";
    const auto errorsOf = [&](const QString& name) {
        QFile file(logs.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The first program opens the window itself and reports the missing path there.
    Program first(runtime, home.path());
    first.setErrorFile(logs.filePath(QStringLiteral("first")));
    QVERIFY(first.start({missing}));
    // The socket appearing shows that the window is listening.
    QTRY_VERIFY_WITH_TIMEOUT(S_ISSOCK(modeOf(runtime.socket())), 30000);
    QVERIFY2(errorsOf(QStringLiteral("first")).contains(said), errorsOf("first").constData());
    Program second(runtime, home.path());
    second.setErrorFile(logs.filePath(QStringLiteral("second")));
    // The second program hands its path over and ends with 0, yet still reports the missing path
    // on its own standard error.
    QVERIFY(second.start({missing}));
    QCOMPARE(second.waitForEnd(30000), 0);
    QVERIFY2(errorsOf(QStringLiteral("second")).contains(said), errorsOf("second").constData());
    // The first program is ended by SIGTERM so the test leaves no window running.
    first.signal(SIGTERM);
    QCOMPARE(first.waitForEnd(30000), 128 + SIGTERM);
}

// As with the Add buttons: the run converts what it started with, the rows added wait.
void TestOpenWith::openedDuringARunWaitForTheNextRun() {
    WindowFixture fx;
    fx.layConverter();
    QTemporaryDir out;
    QTemporaryDir more;
    QVERIFY(QFile::copy(pdf("plain.pdf"), more.filePath("late.pdf")));
    MainWindow& window = fx.load();
    Controls ui = fx.controls();
    ui.saveToFolderOption->setChecked(true);
    ui.outputFolderEdit->setText(out.path());
    window.addFiles({pdf("plain.pdf")});
    ui.convertButton->click();
    // A conversion is under way when the new folder is opened.
    QVERIFY(window.activity().is(Activity::Converting));
    window.openPaths({more.path()});
    QVERIFY(waitUntilIdle(window));
    // Only the file present when the run began is converted.
    QCOMPARE(entries(out.path()), QStringList{"plain.ps"});
    QCOMPARE(rowsOf(window), (QStringList{pdf("plain.pdf"), more.filePath("late.pdf")}));
    // The late row keeps its root, empty for the first file and the opened folder for the second.
    QCOMPARE(ui.fileList->rootFolders(), (QStringList{QString(), more.path()}));

    // A second run picks up the waiting row.
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    QVERIFY(entries(out.path()).contains(QStringLiteral("late.ps")));
}

// A later start's paths reach the listening window and are added there as its own arguments
// would be.
void TestOpenWith::handOverReachesTheWindow() {
    FolderTree tree;
    QVERIFY(tree.file(QStringLiteral("a.pdf")));
    QVERIFY(tree.file(QStringLiteral("in/b.pdf")));
    QVERIFY(tree.file(QStringLiteral("in/c.txt")));
    RuntimeFolder runtime;
    WindowFixture fx;
    MainWindow& window = fx.load();
    InstanceChannel first(runtime.socket());
    wire(first, window);
    // No window is found, so this channel starts listening and returns false.
    QVERIFY(!first.handOverOrListen({}));
    QVERIFY(first.isListening());
    QSignalSpy opened(&first, &InstanceChannel::filesOpened);

    // "in" is walked, so only b.pdf is added from it and c.txt is not; "nothing.pdf" does not
    // exist.
    const QStringList paths = pathsFromArguments({"a.pdf", "in", "nothing.pdf"}, tree.root());
    // The hand-over blocks until the window answers, and the listening channel needs this thread's
    // events to answer, so the hand-over runs elsewhere.
    const bool handedOver = onOtherThread([&] {
        InstanceChannel later(runtime.socket());
        return later.handOverOrListen(paths) && !later.isListening();
    });
    QVERIFY(handedOver);
    QCOMPARE(opened.size(), 1);
    // The signal carries the paths unchanged, missing one included; sorting out what cannot be
    // added is left to the window.
    QCOMPARE(opened.first().first().toStringList(), paths);
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window), (QStringList{tree.path("a.pdf"), tree.path("in/b.pdf")}));
    QCOMPARE(fx.controls().fileList->rootFolders(), (QStringList{QString(), tree.path("in")}));

    // And again: the window keeps listening.
    QCOMPARE(onOtherThread([&] { return handOverPaths(runtime.socket(), {tree.path("a.pdf")}); }),
             HandOver::Delivered);
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window).size(), 3);
}

void TestOpenWith::startWithoutFilesOnlyAsksForTheWindow() {
    RuntimeFolder runtime;
    InstanceChannel first(runtime.socket());
    QVERIFY(!first.handOverOrListen({}));
    QSignalSpy opened(&first, &InstanceChannel::filesOpened);
    // A start with no paths still gets Delivered and one emission, with an empty list.
    QCOMPARE(onOtherThread([&] { return handOverPaths(runtime.socket(), {}); }),
             HandOver::Delivered);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().first().toStringList().isEmpty());
}

void TestOpenWith::malformedMessagesAddNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("thenClose"); // the sender ends before its message does
    const QByteArray path = QByteArrayLiteral("/srv/a.pdf");
    // The first four bytes are replaced, keeping a correct length after them.
    QTest::newRow("not our magic") << (QByteArray("ORV2") + framed(path + '\0').mid(4)) << false;
    QTest::newRow("text") << QByteArray("GET / HTTP/1.1\r\n\r\n") << false;
    // A length of 0xFFFFFFFF must be refused before any buffer of that size is made.
    QTest::newRow("announces 4 GiB") << framed(path + '\0', 0xFFFFFFFFu) << false;
    // The limit counts the 8-byte header, so the largest allowed payload is kMaxMessageBytes - 8;
    // this row announces one byte more.
    QTest::newRow("announces one byte over the limit")
        << framed(path + '\0', quint32(InstanceChannel::kMaxMessageBytes - 8 + 1)) << false;
    // Each path must end with a NUL.
    QTest::newRow("path without its NUL") << framed(path) << false;
    QTest::newRow("relative path") << framed("a.pdf\0"_ba) << false;
    // Two NULs in a row mean an empty path.
    QTest::newRow("empty path") << framed(path + '\0' + '\0') << false;
    QTest::newRow("not UTF-8") << framed("/srv/\xff\xfe.pdf\0"_ba) << false;
    // Bytes after the announced length make the whole message invalid.
    QTest::newRow("more after the message") << (framed(path + '\0') + "/srv/b.pdf\0"_ba) << false;
    QByteArray tooMany;
    // kMaxPaths + 1 paths of "/" each, one more than allowed.
    for (qsizetype i = 0; i <= InstanceChannel::kMaxPaths; ++i)
        tooMany += "/\0"_ba;
    QTest::newRow("one path over the limit") << framed(tooMany) << false;
    // Six bytes, then the sender closes: not even the full 8-byte header arrives.
    QTest::newRow("header cut short") << QByteArray("ORV1\0\0"_ba) << true;
    // The last three bytes are missing when the sender closes.
    QTest::newRow("message cut short") << framed(path + '\0').chopped(3) << true;
}

void TestOpenWith::malformedMessagesAddNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, thenClose);
    RuntimeFolder runtime;
    WindowFixture fx;
    MainWindow& window = fx.load();
    InstanceChannel first(runtime.socket());
    wire(first, window);
    QVERIFY(!first.handOverOrListen({}));
    QSignalSpy opened(&first, &InstanceChannel::filesOpened);

    const RawReply reply = sendRaw(runtime.socket(), bytes, thenClose);
    // A sender that closes by itself proves nothing about the listener hanging up.
    if (!thenClose) {
        QVERIFY(reply.hungUp);
        QVERIFY(reply.answer.isEmpty());
    }
    // No rows and no message dialog: a bad message is dropped silently.
    QCOMPARE(opened.size(), 0);
    QVERIFY(rowsOf(window).isEmpty());
    QVERIFY(fx.dialogs.messageTexts().isEmpty());

    // The window still takes a proper message.
    QCOMPARE(onOtherThread([&] { return handOverPaths(runtime.socket(), {pdf("plain.pdf")}); }),
             HandOver::Delivered);
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(rowsOf(window), QStringList{pdf("plain.pdf")});
}

// Connections that never send hold a place each; the places are few, and others are turned away
// at once instead of piling up.
void TestOpenWith::connectionsBeyondTheLimitAreTurnedAway() {
    RuntimeFolder runtime;
    InstanceChannel first(runtime.socket());
    QVERIFY(!first.handOverOrListen({}));
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // kMaxConnections clients connect and send nothing, filling every place.
    for (int i = 0; i < InstanceChannel::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(runtime.socket());
        QVERIFY(idle.back()->waitForConnected(2000));
    }
    // Lets the listener accept all of them before the extra one comes.
    QTest::qWait(200);
    QLocalSocket extra;
    extra.connectToServer(runtime.socket());
    // The system still accepts the connection; the listener then closes it.
    QVERIFY(extra.waitForConnected(2000));
    QTRY_COMPARE_WITH_TIMEOUT(extra.state(), QLocalSocket::UnconnectedState, 3000);
    // Turning away the extra client leaves the idle ones connected.
    for (const auto& socket : idle)
        QCOMPARE(socket->state(), QLocalSocket::ConnectedState);

    // Once they are gone, their places are free again.
    idle.clear();
    QSignalSpy opened(&first, &InstanceChannel::filesOpened);
    // Tries again until a place is free, each hand-over on a thread of its own.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return onOtherThread([&] {
                       return handOverPaths(runtime.socket(), {QStringLiteral("/x")});
                   }) == HandOver::Delivered;
        },
        5000));
    QCOMPARE(opened.size(), 1);
}

void TestOpenWith::socketFileIsTheUsersOnlyAndGoesWithTheWindow() {
    RuntimeFolder runtime;
    {
        InstanceChannel first(runtime.socket());
        QVERIFY(!first.handOverOrListen({}));
        const mode_t mode = modeOf(runtime.socket());
        QVERIFY(S_ISSOCK(mode));
        // No bits for group or others; the octal mode is printed on failure.
        QVERIFY2((mode & 077) == 0, qPrintable(QString::number(mode & 0777, 8)));
        // Nothing else is left in the folder: no lock, no scratch folder.
        QCOMPARE(entries(runtime.path()), QStringList{socketName(QStringLiteral("none"))});
    }
    // Destroying the channel removes the socket file.
    QVERIFY(entries(runtime.path()).isEmpty());
}

void TestOpenWith::staleSocketFileIsReplaced() {
    FolderTree runtime;
    const QString name = socketName(QStringLiteral("none"));
    // A socket file with no listener, as the NoServer answer below shows.
    QVERIFY(runtime.socket(name));
    const QString path = runtime.path(name);
    QCOMPARE(handOverPaths(path, {}), HandOver::NoServer);

    InstanceChannel first(path);
    // It still listens, taking over the stale file's name.
    QVERIFY(!first.handOverOrListen({}));
    QVERIFY(first.isListening());
    QCOMPARE(onOtherThread([&] { return handOverPaths(path, {}); }), HandOver::Delivered);
}

// Something listens but never answers (a window that hangs): the start gives up after the
// hand-over's time and runs on its own, leaving the name to the one that has it.
void TestOpenWith::silentListenerDoesNotHoldUpTheStart() {
    RuntimeFolder runtime;
    QLocalServer silent;
    // Accepts connections but never reads or answers.
    QVERIFY(silent.listen(runtime.socket()));
    QElapsedTimer clock;
    clock.start();
    InstanceChannel later(runtime.socket());
    QVERIFY(!later.handOverOrListen({QStringLiteral("/srv/a.pdf")}));
    // The start gives up on the hand-over in well under 3 s.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // It neither hands over nor takes the name from the listener that has it.
    QVERIFY(!later.isListening());
    QVERIFY(silent.isListening());
    QVERIFY(S_ISSOCK(modeOf(runtime.socket())));
}

// In a folder anyone may write to, a file of our name that is not ours could be a trap: it is
// neither spoken to nor removed.
void TestOpenWith::someoneElsesSocketFileIsLeftAlone() {
    if (::geteuid() != 0)
        QSKIP("needs root to give a file to another user");
    FolderTree runtime;
    const QString name = socketName(QStringLiteral("none"));
    QLocalServer trap;
    QVERIFY(trap.listen(runtime.path(name)));
    // The socket now belongs to another user.
    QVERIFY(::chown(QFile::encodeName(runtime.path(name)).constData(), 65534, 65534) == 0);
    QSignalSpy connected(&trap, &QLocalServer::newConnection);

    InstanceChannel later(runtime.path(name));
    QVERIFY(!later.handOverOrListen({QStringLiteral("/srv/secret.pdf")}));
    QVERIFY(!later.isListening());
    QTest::qWait(200);
    // The trap saw no connection, so the path was never sent to it.
    QCOMPARE(connected.size(), 0);
    // The file is not removed either.
    QVERIFY(S_ISSOCK(modeOf(runtime.path(name))));
}

// Between finding no window and listening, a start holds the others off; otherwise two starts at
// the same moment could both listen, the later taking the name from the earlier.
void TestOpenWith::aStartWaitsForAnotherStillDeciding() {
    RuntimeFolder runtime;
    // The same lock file name a start holds while it decides.
    QLockFile deciding(runtime.socket() + QStringLiteral(".lock"));
    QVERIFY(deciding.lock());
    auto later = std::async(std::launch::async, [&] {
        InstanceChannel channel(runtime.socket());
        // The start only counts when it ends up listening.
        return !channel.handOverOrListen({}) && channel.isListening();
    });
    QTest::qWait(500);
    // Still waiting after half a second while the lock is held.
    QVERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::timeout);
    // It has not listened early behind the lock.
    QVERIFY(!QFileInfo::exists(runtime.socket()));
    deciding.unlock();
    // Once the lock is free it finds no window and listens.
    QVERIFY(later.get());
}

void TestOpenWith::secondProgramHandsOverAndEnds() {
    RuntimeFolder runtime;
    QTemporaryDir home;
    FolderTree work;
    QVERIFY(work.file(QStringLiteral("a.pdf")));
    QVERIFY(work.file(QStringLiteral("folder/b.pdf")));
    Program first(runtime, home.path());
    QVERIFY(first.start());
    // The window is listening once the socket exists.
    QTRY_VERIFY_WITH_TIMEOUT(S_ISSOCK(modeOf(runtime.socket())), 30000);
    // The real program's socket is owner-only too.
    QVERIFY2((modeOf(runtime.socket()) & 077) == 0,
             qPrintable(QString::number(modeOf(runtime.socket()) & 0777, 8)));

    // Paths and a folder, no arguments at all, and an option with a missing file: each ends with
    // 0.
    const QList<QStringList> laterStarts{{"a.pdf", "folder/"}, {}, {"--strange", "nothing.pdf"}};
    for (const QStringList& arguments : laterStarts) {
        Program later(runtime, home.path());
        QVERIFY(later.start(arguments, work.root()));
        QCOMPARE(later.waitForEnd(10000), 0);
        // Ended on the window's answer, not by giving up on it.
        QVERIFY2(later.sinceStart() < InstanceChannel::kHandOverTimeoutMs,
                 qPrintable(QString::number(later.sinceStart())));
        QVERIFY(first.running());
    }

    // Junk on the socket does not bring the window down.
    QVERIFY(sendRaw(runtime.socket(), framed("/x\0"_ba, 0xFFFFFFF0u), false).hungUp);
    // Bytes without the magic are refused the same way.
    QVERIFY(sendRaw(runtime.socket(), QByteArray(64, 'x'), false).hungUp);
    QVERIFY(first.running());
    // The window still takes a proper hand-over afterwards.
    QCOMPARE(handOverPaths(runtime.socket(), {}), HandOver::Delivered);

    // Ended the window's way; the socket file goes with it.
    first.signal(SIGTERM);
    QCOMPARE(first.waitForEnd(30000), 128 + SIGTERM);
    // Ended by SIGTERM, the window removes its socket file.
    QVERIFY(!QFileInfo::exists(runtime.socket()));
}

// A later start given plain paths hands them over before it would load the rest of the program:
// a copy of the executable without it still does, and a start that needs the rest (an option, a
// URL, a path that cannot be added) finds it missing.
void TestOpenWith::quickStartNeedsNothingButTheExecutable_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("quick");
    // Plain relative paths and a folder need nothing from the rest.
    QTest::newRow("relative paths, a folder") << QStringList{"a.pdf", "folder/"} << true;
    QTest::newRow("dots") << QStringList{"./folder/../a.pdf"} << true;
    QTest::newRow("nothing: the window comes forward") << QStringList{} << true;
    QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("übersicht.pdf")} << true;
    QTest::newRow("an option") << QStringList{"--strange", "a.pdf"} << false;
    QTest::newRow("a file URL") << QStringList{"file:///tmp/a.pdf"} << false;
    // The executable does not check existence itself; the whole program reports it.
    QTest::newRow("a missing file, told by the rest") << QStringList{"gone.pdf"} << false;
}

void TestOpenWith::quickStartNeedsNothingButTheExecutable() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, quick);
    RuntimeFolder runtime;
    QTemporaryDir home;
    FolderTree work;
    QVERIFY(work.file(QStringLiteral("a.pdf")));
    QVERIFY(work.file(QStringLiteral("folder/b.pdf")));
    QVERIFY(work.file(QStringLiteral("übersicht.pdf")));
    QTemporaryDir alone;
    // A copy in an empty folder of its own, so the rest of the program is not beside it.
    const QString executable = alone.filePath(QStringLiteral("orvane"));
    QVERIFY(QFile::copy(QStringLiteral(ORVANE_BINARY), executable));

    // ":97" gives the display part "_97", so a socket named that way shows the window listening.
    const QString display = QStringLiteral(":97");
    Program window(runtime, home.path(), display);
    QVERIFY(window.start());
    QTRY_VERIFY_WITH_TIMEOUT(
        S_ISSOCK(modeOf(runtime.dir.filePath(socketName(QStringLiteral("_97"))))), 30000);
    // Later starts run the lone copy with the same display, so they find that window.
    Program later(runtime, home.path(), display, executable);
    later.setErrorFile(alone.filePath(QStringLiteral("errors")));
    QVERIFY(later.start(arguments, work.root()));
    const int code = later.waitForEnd(10000);
    QFile errors(alone.filePath(QStringLiteral("errors")));
    QVERIFY(errors.open(QIODevice::ReadOnly));
    const QByteArray said = errors.readAll();
    if (quick) {
        QCOMPARE(code, 0);
        QVERIFY2(said.isEmpty(), said.constData());
    } else {
        // Starts that need the rest end with 1 and say the program is incomplete.
        QCOMPARE(code, 1);
        QVERIFY2(said.contains("the program is incomplete"), said.constData());
    }
    // Neither kind of start disturbs the running window.
    QVERIFY(window.running());
    window.signal(SIGTERM);
    QCOMPARE(window.waitForEnd(30000), 128 + SIGTERM);
}

// What the quick start sends is what the whole program's start would: the same paths, to the same
// window.
void TestOpenWith::quickStartSendsWhatTheWholeProgramWould() {
    RuntimeFolder runtime;
    FolderTree work;
    QVERIFY(work.file(QStringLiteral("a.pdf")));
    QVERIFY(work.file(QStringLiteral("folder/b.pdf")));
    // handOverQuickly reads the process's environment and working folder itself, so these are
    // saved before the test changes them.
    const QByteArray displayBefore = qgetenv("DISPLAY");
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const QString folderBefore = QDir::currentPath();
    // ":98.0" drops its screen, so the socket is named for display part "_98".
    qputenv("DISPLAY", ":98.0");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QVERIFY(QDir::setCurrent(work.root()));
    // The listener's path comes from the same environment the quick start will read.
    const QString server = instanceServerPath(QProcessEnvironment::systemEnvironment());
    InstanceChannel channel(server);
    QVERIFY(!channel.handOverOrListen({}));
    QSignalSpy opened(&channel, &InstanceChannel::filesOpened);
    // The first entry stands where argv[0] would, the program's name, and is not a path.
    const QList<QByteArray> arguments{"orvane", "a.pdf", "folder/", "./folder/../a.pdf",
                                      QFile::encodeName(work.path(QStringLiteral("folder/b.pdf")))};
    // The pointers point into arguments, which lives until the end of the test.
    std::vector<const char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    const bool delivered = onOtherThread(
        [&] { return handOverQuickly(int(argv.size()), argv.data()) == HandOver::Delivered; });
    // The expected paths come from the whole program's function, with the same working folder
    // given explicitly.
    const QStringList expected = pathsFromArguments(
        {"a.pdf", "folder/", "./folder/../a.pdf", work.path(QStringLiteral("folder/b.pdf"))},
        work.root());
    // Restored before any check, since a failed QVERIFY returns early and would leave the folder
    // and variables changed for later tests.
    QDir::setCurrent(folderBefore);
    for (const auto& [name, before] :
         {std::pair{"DISPLAY", displayBefore}, std::pair{"XDG_RUNTIME_DIR", runtimeBefore}}) {
        // A variable that was empty before is unset rather than set to empty.
        if (before.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, before);
    }
    QVERIFY(delivered);
    QTRY_COMPARE(opened.size(), 1);
    // The quick start sent exactly what pathsFromArguments makes of the same arguments.
    QCOMPARE(opened.first().first().toStringList(), expected);
}

void TestOpenWith::programReplacesAStaleSocketFile() {
    RuntimeFolder runtime;
    QTemporaryDir home;
    Program killed(runtime, home.path());
    QVERIFY(killed.start());
    QTRY_VERIFY_WITH_TIMEOUT(S_ISSOCK(modeOf(runtime.socket())), 30000);
    // SIGKILL gives no chance to clean up, so the socket file stays behind.
    killed.signal(SIGKILL);
    QCOMPARE(killed.waitForEnd(30000), 128 + SIGKILL);
    // Left behind, and nobody answers on it.
    QVERIFY(S_ISSOCK(modeOf(runtime.socket())));
    QCOMPARE(handOverPaths(runtime.socket(), {}), HandOver::NoServer);

    Program next(runtime, home.path());
    QVERIFY(next.start({pdf("plain.pdf")}));
    // Polled until the next program's window answers on the replaced socket.
    QTRY_COMPARE_WITH_TIMEOUT(handOverPaths(runtime.socket(), {}, 500), HandOver::Delivered, 30000);
    QVERIFY(next.running());
    Program third(runtime, home.path());
    QVERIFY(third.start({pdf("plain.pdf")}));
    // A third start hands over to the new window and ends with 0.
    QCOMPARE(third.waitForEnd(10000), 0);
}

// A listener that never answers: the program opens its own window within the hand-over's time
// and the start-up's, instead of hanging or ending.
void TestOpenWith::programStartsItsOwnWindowBesideASilentOne_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("displayPart");
    // Without a display the executable does not pick a socket, so only the whole program tries the
    // hand-over.
    QTest::newRow("no display: the whole program asks") << QString() << "none";
    // The executable asks first, and the whole program does not ask again.
    QTest::newRow("a display: the executable asks") << ":96"
                                                    << "_96";
}

void TestOpenWith::programStartsItsOwnWindowBesideASilentOne() {
    QFETCH(QString, display);
    QFETCH(QString, displayPart);
    RuntimeFolder runtime;
    QTemporaryDir home;
    QLocalServer silent;
    // The silent listener sits at the exact name the program will try.
    QVERIFY(silent.listen(runtime.dir.filePath(socketName(displayPart))));
    Program program(runtime, home.path(), display);
    QVERIFY(program.start({pdf("plain.pdf")}));
    // The window's start-up records the sample files in the settings file.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settingsFileIn(home.path())), 10000);
    // The program gave up on the silent listener and started its own window within 3 s of launch.
    QVERIFY2(program.sinceStart() < 3000, qPrintable(QString::number(program.sinceStart())));
    QVERIFY(program.running());
    // The listener is left as it was.
    QVERIFY(silent.isListening());
    program.signal(SIGTERM);
    QCOMPARE(program.waitForEnd(30000), 128 + SIGTERM);
}

// Starts at nearly the same moment (a file manager starting one per file) end with one window
// that has the name; the others hand over to it.
void TestOpenWith::simultaneousStartsLeaveOneWindow_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("displayPart");
    QTest::newRow("no display") << QString() << "none";
    // Each executable also tries its own hand-over first.
    QTest::newRow("a display") << ":95"
                               << "_95";
}

void TestOpenWith::simultaneousStartsLeaveOneWindow() {
    QFETCH(QString, display);
    QFETCH(QString, displayPart);
    RuntimeFolder runtime;
    QTemporaryDir home;
    std::vector<std::unique_ptr<Program>> programs;
    // Four starts are launched without waiting on each other.
    for (int i = 0; i < 4; ++i) {
        programs.push_back(std::make_unique<Program>(runtime, home.path(), display));
        programs.back()->launch({pdf("plain.pdf")});
    }
    for (const auto& program : programs)
        QVERIFY(program->waitForStarted());
    auto running = [&] {
        return std::count_if(programs.cbegin(), programs.cend(),
                             [](const auto& program) { return program->running(); });
    };
    // Within 20 s exactly one is still running.
    QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 20000);
    for (const auto& program : programs) {
        if (!program->running())
            QCOMPARE(program->waitForEnd(0), 0);
    }
    // The remaining window answers at the name for that display.
    QCOMPARE(handOverPaths(runtime.dir.filePath(socketName(displayPart)), {}), HandOver::Delivered);
}

void TestOpenWith::desktopEntryOpensPdfFiles() {
    const QString entry = QStringLiteral(ORVANE_SOURCE_TREE "/packaging/org.orvane.Orvane.desktop");
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // %F passes local file paths, which pathsFromArguments turns into absolute ones.
    QVERIFY(lines.contains("Exec=orvane %F"));
    QVERIFY(lines.contains("MimeType=application/pdf;"));
    // The validator is optional; without it the test skips after the checks above.
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (package desktop-file-utils)");
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(validator, {entry});
    QVERIFY(check.waitForFinished(30000));
    const QByteArray said = check.readAll();
    // Any output, a warning included, fails the test, just as a non-zero exit does.
    QVERIFY2(check.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
}

// QTEST_MAIN rather than the guiless form, since these tests build widgets.
QTEST_MAIN(TestOpenWith)
#include "tst_openwith.moc"
