/*
 * Turns a matching identifier into a fresh, disabled Lonticker; with a null parent the caller must
 * delete it.
 */
#include "timer/lonticker_factory.h"

#include "timer/lonticker.h"

namespace plandrel {

Lonticker* CreateLontickerByIdentifier(const QString& identifier, QObject* parent) {
    if (identifier.compare(QLatin1String(kLontickerIdentifier), Qt::CaseInsensitive) != 0)
        return nullptr;
    return new Lonticker(parent);
}

}  // namespace plandrel
