#pragma once

#include "fs/PathHelpers.h"

#include <QString>

namespace orvane {

// Where a file's result goes.
enum class SaveTarget {
    OutputFolder, // into the chosen results folder
    BesideSource, // into the folder of the PDF file
    BareName,     // neither option chosen: the bare name, beside the working folder
};

// The result path of one source: its name with the extension ".ps" in place of its own, in the
// place the target names. A dot in a folder name is never taken for the extension.
QString resultPath(const QString& source, SaveTarget target, const QString& outputFolder,
                   QChar separator = kSeparator);

} // namespace orvane
