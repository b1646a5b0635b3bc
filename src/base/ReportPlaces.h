#pragma once

#include <QString>

namespace orvane {

// The place texts of the failure report, one per routine that carries it. Users quote them in
// their screenshots, so they stay exactly as they are.
namespace places {
inline const QString StartUp = QStringLiteral("in Pelidor2021/08/31.Form1.Form_Load ");
inline const QString AddFiles = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton1_Click ");
inline const QString Convert = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton2_Click ");
inline const QString ClearList = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton3_Click ");
inline const QString AddFolder = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton4_Click ");
inline const QString LoadSamples = QStringLiteral("in Pelidor2021/08/31.Form1.PushButton5_Click ");
inline const QString FolderWalker =
    QStringLiteral("in Quintrel2021/08/31.AddFolder.GetSubDirectories2016 ");
inline const QString ConvertOneFile = QStringLiteral("in Pelidor2021/08/31.PDF.PDF_To_PS ");
} // namespace places

// Pointer values of the window and the list.
namespace pointer {
inline constexpr int Default = 0;
inline constexpr int Arrow = 1;
inline constexpr int Hourglass = 11;
inline constexpr int Custom = 99;
} // namespace pointer

} // namespace orvane
