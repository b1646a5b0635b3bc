/*
 * Converts every listed file to PostScript one after another, inside a button's click handler on
 * the window's own thread. Each action and each test goes through `step` with its own number. The
 * Converting flag is set first and cleared at the end, because processEvents inside the loop lets
 * the window take new clicks while files convert. Each output keeps only the source's file name,
 * with ".ps" added after StripExtension. It goes in Text1's folder when Option1 is checked, or
 * beside its source when Option2 is.
 */
#include "app/Form1.h"
#include "app/ProgressBar.h"
#include "convert/PdfToPs.h"
#include "filelist/FileListView.h"
#include "fs/PathHelpers.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

namespace orvane {

void Form1::PushButton2_Click() {
    Steps step = steps(tags::PushButton2);
    // A click delivered by processEvents during a run ends here, so the run is not nested inside
    // itself.
    if (step.test(100, [&] { return Converting; }))
        return;
    step(102, [&] { Converting = true; });
    if (step.test(104, [&] { return ListView1->count() >= 1; })) {
        // Text1's folder matters only for Option1; with Option2 the results go beside each source,
        // so a missing folder is accepted.
        if (step.test(106, [&] { return IsFolder(Text1->text()) || Option2->isChecked(); })) {
            step(108, [&] { setMousePointer(pointer::Hourglass); });
            int last = 0;
            step(110, [&] { last = ListView1->count(); });
            QString source;
            QString output;
            // The row count is read once before the loop, but the percent divides by the current
            // count: row 3 of 4 shows 75.
            for (int row = 1; row <= last; ++row) {
                // Closing the window ends the program; the run stops here.
                if (isUnloading())
                    break;
                step(112, [&] { QCoreApplication::processEvents(); });
                step(114, [&] { setMousePointer(pointer::Hourglass); });
                step(116,
                     [&] { ProgressBar1->setPercent(divide(row, ListView1->count()) * 100.0); });
                step(118, [&] { source = ListView1->text(row); });
                step(120, [&] {
                    ProgressBar1->setCaption(QStringLiteral("Processing: ") +
                                             FileNameOfPath(source));
                });
                step(122, [&] { QCoreApplication::processEvents(); });
                if (isUnloading())
                    break;
                step(124, [&] { output = StripExtension(source) + QStringLiteral(".ps"); });
                step(126, [&] { output = FileNameOfPath(output); });
                // With neither option checked, the output stays the bare file name.
                if (step.test(128, [&] { return Option1->isChecked(); })) {
                    step(130, [&] { output = JoinPath(Text1->text(), output); });
                } else if (step.test(132, [&] { return Option2->isChecked(); })) {
                    step(134, [&] { output = JoinPath(FolderOfPath(source), output); });
                }
                step(136, [&] { output = CollapseBackslashes(output); });
                step(138, [&] { PDF_To_PS(*this, source, output); });
            }
            // After closing the window breaks the loop, the pointer, bar and message are left
            // alone.
            if (!isUnloading()) {
                step(142, [&] { setMousePointer(pointer::Default); });
                step(144, [&] { ProgressBar1->setPercent(0); });
                step(146, [&] { ProgressBar1->setCaption(QStringLiteral("Progress Bar")); });
                step(148, [&] { showMessage(QStringLiteral("Done.")); });
            }
        } else {
            step(150, [&] {
                showMessage(QStringLiteral("Folder does not exist. Please select another folder."));
            });
        }
    } else {
        step(152, [&] { showMessage(QStringLiteral("No files added.")); });
    }
    // Also reached when the list is empty or the folder is missing, so the flag never stays set.
    step(154, [&] { Converting = false; });
}

} // namespace orvane
