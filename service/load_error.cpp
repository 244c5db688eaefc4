/*
 * Builds the texts for settings and load errors: two fixed German sentences that name the faulty
 * element or value, and a report of several lines whose labels come from the string table.
 */
#include "service/load_error.h"

#include "common/string_table.h"

namespace plandrel {

std::string MissingElementText(std::string_view path) {
    return "Das Element \"" + std::string(path) + "\" fehlt";
}

std::string InvalidValueText(std::string_view value, std::string_view element) {
    return "Der Wert \"" + std::string(value) + "\" von \"" + std::string(element) + "\" ist ungültig";
}

// Each label is followed directly by its value, so any blank between them must be part of the
// table's text. The doubled breaks leave an empty line after the heading and after the program
// name.
std::string GetErrorReport(const LoadError& error, const std::string& appTitle, const std::string& exeName) {
    const auto& strings = ServiceStrings();
    const std::string lineBreak = "\r\n";
    return strings.text(125) + lineBreak + lineBreak +                                 //
           strings.text(126) + appTitle + lineBreak +                                  //
           strings.text(127) + exeName + lineBreak + lineBreak +                       //
           strings.text(128) + std::to_string(error.number) + lineBreak +              //
           strings.text(129) + error.source + lineBreak +                              //
           strings.text(130) + std::to_string(error.systemError) + lineBreak +         //
           strings.text(131) + error.description;
}

}  // namespace plandrel
