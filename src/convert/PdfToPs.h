#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

class Form1;

// The converter's arguments for one file. A typed password goes to both -opw and -upw, since the
// password that opens a file is its user password, which -opw alone does not try; "--" keeps a
// source whose name begins with "-" from being read as an option.
QStringList pdftopsArguments(const QString& sourcePath, const QString& password,
                             const QString& outputPath);

// The prompt of the password box for one file.
QString passwordPrompt(const QString& sourcePath);

// Converts one PDF file into a PostScript file at outputPath with the converter beside the
// program, asking for the file's password first when the window's password option is ticked.
// A file that gives no complete result is told in a plain box; failures never reach the caller.
void PDF_To_PS(Form1& form, const QString& sourcePath, const QString& outputPath);

} // namespace orvane
