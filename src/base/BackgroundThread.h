#pragma once

namespace orvane {

// Lowers the calling thread's share of the processor (a nice value of 10): work nobody waits for,
// such as reading page counts, then gives way to the window and to folder searches, yet still
// goes on when they keep every core busy.
void makeThisThreadBackground();

// Waits, at most `timeoutMs`, until the calling thread is the process's only one. Qt's pool
// threads are detached: when their pool is gone they may still be ending for a moment.
void waitUntilOnlyThisThreadRuns(int timeoutMs);

} // namespace orvane
