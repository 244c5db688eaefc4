#pragma once
#include <filesystem>
#include <string>

namespace plandrel {

// plandrel_update.xml, once beside the programs and once on the update server:
// <plandrel_update><appversion>1.0.0</appversion></plandrel_update>
struct UpdateComparison {
    enum class Verdict {
        LocalFileBroken,  // the local copy is missing or not XML; localError says why
        RemoteNotXml,     // the fetched text (empty after a failed fetch) is no XML
        Newer,            // the server offers a greater version text
        NotNewer,
    };
    Verdict verdict = Verdict::NotNewer;
    std::string localError;
    std::string localVersion;
    std::string remoteVersion;
};

// Versions compare as plain text, character code by character code: "1.10" is less
// than "1.9". A document without the version element counts as version "".
UpdateComparison CompareUpdateDescriptions(const std::string& fetchedText, const std::filesystem::path& localFile);

}  // namespace plandrel
