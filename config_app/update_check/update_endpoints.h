#pragma once
#include <QUrl>

namespace plandrel {

// Where the update check asks and where it sends the user. The build sets both hosts
// (PLANDREL_UPDATE_SERVER, PLANDREL_DOWNLOAD_SITE); tests use a server on loopback.
struct UpdateEndpoints {
    QUrl server;        // the description is fetched from <server>/update/plandrel_update.xml
    QUrl downloadSite;  // the download page is <downloadSite>/download.htm#plandrel

    QUrl descriptionAddress() const;
    QUrl downloadPage() const;
};

UpdateEndpoints BuiltInUpdateEndpoints();

}  // namespace plandrel
