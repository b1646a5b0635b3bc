#pragma once

#include <QString>
#include <QStringList>

namespace orvane::test {

// Real PDF files for the tests, drawn by Ghostscript and encrypted by qpdf, and checks of the
// PostScript that came out. Each returns false when its tool failed.
enum class Encryption { Aes256, Rc4 };

// A PDF with `pages` pages, each saying its number.
bool makePdf(const QString& path, int pages);
// A PDF of `copies` copies of the pages of `source`: a file the converter needs seconds for,
// so a test can act while it runs.
bool makeRepeatedPdf(const QString& source, const QString& target, int copies);
// `source` encrypted into `target` with a user and an owner password.
bool encryptPdf(const QString& source, const QString& target, const QString& userPassword,
                const QString& ownerPassword, Encryption encryption);

// The first half of `source`: a PDF cut off in the middle, as a broken download leaves it.
bool makeTruncatedCopy(const QString& source, const QString& target);
// A file with the given contents, e.g. text under a name ending in .pdf.
bool makeTextFile(const QString& path, const QByteArray& contents);

// The number of "%%Page:" comments, -1 when the file cannot be read.
int postScriptPageCount(const QString& path);
// True when Ghostscript reads the whole PostScript file without an error.
bool ghostscriptAccepts(const QString& path);

// Runs a program to its end; true when it exited with 0.
bool runTool(const QString& program, const QStringList& arguments);

} // namespace orvane::test
