#pragma once
// The one writer of config.xml: builds the whole document from the model (never reads or edits
// the old file) and puts it in place atomically.

#include <filesystem>
#include <optional>
#include <string>

#include "common/config_model.h"
#include "common/file_write.h"
#include "common/password_cipher.h"
#include "common/result.h"
#include "common/xml_document.h"

namespace plandrel {

// The element tree in the writer's order: switches "1"/"0", plain decimal numbers, the
// 13-character day list, `login` only for servers that authentify, passwords enciphered.
// Fails when a password could not be enciphered.
Result<xml::Document> BuildConfigDocument(const ConfigModel& model, const PasswordCipher& cipher);

// The bytes SaveConfig writes. The same model gives the same bytes.
std::optional<std::string> RenderConfig(const ConfigModel& model, const PasswordCipher& cipher,
                                        std::string* error = nullptr);

// Writes `file` (normally <program dir>/config.xml). On failure the old file is untouched and
// the result carries the reason.
Result<> SaveConfig(const std::filesystem::path& file, const ConfigModel& model, const PasswordCipher& cipher);

}  // namespace plandrel
