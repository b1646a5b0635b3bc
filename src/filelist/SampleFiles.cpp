/*
 * Keeps a scrambled record of the sample files beside the program and brings them back into the
 * file list. recordSampleFiles joins the sample folder's full paths with '|' and stores the
 * scrambled text as the settings snapshot. loadSampleFiles unscrambles and splits that text, then
 * adds the paths that still exist.
 */
#include "filelist/SampleFiles.h"

#include "base/Dialogs.h"
#include "base/Failure.h"
#include "base/Settings.h"
#include "base/Translations.h"
#include "filelist/FileListView.h"
#include "fs/FileTests.h"
#include "fs/PathHelpers.h"

#include <QFile>

namespace orvane {

namespace {

const QString kSampleFolder = QStringLiteral("Samples/");

// The key's codes; fails as a division by zero would for an empty key.
QByteArray keyCodes(const QString& key) {
    const QByteArray codes = QFile::encodeName(key);
    if (codes.isEmpty())
        throw Failure::standard(err::DivisionByZero);
    return codes;
}

void checkLength(qsizetype length) {
    if (length > kMaxScrambleLength)
        throw Failure::standard(err::Overflow);
}

} // namespace

QString ScrambleText(const QString& text, const QString& key) {
    QByteArray codes = QFile::encodeName(text);
    // The length is checked before the key, so an over-long text fails with Overflow even when the
    // key is empty.
    checkLength(codes.size());
    const QByteArray keyed = keyCodes(key);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // Example: byte 200 with key code 100 sums to 300, which wraps to 45. UnscrambleText then
        // gives 45 - 100 = -55, which is lifted back to 200.
        int sum = static_cast<unsigned char>(codes[i]) +
                  static_cast<unsigned char>(keyed[i % keyed.size()]);
        if (sum > 255)
            sum -= 255;
        codes[i] = static_cast<char>(sum);
    }
    return QString::fromLatin1(codes);
}

QString UnscrambleText(const QString& text, const QString& key) {
    checkLength(text.size());
    QByteArray codes = text.toLatin1();
    const QByteArray keyed = keyCodes(key);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        int difference = static_cast<unsigned char>(codes[i]) -
                         static_cast<unsigned char>(keyed[i % keyed.size()]);
        if (difference < 1)
            difference += 255;
        codes[i] = static_cast<char>(difference);
    }
    return QFile::decodeName(codes);
}

bool IsPathInList(const FileListView& list, const QString& path) {
    const int rows = list.count();
    // Positions run from 1 through count, inclusive.
    for (int position = 1; position <= rows; ++position) {
        if (list.text(position) == path)
            return true;
    }
    return false;
}

void recordSampleFiles(Settings& settings, const QString& programFolder) {
    const QString folder = companionPath(programFolder, kSampleFolder);
    QString plain;
    for (const QString& name : GetFilesInFolder(folder, QStringLiteral("*.*")))
        plain += companionPath(programFolder, kSampleFolder + name) + QLatin1Char('|');
    // Drops the trailing '|'. With no files the record stays the empty text.
    plain.chop(1);
    settings.setSnapshot(ScrambleText(plain, kSampleKey));
}

void loadSampleFiles(const DialogContext& boxes, Settings& settings, FileListView& list,
                     const QString& programFolder) {
    const QString plain = UnscrambleText(settings.snapshot(), kSampleKey);
    // An empty record is skipped, because split would turn it into one empty path.
    if (!plain.isEmpty()) {
        for (const QString& path : plain.split(QLatin1Char('|'))) {
            // The list is checked again after each add, so a path recorded twice is added only
            // once.
            if (PathExists(path) && !IsPathInList(list, path))
                list.add(path);
        }
    }
    // The question is asked even when nothing was added.
    if (boxes.dialogs.askYesNo(boxes.owner, boxes.title,
                               translated("SampleFiles", kOpenSamplesQuestion)))
        boxes.dialogs.openUrl(QUrl::fromLocalFile(companionPath(programFolder, kSampleFolder)));
}

} // namespace orvane
