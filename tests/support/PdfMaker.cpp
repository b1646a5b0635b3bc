/*
 * Test files are made and checked by running Ghostscript and qpdf through runTool, which discards
 * all of a tool's input and output and waits without a time limit. makePdf draws its pages with a
 * PostScript loop, makeRepeatedPdf and encryptPdf build qpdf command lines, and
 * postScriptPageCount reads PostScript output line by line.
 */
#include "support/PdfMaker.h"

#include <QFile>
#include <QProcess>

namespace orvane::test {

bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The program is looked up by name; if it cannot start, waitForFinished returns false and so
    // does runTool.
    process.start(program, arguments);
    // -1 waits with no timeout; a crash gives false even when the exit code reads 0.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool makePdf(const QString& path, int pages) {
    // The loop counts from 1 to pages; each round shows "Page " and the counter turned into text
    // by cvs in a three-character string, then ends the page.
    const QString drawing =
        QStringLiteral("/Helvetica findfont 24 scalefont setfont "
                       "1 1 %1 { 72 700 moveto (Page ) show 3 string cvs show showpage } for")
            .arg(pages);
    return runTool(QStringLiteral("gs"),
                   {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                    QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                    QStringLiteral("-sOutputFile=") + path, QStringLiteral("-c"), drawing});
}

bool makeRepeatedPdf(const QString& source, const QString& target, int copies) {
    // --empty starts from no input file and --pages takes every page of each listed file; e.g.
    // copies 3 lists source three times, giving three times its pages.
    QStringList arguments{QStringLiteral("--empty"), QStringLiteral("--pages")};
    for (int copy = 0; copy < copies; ++copy)
        arguments << source;
    arguments << QStringLiteral("--") << target;
    return runTool(QStringLiteral("qpdf"), arguments);
}

bool encryptPdf(const QString& source, const QString& target, const QString& userPassword,
                const QString& ownerPassword, Encryption encryption) {
    QStringList arguments;
    if (encryption == Encryption::Rc4)
        arguments << QStringLiteral("--allow-weak-crypto");
    // qpdf takes the user password, the owner password, then the key length.
    arguments << QStringLiteral("--encrypt") << userPassword << ownerPassword;
    // RC4 needs key length 128 with AES turned off and --allow-weak-crypto; otherwise a 256-bit
    // key is used.
    if (encryption == Encryption::Rc4)
        arguments << QStringLiteral("128") << QStringLiteral("--use-aes=n");
    else
        arguments << QStringLiteral("256");
    arguments << QStringLiteral("--") << source << target;
    return runTool(QStringLiteral("qpdf"), arguments);
}

bool makeTruncatedCopy(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // in.size() / 2 rounds down, e.g. a 1001-byte source keeps its first 500 bytes.
    return makeTextFile(target, in.read(in.size() / 2));
}

bool makeTextFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

int postScriptPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int pages = 0;
    while (!file.atEnd()) {
        // Only lines that begin with "%%Page:" count; a comment later in a line is ignored.
        if (file.readLine().startsWith("%%Page:"))
            ++pages;
    }
    return pages;
}

bool ghostscriptAccepts(const QString& path) {
    return runTool(QStringLiteral("gs"),
                   {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                    QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=nullpage"), path});
}

} // namespace orvane::test
