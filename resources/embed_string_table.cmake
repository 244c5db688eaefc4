# Turns a string table file into a C++ source that hands its text to StringTable.
file(READ ${IN} table_text)
file(WRITE ${OUT} "// Generated from ${IN}; edit the table, not this file.\n"
  "#include \"common/string_table.h\"\n"
  "namespace plandrel {\n"
  "const StringTable& ${FUNC}() {\n"
  "  static const StringTable table = StringTable::fromText(R\"plandrel_table(${table_text})plandrel_table\");\n"
  "  return table;\n"
  "}\n"
  "}  // namespace plandrel\n")
