/*
 * Joins the fixed labels and the error's values into one text, with an empty line after the
 * heading and another after the program's file name.
 */
#include "service/schedule/load_error.h"

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

std::string GetErrorReport(const LoadError& error, const std::string& appTitle, const std::string& exeName) {
    const auto& strings = ServiceStrings();
    const std::string lineBreak = "\r\n";
    // Label and value are joined with nothing between them, so a separating space has to be part
    // of the label's text. A system error of 0 is printed as "0", not left out.
    return strings.text(ServiceText::LoadErrorHeading) + lineBreak + lineBreak +                               //
           strings.text(ServiceText::LoadErrorAppName) + appTitle + lineBreak +                                //
           strings.text(ServiceText::LoadErrorExeName) + exeName + lineBreak + lineBreak +                     //
           strings.text(ServiceText::LoadErrorNumber) + std::to_string(error.number) + lineBreak +             //
           strings.text(ServiceText::LoadErrorSource) + error.source + lineBreak +                             //
           strings.text(ServiceText::LoadErrorSystemNumber) + std::to_string(error.systemError) + lineBreak +  //
           strings.text(ServiceText::LoadErrorDescription) + error.description;
}

}  // namespace plandrel
