#include "app/SessionActivity.h"
#include "filelist/FileListView.h"
#include "support/PdfMaker.h"
#include "support/WindowFixture.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");
// Set for the copy of this program that runs without any bus.
const char* const kWithoutBus = "ORVANE_TEST_WITHOUT_BUS";

// A request the stand-in portal handed out; closing it ends the inhibition.
class PortalRequest final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    // `closed` is the list owned by the PortalStandIn that is also this object's parent, so the
    // reference stays valid for as long as this request exists.
    explicit PortalRequest(QStringList& closed, QString path, QObject* parent)
        : QObject(parent), m_closed(closed), m_path(std::move(path)) {}

public slots:
    // Only records which handle was closed; the object stays registered on the bus.
    void Close() { m_closed.append(m_path); }

private:
    QStringList& m_closed;
    QString m_path;
};

// Stands in for the desktop portal's inhibitor on the private session bus.
class PortalStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    // One record per Inhibit call, with the handle it was given, so a test can match the handle to
    // a later Close.
    struct Asked {
        uint flags;
        QString reason;
        QString handle;
    };
    explicit PortalStandIn(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QList<Asked> asked;
    QStringList closed;

public slots:
    // Answers each call with a new request path, registers a PortalRequest there and returns that
    // path.
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
        Q_UNUSED(window);
        // Numbered by how many calls came before: with two calls recorded, the third gets
        // ".../request/1/t3". Clearing `asked` starts the count again from t1.
        const QString handle =
            QStringLiteral("/org/freedesktop/portal/desktop/request/1/t%1").arg(asked.size() + 1);
        asked.append({flags, options.value(QStringLiteral("reason")).toString(), handle});
        m_bus.registerObject(handle, new PortalRequest(closed, handle, this),
                             QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_bus;
};

// Stands in for login1 on the private system bus: hands out the write end of a pipe, whose read
// end sees its end once every copy is closed.
class LoginStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Holds the four arguments of the latest Inhibit call only; each call overwrites it.
    QStringList asked;
    // The pipe's read end, kept here so writeEndClosed can tell when the program has let go of its
    // inhibition.
    int readEnd = -1;

    ~LoginStandIn() override {
        if (readEnd >= 0)
            ::close(readEnd);
    }

public slots:
    // Each call drops the previous pipe's read end before keeping the new one. If pipe2 fails, the
    // reply carries an invalid descriptor.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        asked = {what, who, why, mode};
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        if (readEnd >= 0)
            ::close(readEnd);
        readEnd = ends[0];
        QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
        ::close(ends[1]);
        // With ends[1] closed here, only the copy sent in the reply holds the write end, so a
        // hangup on readEnd means the receiver has closed it.
        return handed;
    }
};

// Whether whoever held the pipe's write end has closed it.
bool writeEndClosed(int readEnd) {
    pollfd watched{readEnd, POLLIN, 0};
    // A zero timeout makes poll return at once. Nothing is ever written, so POLLHUP is the only
    // event this can see, and it appears only once every write end is closed.
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLHUP);
}

// Records the launcher entry's updates heard on the session bus.
class LauncherListener final : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString uri;
        double progress;
        bool visible;
    };
    QList<Update> updates;

public slots:
    // A property missing from the map counts as progress 0.0 and not visible.
    void heard(const QString& uri, const QVariantMap& properties) {
        updates.append({uri, properties.value(QStringLiteral("progress")).toDouble(),
                        properties.value(QStringLiteral("progress-visible")).toBool()});
    }
};

// Starts a bus daemon whose first line of output is its address. Waits up to ten seconds for that
// line and returns nullptr if the daemon does not start or prints nothing.
QProcess* startBus(QObject* parent, QByteArray& address) {
    auto* bus = new QProcess(parent);
    bus->start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address")});
    if (!bus->waitForStarted() || !bus->waitForReadyRead(10000))
        return nullptr;
    address = bus->readLine().trimmed();
    return bus;
}

} // namespace

class TestDesktopSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theLauncherEntryShowsTheRun();
    void sleepIsHeldOffWhileARunGoes_data();
    void sleepIsHeldOffWhileARunGoes();
    void withoutThePortalLogin1HoldsSleepOff();
    void withoutAnyBusARunGoesAsBefore();
    void runWithoutBus();
    void cleanupTestCase();

