#pragma once
// Reads the whole of config.xml into the model, in the order the config program's
// LoadSettings needs: front settings, sender, servers, receivers, tasks. Reading stops at the
// first missing element or value that does not convert; what was read before stays in the
// model (lists keep their complete records only).
//
// A stored password that cannot be deciphered (changed, or saved under another pass phrase)
// does not stop the reading: the server keeps an empty password and passwordError says so.
// Stopping there would leave the tasks unread, and the next save would write them away.

#include <filesystem>
#include <string>

#include "common/config_model.h"
#include "common/password_cipher.h"
#include "common/xml_document.h"

namespace plandrel {

struct ConfigReadResult {
    ConfigModel model;      // defaults and empty lists where nothing was read
    bool loaded = false;    // the file exists and is well-formed XML
    bool complete = false;  // every element was read
    // When !loaded: the parser's reason. When loaded && !complete: which element failed and why
    // (the path of the element and, for a bad value, the value).
    std::string error;
    std::string passwordError;  // the first password that could not be deciphered, if any
    explicit operator bool() const { return complete; }
};

ConfigReadResult ReadConfig(const std::filesystem::path& file, const PasswordCipher& cipher);
ConfigReadResult ReadConfigDocument(const xml::Document& doc, const PasswordCipher& cipher);
// For a pass phrase that cannot be used: everything is read, and every stored password
// fails with `reason` (passwordError names the first).
ConfigReadResult ReadConfigDocumentWithoutCipher(const xml::Document& doc, const std::string& reason);

}  // namespace plandrel
