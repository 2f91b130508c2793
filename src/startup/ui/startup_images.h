#pragma once
// The Startup Manager's pictures, drawn rather than shipped: the state images
// of the list (1 enabled, 2 disabled, 3 packed, 4 ready for removal, 5 to be
// removed; a duplicate gets a small mark), the traffic light with one lamp lit
// (or none), and the profile kinds.
#include <QPixmap>

#include <string>

namespace startupui {

enum class Light { Off, Green, Yellow, Red };

QPixmap stateImage(int state, bool duplicate = false);
// 19 x 55, lamps top to bottom red, yellow, green.
QPixmap trafficLight(Light lit);
// The light that shows a state.
Light lightFor(int state);

// A row's picture: its state image, then the entry's own icon (a theme name
// or a file) when it has one that can be found, else nothing beside it.
QPixmap rowImage(int state, bool duplicate, const std::string& icon);
inline constexpr int kRowImageWidth = 36;

} // namespace startupui
