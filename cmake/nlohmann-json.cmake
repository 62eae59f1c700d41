# nlohmann/json, header-only, from Debian's nlohmann-json3-dev. Its headers
# are copied into the build tree and included from there alone, so that a
# cross build (mingw-w64, emscripten) takes this one library from the
# machine and never the machine's other headers in /usr/include.
set(TOLVARAN_NLOHMANN_JSON_DIR /usr/include CACHE PATH
  "The folder that holds nlohmann/json.hpp (Debian: nlohmann-json3-dev)")
if(NOT EXISTS "${TOLVARAN_NLOHMANN_JSON_DIR}/nlohmann/json.hpp")
  message(FATAL_ERROR "nlohmann/json.hpp is not in ${TOLVARAN_NLOHMANN_JSON_DIR}: "
    "install nlohmann-json3-dev (scripts/install-deps) or set TOLVARAN_NLOHMANN_JSON_DIR")
endif()
set(tolvaran_json_include "${CMAKE_BINARY_DIR}/json-include")
file(COPY "${TOLVARAN_NLOHMANN_JSON_DIR}/nlohmann" DESTINATION "${tolvaran_json_include}")
add_library(tolvaran_json INTERFACE)
# A system folder: the library's own code is not held to the project's warnings.
target_include_directories(tolvaran_json SYSTEM INTERFACE "${tolvaran_json_include}")
