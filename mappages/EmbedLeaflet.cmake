# Writes LeafletAssets.cpp: Debian's Leaflet script and style as string constants, so a map
# page can carry them inline and open from a single file (on a phone, too). Rewritten only
# when its text changes, so reconfiguring does not rebuild it.
# The build machine's copy, also when cross-compiling (the target's sysroot has none).
find_path(TQ_LEAFLET_DIR leaflet.min.js leaflet.css
  PATHS /usr/share/javascript/leaflet NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TQ_LEAFLET_DIR)
  message(FATAL_ERROR "Leaflet not found in /usr/share/javascript/leaflet: install the Debian package libjs-leaflet (setup.sh does)")
endif()

function(tq_leaflet_literal file var)
  file(READ ${file} text)
  # The source-map comment would point at a file the page does not carry.
  string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*\n?$" "\n" text "${text}")
  if(text MATCHES "\\)tqleaflet\"")
    message(FATAL_ERROR "${file} holds the literal's delimiter")
  endif()
  string(LENGTH "${text}" size)
  set(out "")
  set(pos 0)
  while(pos LESS size)
    string(SUBSTRING "${text}" ${pos} 8000 piece)
    string(APPEND out "R\"tqleaflet(${piece})tqleaflet\"\n")
    math(EXPR pos "${pos} + 8000")
  endwhile()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

tq_leaflet_literal(${TQ_LEAFLET_DIR}/leaflet.min.js TQ_LEAFLET_SCRIPT)
tq_leaflet_literal(${TQ_LEAFLET_DIR}/leaflet.css TQ_LEAFLET_STYLE)
set(TQ_LEAFLET_SOURCE "// Generated from ${TQ_LEAFLET_DIR} by mappages/EmbedLeaflet.cmake.
#include \"mappages/LeafletAssets.h\"

namespace mappages {
const char* const kLeafletScript =
${TQ_LEAFLET_SCRIPT};
const char* const kLeafletStyle =
${TQ_LEAFLET_STYLE};
} // namespace mappages
")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LeafletAssets.cpp.new "${TQ_LEAFLET_SOURCE}")
file(COPY_FILE ${CMAKE_CURRENT_BINARY_DIR}/LeafletAssets.cpp.new
  ${CMAKE_CURRENT_BINARY_DIR}/generated/LeafletAssets.cpp ONLY_IF_DIFFERENT)
