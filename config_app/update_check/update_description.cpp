/*
 * Decides whether the fetched description offers a greater version than the local file, using the
 * program's own XML wrapper. The local file is read first and the fetched text second; the first
 * one that fails to load settles the verdict, and the version texts are compared only when both
 * loaded.
 */
#include "config_app/update_check/update_description.h"

#include "common/xml_document.h"

namespace plandrel {

namespace {

std::string VersionText(const xml::Document& document) {
    // A missing element gives an empty node, which is tested before its text is read.
    const xml::Node version = document.selectSingleNode("/plandrel_update/appversion");
    return version.isNothing() ? std::string() : version.text();
}

}  // namespace

UpdateComparison CompareUpdateDescriptions(const std::string& fetchedText, const std::filesystem::path& localFile) {
    UpdateComparison comparison;
    xml::Document local;
    // If both documents are unusable, the local failure wins and remoteVersion stays empty.
    if (!local.load(localFile)) {
        comparison.verdict = UpdateComparison::Verdict::LocalFileBroken;
        comparison.localError = local.parseError().reason;
        return comparison;
    }
    comparison.localVersion = VersionText(local);

    xml::Document remote;
    if (!remote.loadXML(fetchedText)) {
        comparison.verdict = UpdateComparison::Verdict::RemoteNotXml;
        return comparison;
    }
    comparison.remoteVersion = VersionText(remote);
    // The first differing character decides: "1.0.1" beats "1.0.0", and "1.0.0" beats its own
    // beginning "1.0". An empty version is less than any other text, and equal texts are not
    // newer.
    comparison.verdict = comparison.remoteVersion > comparison.localVersion ? UpdateComparison::Verdict::Newer
                                                                            : UpdateComparison::Verdict::NotNewer;
    return comparison;
}

}  // namespace plandrel
