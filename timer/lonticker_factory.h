#pragma once
// The service creates its timers by the identifier the timer library is registered
// under, "LontickerOCX.Lonticker" (letter case does not matter, as with any registered
// identifier). Any other identifier gives nullptr.

#include <QString>

class QObject;

namespace plandrel {

class Lonticker;

inline constexpr const char* kLontickerIdentifier = "LontickerOCX.Lonticker";

Lonticker* CreateLontickerByIdentifier(const QString& identifier, QObject* parent);

}  // namespace plandrel
