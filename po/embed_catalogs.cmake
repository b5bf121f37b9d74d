# Writes the C++ table of the catalogs compiled into a Windows program (platform/ui_language.h):
#   cmake -DOUTPUT=file.cc "-DCATALOGS=en=path/en.mo|de=path/de.mo" -P embed_catalogs.cmake
string(REPLACE "|" ";" CATALOGS "${CATALOGS}")
set(body "")
set(table "")
set(count 0)
foreach(catalog IN LISTS CATALOGS)
  string(REPLACE "=" ";" parts "${catalog}")
  list(GET parts 0 language)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(MAKE_C_IDENTIFIER "${language}" name)
  string(APPEND body "const unsigned char k_${name}[] = {\n    ${bytes}\n};\n")
  string(APPEND table "    {\"${language}\", k_${name}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
     "// Written by po/embed_catalogs.cmake from the compiled catalogs; not to be edited.\n"
     "#include \"platform/ui_language.h\"\n\n"
     "namespace quillmark::platform {\nnamespace {\n\n${body}\n}  // namespace\n\n"
     "const CompiledCatalog kCompiledCatalogs[] = {\n${table}    {nullptr, nullptr, 0},\n};\n"
     "const size_t kCompiledCatalogCount = ${count};\n\n}  // namespace quillmark::platform\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