private:
    QString pdf(const QString& name) const { return m_pdfs.filePath(name); }
    // A window saving into `out`; the converter the real one, or one that never ends.
    MainWindow& load(WindowFixture& fx, const QString& out, bool stuck = false);
    bool withoutBus() const { return qEnvironmentVariableIsSet(kWithoutBus); }
    // Presumes the window has a SessionActivity child; the pointer is used without a check.
    SessionActivity& sessionOf(MainWindow& window) { return *window.findChild<SessionActivity*>(); }

    QTemporaryDir m_pdfs;
    QProcess* m_sessionBus = nullptr;
    QProcess* m_systemBus = nullptr;
    // Left empty until initTestCase has started the buses. They stay empty in the copy without a
    // bus.
    std::optional<QDBusConnection> m_desktop; // the stand-ins' own connections
    std::optional<QDBusConnection> m_system;
    PortalStandIn* m_portal = nullptr;
    // Registered on the system bus by address, so it must outlive that registration; it lives as
    // long as the test object.
    LoginStandIn m_login;
    LauncherListener m_launcher;
};

// The PDFs are made before the check for the copy without a bus, because runWithoutBus needs
// one.pdf too.
void TestDesktopSession::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    QVERIFY(makePdf(pdf("one.pdf"), 1));
    QVERIFY(makePdf(pdf("ten.pdf"), 10));
    if (withoutBus())
        return;

    // Buses of the test's own: the stand-ins register there, and the desktop and the machine
    // the tests run on are never asked. The "system" bus is a second session daemon.
    QByteArray sessionAddress;
    QByteArray systemAddress;
    m_sessionBus = startBus(this, sessionAddress);
    m_systemBus = startBus(this, systemAddress);
    QVERIFY2(m_sessionBus && m_systemBus, "dbus-daemon (package dbus-daemon) is needed");
    // Set before the first use of sessionBus() and systemBus(), so the default connections open to
    // the private daemons rather than the desktop's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemAddress);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(QDBusConnection::systemBus().isConnected());

    m_desktop =
        QDBusConnection::connectToBus(QString::fromUtf8(sessionAddress), QStringLiteral("desktop"));
    QVERIFY(m_desktop->isConnected());
    m_portal = new PortalStandIn(*m_desktop);
    m_portal->setParent(this);
    QVERIFY(m_desktop->registerObject(kPortalPath, m_portal, QDBusConnection::ExportAllSlots));
    QVERIFY(m_desktop->registerService(kPortalService));
    // The empty service and path match the Update signal from any sender on any object.
    QVERIFY(m_desktop->connect({}, {}, QStringLiteral("com.canonical.Unity.LauncherEntry"),
                               QStringLiteral("Update"), &m_launcher,
                               SLOT(heard(QString, QVariantMap))));

    m_system =
        QDBusConnection::connectToBus(QString::fromUtf8(systemAddress), QStringLiteral("system"));
    QVERIFY(m_system->isConnected());
    QVERIFY(m_system->registerObject(QStringLiteral("/org/freedesktop/login1"), &m_login,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(m_system->registerService(kLoginService));
}

void TestDesktopSession::cleanupTestCase() {
    for (QProcess* bus : {m_sessionBus, m_systemBus}) {
        if (bus) {
            bus->kill();
            bus->waitForFinished();
        }
    }
}

// When `stuck` is set, puts an owner-executable script named pdftops in the fixture's program
// folder; it sleeps instead of converting. Otherwise lays the real converter.
MainWindow& TestDesktopSession::load(WindowFixture& fx, const QString& out, bool stuck) {
    if (stuck) {
        // A stand-in for a converter stuck on a file: the run goes until it is stopped.
        QDir().mkpath(fx.programFolder());
        QFile script(fx.programFolder() + QStringLiteral("/pdftops"));
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\nexec sleep 1000\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        fx.layConverter();
    }
    return fx.loadSavingTo(out);
}

void TestDesktopSession::theLauncherEntryShowsTheRun() {
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    window.addFiles({pdf("one.pdf"), pdf("ten.pdf")});
    QTRY_VERIFY(ui.fileList->rows()->pages(1) == 10);
    // Cleared after loading, so only the updates sent during the run are counted.
    m_launcher.updates.clear();
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    QTRY_VERIFY(!m_launcher.updates.isEmpty() && !m_launcher.updates.last().visible);

    const QList<LauncherListener::Update> updates = m_launcher.updates;
    QList<double> progress;
    for (const LauncherListener::Update& update : updates) {
        QCOMPARE(update.uri, QStringLiteral("application://org.orvane.Orvane.desktop"));
        if (update.visible)
            progress.append(update.progress);
    }
    // Every update but the last shows the run's share done, by pages, in whole percents.
    QCOMPARE(progress, (QList<double>{0.0, 0.09, 1.0}));
    // Exactly one update is not visible, and it is the last one, which hides the progress.
    QCOMPARE(updates.size(), progress.size() + 1);
}

void TestDesktopSession::sleepIsHeldOffWhileARunGoes_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("the run's end") << "end";
    QTest::newRow("Stop") << "stop";
    QTest::newRow("closing the window") << "close";
}

