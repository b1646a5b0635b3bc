#include "app/Form1.h"

#include "filelist/FileListView.h"

namespace orvane {

void Form1::ListView1_MouseDown(Qt::MouseButton /*button*/) {}

void Form1::ListView1_ItemClick(int /*position*/) {}

void Form1::ListView1_MouseMove(const QPoint& /*position*/) {
    // The hand belongs to the buttons only.
    if (!isBusy())
        setMousePointer(pointer::Default);
}

void Form1::ListView1_MouseUp(Qt::MouseButton /*button*/) {}

} // namespace orvane
