#pragma once
// A task name as it is shown outside the event log (the `--list` table, its JSON, the
// control socket): always valid UTF-8 without control characters, so that a name can
// neither break a JSON text nor send escape sequences to a terminal. A byte that is not
// part of valid UTF-8, and every byte of a control character (C0, DEL, C1), appears as
// `\xNN`; a backslash as `\\`. Everything else stays as it is, so the form is unambiguous
// and ordinary names look the same as in config.xml.

#include <string>
#include <string_view>

namespace plandrel {

std::string ShownName(std::string_view rawName);

// The name to send in a request for what a user typed: as typed when it can travel in JSON
// as it is (a raw name or a shown form), else its shown form, which only the raw name
// with those bytes has.
std::string NameToAskFor(std::string_view typed);

// True when `asked` names the task `rawName`: its raw bytes or its shown form.
bool NameMatches(std::string_view rawName, std::string_view asked);

}  // namespace plandrel
