# Turns a string table file into a C++ source that hands its text to StringTable, and a
# header that names every entry (enum class ${ENUM}), so that code asking for a text the
# table lacks does not compile, and declares the accessor ${FUNC}().
#   -DIN=<table> -DOUT=<source> -DHEADER=<header> -DINCLUDE=<header as the source includes it>
#   -DFUNC=<accessor> -DENUM=<enum name>
# A line is `<number> <Name> "<text>"`, a comment starting with #, or empty. Anything else,
# and a number or name that appears twice, stops the build.
cmake_policy(VERSION 3.25)
file(READ ${IN} table_text)

# Reduce every entry to `<number> <Name> =`: the texts may hold any character, the rest may not.
string(REGEX REPLACE "(^|\n)#[^\n]*" "\\1" skeleton "${table_text}")
string(REGEX REPLACE "\"[^\n]*\"" "=" skeleton "${skeleton}")
string(REGEX REPLACE "\n+" "\n" skeleton "\n${skeleton}\n")
string(REGEX MATCHALL "\n[^\n]+" lines "${skeleton}")
set(enumerators "")
set(numbers "")
set(names "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(NOT line MATCHES "^([0-9]+) ([A-Z][A-Za-z0-9]*) =$")
    message(FATAL_ERROR "${IN}: not `<number> <Name> \"<text>\"`: ${line}")
  endif()
  set(number ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  if(number IN_LIST numbers)
    message(FATAL_ERROR "${IN}: number ${number} stands twice")
  endif()
  if(name IN_LIST names)
    message(FATAL_ERROR "${IN}: name ${name} stands twice")
  endif()
  list(APPEND numbers ${number})
  list(APPEND names ${name})
  string(APPEND enumerators "    ${name} = ${number},\n")
endforeach()

file(WRITE ${OUT} "// Generated from ${IN}; edit the table, not this file.\n"
  "#include \"common/string_table.h\"\n"
  "#include \"${INCLUDE}\"\n"
  "namespace plandrel {\n"
  "const StringTable<${ENUM}>& ${FUNC}() {\n"
  "  static const auto table = StringTable<${ENUM}>::fromText(R\"plandrel_table(${table_text})plandrel_table\");\n"
  "  return table;\n"
  "}\n"
  "}  // namespace plandrel\n")

# Written only when it changed, so that a new text recompiles only what includes the header.
string(CONCAT header_text "// Generated from ${IN}; edit the table, not this file.\n"
  "#pragma once\n"
  "namespace plandrel {\n"
  "enum class ${ENUM} : int {\n"
  "${enumerators}"
  "};\n"
  "template <typename Id>\n"
  "class StringTable;\n"
  "const StringTable<${ENUM}>& ${FUNC}();\n"
  "}  // namespace plandrel\n")
set(old_header "")
if(EXISTS ${HEADER})
  file(READ ${HEADER} old_header)
endif()
if(NOT old_header STREQUAL header_text)
  file(WRITE ${HEADER} "${header_text}")
endif()
