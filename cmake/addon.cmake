# The Node-API module, build/<preset>/tarnwhisk.node.

file(GLOB_RECURSE addon_sources CONFIGURE_DEPENDS addon/*.cpp)
add_library(addon MODULE ${addon_sources} cmake/wrap_stderr.cpp)
use_library(addon)
set_target_properties(addon PROPERTIES OUTPUT_NAME tarnwhisk PREFIX "" SUFFIX .node DEFINE_SYMBOL "")
target_compile_definitions(addon PRIVATE NAPI_VERSION=9 NAPI_CPP_EXCEPTIONS)
target_include_directories(addon SYSTEM PRIVATE node_modules/node-addon-api node_modules/node-api-headers/include)

# Only the two entry points are exported, and the module is never unloaded: its threads may outlive an environment.
target_link_options(addon PRIVATE
  LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map
  LINKER:--exclude-libs,ALL LINKER:--wrap=stderr LINKER:-z,nodelete LINKER:-z,text)
if(TARNWHISK_SANITIZERS)
  target_link_options(addon PRIVATE -shared-libsan)
endif()
