// Centring a top-level window, its frame included, on an area of the screen.
#pragma once

class QRect;
class QWidget;

namespace palvo {

// Centres the window's frame on the area the first time the window is shown. Until then the
// frame's size is unknown: the platform window that knows it only exists by the show.
void centreWhenFirstShown(QWidget& window, const QRect& area);

} // namespace palvo
