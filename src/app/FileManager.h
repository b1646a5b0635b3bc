#pragma once

#include <QStringList>

class QObject;

namespace orvane {

class Dialogs;

// Shows files in the desktop's file manager, selected, through the freedesktop file manager
// interface on the session bus. Where no file manager answers, each file's folder is opened
// instead through `dialogs`, as the browser is. Returns at once; an answer that comes after
// `context` has gone is dropped.
void showInFileManager(const QStringList& files, Dialogs& dialogs, QObject* context);

} // namespace orvane
