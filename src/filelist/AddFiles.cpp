/*
 * Turns the open-files dialog's chosen paths into one NUL-separated result text and back into full
 * paths, adds each regular file to the list, and collects special files into one closing message.
 * addChosenFiles asks the dialog and checks the text against kFileNameBufferSize. It then splits
 * the text and joins each name to the leading folder piece. An overlong choice throws the
 * BufferTooSmall failure, which the intercept set up at the start turns into its own box. Each
 * action runs through a Steps object tied to places::AddFiles.
 */
#include "filelist/AddFiles.h"

#include <QCoreApplication>

#include "base/ErrorReport.h"
#include "base/ReportPlaces.h"
#include "filelist/FileCollector.h"
#include "filelist/FileListView.h"
#include "fs/FileTests.h"

namespace orvane {

namespace {

// True for a folder that is the separator alone, or, with the Windows separator, a three-character
// drive root; such a folder keeps its trailing separator in the result text.
bool isRootFolder(const QString& folder, QChar separator) {
    if (folder.size() == 1)
        return folder.at(0) == separator;
    // A drive root such as C:\ keeps its separator.
    return separator == kWindowsSeparator && folder.size() == 3 && folder.at(1) == QLatin1Char(':');
}

} // namespace

QString openFilesResultText(const QStringList& paths, QChar separator) {
    if (paths.isEmpty())
        return {};
    if (paths.size() == 1)
        return paths.constFirst();
    // Qt's selections come from one folder; a deeper name keeps its subfolder part.
    QString folder = FolderOfPath(paths.constFirst(), separator);
    for (const QString& path : paths) {
        // Cuts the common folder back one level at a time until every path begins with it. For
        // /a/b/x.pdf and /a/c/y.pdf, the first path's folder is not a prefix of the second, so it
        // is cut back to the shared parent. An empty folder ends the loop and leaves every name
        // whole.
        while (!folder.isEmpty() && !path.startsWith(folder))
            folder = FolderOfPath(folder.chopped(1), separator);
    }
    QString text = folder;
    if (!isRootFolder(text, separator) && text.endsWith(separator))
        text.chop(1);
    for (const QString& path : paths)
        text += QChar(u'\0') + path.mid(folder.size());
    return text;
}

void addChosenFiles(const DialogContext& boxes, FileListView& list) {
    Steps step(boxes.dialogs, boxes.owner, places::AddFiles);
    step.intercept(err::BufferTooSmall, [&boxes](const Failure&) {
        boxes.say(QCoreApplication::translate("AddFiles",
                                              "You've selected too many files to add.\r\r"
                                              "Please try adding via the \"Add All\" button."));
    });
    QString fileName;
    QString title;
    QStringList filters;
    QStringList pieces;
    // FIFOs, sockets and devices are told about, once, instead of being added.
    LeftOutFiles leftOut;
    auto addOrSetAside = [&](const QString& path) {
        if (IsSpecialFile(path))
            leftOut.notRegular.append(path);
        else
            list.add(path);
    };
    auto tellLeftOut = [&] {
        if (!leftOut.isEmpty())
            boxes.say(leftOut.message());
    };
    step(100, [&] { fileName.clear(); });
    // Line 102 set the dialog's flags: several files may be chosen (the dialog always allows
    // it), and Qt's dialog has no read-only box to show.
    step(104, [&] {
        title = QCoreApplication::translate("AddFiles",
                                            "Add File(s) - Hold Ctrl to select multiple files");
    });
    step(106, [&] {
        filters = {QCoreApplication::translate("AddFiles", "PDF Files (*.pdf)"),
                   QCoreApplication::translate("AddFiles", "All Files (*)")};
    });
    step(108, [&] {
        fileName = openFilesResultText(boxes.dialogs.openFiles(boxes.owner, title, filters));
        // The length is checked before any split, so an overlong choice adds none of its files;
        // the throw reaches the BufferTooSmall handler set up above.
        if (fileName.size() > kFileNameBufferSize) {
            fileName.clear();
            throw Failure::standard(err::BufferTooSmall);
        }
    });
    // An empty text means nothing was chosen, so nothing is added and no box is shown.
    if (step.test(110, [&] { return fileName.isEmpty(); }))
        return;
    step(112, [&] { pieces = fileName.split(QChar(u'\0')); });
    // One piece is a whole path, the single-file form; more pieces are a folder followed by names.
    if (step.test(114, [&] { return pieces.size() == 1; })) {
        step(116, [&] { addOrSetAside(pieces.constFirst()); });
        tellLeftOut();
        return;
    }
    if (step.test(120, [&] { return pieces.size() > 1; })) {
        QString folder;
        qsizetype last = 0;
        QString path;
        step(122, [&] { folder = pieces.constFirst(); });
        step(124, [&] { last = pieces.size() - 1; });
        for (qsizetype piece = 1; piece <= last; ++piece) {
            step(128, [&] { path = JoinPath(folder, pieces.at(piece)); });
            step(130, [&] { path = CollapseBackslashes(path); });
            step(132, [&] { addOrSetAside(path); });
        }
    }
    // Special files met among several choices are told about once, after every other file has been
    // added.
    tellLeftOut();
}

} // namespace orvane