void TestDesktopSession::sleepIsHeldOffWhileARunGoes() {
    QFETCH(QString, ending);
    WindowFixture fx;
    // The portal is there: login1 is never asked.
    // The stuck stand-in runs sleep, which the sandbox would refuse it.
    fx.writeSettingsFile("[Orvane]\nJobs=1\nFileTimeLimit=2\nConverterSandbox=false\n");
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path(), /*stuck=*/true);
    const Controls ui = fx.controls();
    window.addFiles({pdf("one.pdf")});
    // Every inhibition of the runs before is closed, also one whose answer came after its run.
    QTRY_COMPARE(m_portal->closed.size(), m_portal->asked.size());
    m_portal->asked.clear();
    m_portal->closed.clear();
    m_login.asked.clear();
    SessionActivity& session = sessionOf(window);

    ui.convertButton->click();
    QTRY_VERIFY(session.holdsSleep());
    QCOMPARE(m_portal->asked.size(), 1);
    const PortalStandIn::Asked asked = m_portal->asked.first();
    // In the portal's Inhibit flags, 4 asks to hold off suspend.
    QCOMPARE(asked.flags, 4u);
    QCOMPARE(asked.reason, QStringLiteral("Converting PDF files to PostScript"));
    QVERIFY(m_portal->closed.isEmpty());

    if (ending == QLatin1String("stop"))
        ui.convertButton->click();
    if (ending == QLatin1String("close"))
        fx.destroy();
    else
        // At its end the stuck converter is ended by the time limit.
        QVERIFY(waitUntilIdle(window));
    // Exactly one Close, for the handle this run was given.
    QTRY_COMPARE(m_portal->closed, QStringList{asked.handle});
    // After the window is destroyed, `session` went with it, so it is only asked in the other
    // cases.
    if (ending != QLatin1String("close"))
        QVERIFY(!session.holdsSleep());
    QVERIFY(m_login.asked.isEmpty());
}

void TestDesktopSession::withoutThePortalLogin1HoldsSleepOff() {
    // With the portal's name gone, the program has to fall back to login1. The guard takes the
    // name back even if a check fails.
    QVERIFY(m_desktop->unregisterService(kPortalService));
    const auto portalBack = qScopeGuard([&] { m_desktop->registerService(kPortalService); });
    WindowFixture fx;
    fx.writeSettingsFile("[Orvane]\nConverterSandbox=false\n");
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path(), /*stuck=*/true);
    const Controls ui = fx.controls();
    window.addFiles({pdf("one.pdf")});
    m_login.asked.clear();
    SessionActivity& session = sessionOf(window);

    ui.convertButton->click();
    QTRY_VERIFY(session.holdsSleep());
    QCOMPARE(m_login.asked,
             (QStringList{"sleep", "Orvane", "Converting PDF files to PostScript", "block"}));
    // While the inhibition is held, the program keeps its copy of the write end open.
    QVERIFY(!writeEndClosed(m_login.readEnd));
    ui.convertButton->click();
    QVERIFY(waitUntilIdle(window));
    QVERIFY(!session.holdsSleep());
    // Retried, because the descriptor may be released a moment after the run is idle.
    QTRY_VERIFY(writeEndClosed(m_login.readEnd));
}

// A copy of this program runs a conversion where no bus can be reached.
void TestDesktopSession::withoutAnyBusARunGoesAsBefore() {
    if (withoutBus())
        QSKIP("the copy itself");
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kWithoutBus), QStringLiteral("1"));
    // Both addresses name a socket that is never created, so every bus connection in the copy
    // fails.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_pdfs.filePath("no-bus"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_pdfs.filePath("no-bus"));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("runWithoutBus")});
    QVERIFY(copy.waitForFinished(120000));
    const QByteArray output = copy.readAll();
    QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0, output.constData());
    // runWithoutBus skips itself outside the copy, and a skip still exits with 0. The PASS line is
    // what shows the test really ran.
    QVERIFY2(output.contains("PASS   : TestDesktopSession::runWithoutBus()"), output.constData());
}

void TestDesktopSession::runWithoutBus() {
    if (!withoutBus())
        QSKIP("run by withoutAnyBusARunGoesAsBefore in a copy of this program");
    // The copy sees the failing addresses, so neither default connection is up.
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    QVERIFY(!QDBusConnection::systemBus().isConnected());
    WindowFixture fx;
    QTemporaryDir out;
    MainWindow& window = load(fx, out.path());
    const Controls ui = fx.controls();
    window.addFiles({pdf("one.pdf")});
    ui.convertButton->click();
    // Checked right after the click: with no bus, nothing can hold off sleep, yet the run still
    // ends with "Done." and its output file.
    QVERIFY(!sessionOf(window).holdsSleep());
    QVERIFY(waitUntilIdle(window));
    QCOMPARE(fx.dialogs.messageTexts(), QStringList{"Done."});
    QVERIFY(QFile::exists(out.filePath("one.ps")));
}

QTEST_MAIN(TestDesktopSession)
#include "tst_desktopsession.moc"
