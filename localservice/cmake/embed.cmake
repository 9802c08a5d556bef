# Writes INPUT as a byte array into the C++ file OUTPUT (mirelo::localservice::seed_json()).
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
"#include <string_view>\n"
"namespace mirelo::localservice {\n"
"namespace { const unsigned char kSeed[] = {${bytes} 0x00}; }\n"
"std::string_view seed_json() { return {reinterpret_cast<const char*>(kSeed), sizeof(kSeed) - 1}; }\n"
"}\n")
