#pragma once

#include <QCursor>
#include <QString>

#include <optional>

namespace orvane {

// Loads a Windows cursor (.cur, with its hot spot) or icon (.ico, hot spot in the middle) file.
// Nothing when the file cannot be read as a picture.
std::optional<QCursor> loadCursorFile(const QString& path);

} // namespace orvane
