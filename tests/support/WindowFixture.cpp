/*
 * Builds a MainWindow over a QTemporaryDir. The window gets the scripted dialogs, the fixed random
 * source, a Settings store on the config folder, and the program folder. create makes the store
 * and the window, load runs the window's start-up (creating it first if needed), and destroy
 * closes and frees it. Controls looks up each named child widget and stops the run when one is
 * missing. stored and storedContains open a new Settings on the config folder for each call.
 * waitUntilIdle runs a local event loop until the window's Activity is idle or the timeout passes.
 */
#include "support/WindowFixture.h"

#include "app/ProgressBar.h"
#include "filelist/FileListView.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace orvane::test {

namespace {

// qFatal ends the test process, so a control missing by name fails at once instead of leaving a
// null pointer to be used later.
template <typename T> T* control(const MainWindow& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("The window has no control named %s", name);
    return found;
}

} // namespace

Controls::Controls(const MainWindow& window)
    : fileList(control<FileListView>(window, "fileList")),
      progressBar(control<ProgressBar>(window, "progressBar")),
      passwordGroup(control<QGroupBox>(window, "passwordGroup")),
      askPasswordCheck(control<QCheckBox>(window, "askPasswordCheck")),
      addFilesButton(control<QPushButton>(window, "addFilesButton")),
      addFolderButton(control<QPushButton>(window, "addFolderButton")),
      convertButton(control<QPushButton>(window, "convertButton")),
      clearButton(control<QPushButton>(window, "clearButton")),
      samplesButton(control<QPushButton>(window, "samplesButton")),
      saveGroup(control<QGroupBox>(window, "saveGroup")),
      outputFolderGroup(control<QGroupBox>(window, "outputFolderGroup")),
      outputFolderEdit(control<QLineEdit>(window, "outputFolderEdit")),
      browseButton(control<QPushButton>(window, "browseButton")),
      saveToFolderOption(control<QRadioButton>(window, "saveToFolderOption")),
      saveBesideSourceOption(control<QRadioButton>(window, "saveBesideSourceOption")) {}

WindowFixture::WindowFixture() {
    // Both folders lie under root, which is already constructed when this body runs.
    QDir().mkpath(configFolder());
    QDir().mkpath(programFolder());
}

WindowFixture::~WindowFixture() = default;

QString WindowFixture::settingsFile() const {
    // The result is "<root>/config/" followed by Settings::kApplication and ".ini".
    return configFolder() + QLatin1Char('/') + Settings::kApplication + QStringLiteral(".ini");
}

void WindowFixture::writeSettingsFile(const QByteArray& contents) {
    QFile file(settingsFile());
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

QString WindowFixture::stored(const QString& key) const {
    // The "<absent>" default lets a test tell a missing key from one stored empty.
    return Settings(configFolder()).read(key, QStringLiteral("<absent>"));
}

bool WindowFixture::storedContains(const QString& key) const {
    return Settings(configFolder()).contains(key);
}

void WindowFixture::layConverter() {
    // ORVANE_PDFTOPS, when set, names the converter to link. Otherwise /usr/bin/pdftops is linked.
    // The link is always named pdftops in the program folder.
    const QByteArray converter = qgetenv("ORVANE_PDFTOPS");
    QFile::link(converter.isEmpty() ? QStringLiteral("/usr/bin/pdftops")
                                    : QString::fromLocal8Bit(converter),
                programFolder() + QStringLiteral("/pdftops"));
}

MainWindow& WindowFixture::create() {
    // Environment takes the store by reference. m_settings is declared before m_window, so the
    // window is destroyed first and never outlives its store.
    m_settings = std::make_unique<Settings>(configFolder());
    // One converter at a time unless a test says otherwise, so runs go in list order.
    if (!m_settings->contains(Settings::kJobs))
        m_settings->write(Settings::kJobs, QStringLiteral("1"));
    m_window =
        std::make_unique<MainWindow>(Environment{dialogs, random, *m_settings, programFolder()});
    return *m_window;
}

MainWindow& WindowFixture::load() {
    // A test may call load without create. In that case the window is created here with the
    // default settings.
    if (!m_window)
        create();
    m_window->load();
    return *m_window;
}

MainWindow& WindowFixture::loadSavingTo(const QString& outputFolder) {
    MainWindow& loaded = load();
    // This relies on load having made m_window, since controls dereferences it.
    const Controls ui = controls();
    ui.saveToFolderOption->setChecked(true);
    ui.outputFolderEdit->setText(outputFolder);
    return loaded;
}

void WindowFixture::destroy() {
    // The window is closed before it is freed, so its close handling runs as it does at the
    // program's end.
    if (m_window)
        m_window->close();
    m_window.reset();
}

QStringList rowsOf(const FileListView& list) {
    return list.texts();
}

QStringList rowsOf(const MainWindow& window) {
    return rowsOf(*Controls(window).fileList);
}

QStringList entries(const QString& folder) {
    // NoDotAndDotDot drops "." and "..", so an empty folder gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

bool waitUntilIdle(const MainWindow& window, int timeoutMs) {
    // A real event loop, not a polling wait, which would sleep between the turns of a run.
    if (window.activity().isIdle())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The idle check before this matters: a window that is already idle never emits changed, and
    // the loop would run until the timeout.
    QObject::connect(&window.activity(), &Activity::changed, &loop, [&] {
        if (window.activity().isIdle())
            loop.quit();
    });
    loop.exec();
    // The state is read again here, so a loop ended by the timer gives false.
    return window.activity().isIdle();
}

} // namespace orvane::test
