/*
 * Keys the map by lower-cased name and keeps the spelling last stored beside the value, for Names
 * to return.
 */
#include "timer/lonticker_property_bag.h"

namespace plandrel {

void LontickerPropertyBag::Write(const QString& name, const QVariant& value,
                                 const QVariant& defaultValue) {
    const QString key = name.toLower();
    if (value == defaultValue) {
        // Without this, writing Enabled as false and then as its default true would still read
        // false.
        values_.remove(key);
        return;
    }
    values_.insert(key, Stored{name, value});
}

QVariant LontickerPropertyBag::Read(const QString& name, const QVariant& defaultValue) const {
    const auto it = values_.constFind(name.toLower());
    // Write drops defaults, so a value survives the round trip only if both calls pass the same
    // one.
    return it == values_.constEnd() ? defaultValue : it->value;
}

bool LontickerPropertyBag::Contains(const QString& name) const {
    return values_.contains(name.toLower());
}

QStringList LontickerPropertyBag::Names() const {
    QStringList names;
    for (const auto& stored : values_) names << stored.name;
    return names;
}

}  // namespace plandrel
