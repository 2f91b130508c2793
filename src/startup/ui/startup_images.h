#pragma once
// The Startup Manager's pictures, drawn rather than shipped: the state images
// of the list (1 enabled, 2 disabled, 3 packed, 4 ready for removal, 5 to be
// removed; a duplicate gets a small mark), the traffic light with one lamp lit
// (or none), and the profile kinds.
#include <QPixmap>

namespace startupui {

enum class Light { Off, Green, Yellow, Red };

QPixmap stateImage(int state, bool duplicate = false);
// 19 x 55, lamps top to bottom red, yellow, green.
QPixmap trafficLight(Light lit);
// The light that shows a state.
Light lightFor(int state);

} // namespace startupui
