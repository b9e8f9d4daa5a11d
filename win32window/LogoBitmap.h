// The logo picture of Image1: the PNG resource decoded once into a bitmap with premultiplied
// alpha, drawn at its own size over whatever lies beneath it.
#pragma once

#include "win32window/WinHandles.h"

namespace palvo::win32 {

class LogoBitmap {
public:
    // Decodes the program's logo resource; needs the thread's COM (OleSession). Without a
    // decoder or the resource the logo is left out and nothing is drawn.
    LogoBitmap();

    bool loaded() const noexcept { return bitmap_ != nullptr; }
    SIZE size() const noexcept { return size_; }
    // Blends the logo onto the device context with its top-left corner at (left, top).
    void draw(HDC target, int left, int top) const noexcept;

private:
    UniqueBitmap bitmap_;
    SIZE size_{0, 0};
};

} // namespace palvo::win32
