#include "config_app/widgets/pictures.h"

// The pictures live in quenrow_core, a static library: their resource must be registered
// by hand before the first lookup.
static void registerPictureResource() { Q_INIT_RESOURCE(pictures); }

namespace plandrel {

QIcon Picture(const QString& name) {
    static const bool registered = (registerPictureResource(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/pictures/%1.svg").arg(name));
}

}  // namespace plandrel
