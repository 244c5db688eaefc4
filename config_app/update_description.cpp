/*
 * Decides with pugixml whether the fetched description offers a greater version than the local
 * file. The local file is loaded first, then the fetched text, and a failure of either ends the
 * comparison with its own verdict before the versions are compared.
 */
#include "config_app/update_description.h"

#include <pugixml.hpp>

namespace plandrel {

namespace {

std::string VersionText(const pugi::xml_document& document) {
    // No test for a missing element is needed: pugixml passes an empty result through node() and
    // text(), and get() then returns "".
    return document.select_node("/plandrel_update/appversion").node().text().get();
}

}  // namespace

UpdateComparison CompareUpdateDescriptions(const std::string& fetchedText, const std::filesystem::path& localFile) {
    UpdateComparison comparison;
    pugi::xml_document local;
    // The parse result converts to false for an unreadable file as well as for bad XML, and its
    // description becomes the reason shown.
    if (const pugi::xml_parse_result parsed = local.load_file(localFile.c_str()); !parsed) {
        comparison.verdict = UpdateComparison::Verdict::LocalFileBroken;
        comparison.localError = parsed.description();
        return comparison;
    }
    comparison.localVersion = VersionText(local);

    pugi::xml_document remote;
    // The text must parse and also have a root element. An empty text, as after a failed fetch,
    // fails here.
    if (!remote.load_buffer(fetchedText.data(), fetchedText.size()) || !remote.document_element()) {
        comparison.verdict = UpdateComparison::Verdict::RemoteNotXml;
        return comparison;
    }
    comparison.remoteVersion = VersionText(remote);
    // std::string compares by character, so "1.0.2" is greater than "1.0.1", while equal texts or
    // a missing remote version give NotNewer.
    comparison.verdict = comparison.remoteVersion > comparison.localVersion ? UpdateComparison::Verdict::Newer
                                                                            : UpdateComparison::Verdict::NotNewer;
    return comparison;
}

}  // namespace plandrel
