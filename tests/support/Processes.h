#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

namespace orvane::test {

// The process ids of the children of `parent` (zombies too) whose command is `command`, or of
// all of them when `command` is empty.
QList<pid_t> childrenOf(qint64 parent, const QByteArray& command = {});
// The process ids of this process's children whose command is `command` (e.g. "pdftops").
QList<pid_t> childrenRunning(const QString& command);
// Lets the event loop turn until another program has started and ended, so that whatever was
// still coming from programs started before would have arrived by then.
bool letAnotherProgramEnd();
// How many converters (children named pdftops) of this process write a file in `folder` that is
// not empty, whether that file has a name yet or not.
int convertersWritingInto(const QString& folder);
// The files this process holds open in `folder` that have no name there yet.
int unnamedFilesOpenIn(const QString& folder);
// Copies the program at `binary` to `target` (a path), with the rest of it that lies beside it,
// so that the copy runs there with whatever companions the test lays beside it.
bool copyProgram(const QString& binary, const QString& target);
// True when no process of that id exists any more, not even as a zombie waiting to be reaped.
bool isGone(pid_t pid);

} // namespace orvane::test
