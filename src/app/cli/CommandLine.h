#pragma once

class QCoreApplication;

namespace orvane {

// Says on standard error that the window needs a display and --convert does not; gives exit code 2.
int refuseWindowWithoutDisplay();

// `orvane --convert [options] FILE|FOLDER…`: converts with the window's engine and no window, and
// gives the exit code: 0 every file converted or skipped, 1 some failed, 2 a usage error (nothing
// written then), 128 + n after signal n (converters ended, partial results removed).
int runCommandLine(QCoreApplication& app);

} // namespace orvane
