# The registration and manifest templates that the portable generators have
# built in, from the files in resources/ that the release also ships beside
# the programs: one text, byte for byte, in both. Included at configure time;
# an edit of either file configures again.
set(VANTREL_BUILTIN_TEMPLATES_H ${CMAKE_BINARY_DIR}/templates/generators/BuiltinTemplates.h)

function(vantrel_bytes_of file variable)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  set(bytes "")
  # Sixteen bytes a line, so no line of the header runs long.
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 32 line)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," line "${line}")
    string(APPEND bytes "\n    ${line}")
    math(EXPR at "${at} + 32")
  endwhile()
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

vantrel_bytes_of(${CMAKE_SOURCE_DIR}/resources/AddInTemplate.Reg VANTREL_REG_TEMPLATE_BYTES)
vantrel_bytes_of(${CMAKE_SOURCE_DIR}/resources/InventorAddinTemplate.addin VANTREL_ADDIN_TEMPLATE_BYTES)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/AddInTemplate.Reg
  ${CMAKE_SOURCE_DIR}/resources/InventorAddinTemplate.addin)
file(CONFIGURE OUTPUT ${VANTREL_BUILTIN_TEMPLATES_H} CONTENT
"// Made by cmake/BuiltinTemplates.cmake from resources/AddInTemplate.Reg and
// resources/InventorAddinTemplate.addin: edit those.
#pragma once

namespace vantrel {
namespace builtin {

inline constexpr char kRegTemplate[] = {@VANTREL_REG_TEMPLATE_BYTES@
};
inline constexpr char kAddinTemplate[] = {@VANTREL_ADDIN_TEMPLATE_BYTES@
};

}  // namespace builtin
}  // namespace vantrel
" @ONLY)
