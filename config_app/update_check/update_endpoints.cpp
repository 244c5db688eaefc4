/*
 * Builds the two addresses of the update check by appending fixed paths to configurable base
 * addresses, which may themselves contain a path.
 */
#include "config_app/update_check/update_endpoints.h"

namespace plandrel {

namespace {

QUrl Below(QUrl base, const QString& path, const QString& fragment = {}) {
    // Trailing slashes are cut because the appended path brings its own: a base path "/a/" becomes
    // "/a" and then "/a/download.htm".
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    base.setPath(basePath + path);
    // A null string removes the fragment, while an empty one would leave a bare "#" at the end.
    base.setFragment(fragment.isEmpty() ? QString() : fragment);
    return base;
}

}  // namespace

QUrl UpdateEndpoints::descriptionAddress() const {
    return Below(server, QStringLiteral("/update/plandrel_update.xml"));
}

QUrl UpdateEndpoints::downloadPage() const {
    return Below(downloadSite, QStringLiteral("/download.htm"), QStringLiteral("plandrel"));
}

UpdateEndpoints BuiltInUpdateEndpoints() {
    // Both macros must expand to string literals, or QStringLiteral does not compile.
    return {QUrl(QStringLiteral(PLANDREL_UPDATE_SERVER)), QUrl(QStringLiteral(PLANDREL_DOWNLOAD_SITE))};
}

}  // namespace plandrel
