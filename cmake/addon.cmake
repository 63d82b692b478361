# The Node-API module, build/<preset>/tarnwhisk.node.

file(GLOB_RECURSE addon_sources CONFIGURE_DEPENDS addon/*.cpp)

function(add_node_module target output_name)
  add_library(${target} MODULE ${ARGN} cmake/wrap_stderr.cpp)
  use_library(${target})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name} PREFIX "" SUFFIX .node DEFINE_SYMBOL "")
  target_compile_definitions(${target} PRIVATE NAPI_VERSION=9 NAPI_CPP_EXCEPTIONS
    # A worker that is terminated while it loads the module cannot take a JavaScript exception; drop it there.
    NODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS)
  target_include_directories(${target} SYSTEM PRIVATE node_modules/node-addon-api node_modules/node-api-headers/include)

  # Only the two entry points are exported, and the module is never unloaded: its threads may outlive an environment.
  target_link_options(${target} PRIVATE
    LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map
    LINKER:--exclude-libs,ALL LINKER:--wrap=stderr LINKER:-z,nodelete LINKER:-z,text)
  if(TARNWHISK_SANITIZERS)
    target_link_options(${target} PRIVATE -shared-libsan)
  endif()
endfunction()

add_node_module(addon tarnwhisk ${addon_sources})

# The same module with the probe functions that the API tests of the binding layer call, built on demand.
add_node_module(addon_probe tarnwhisk_probe ${addon_sources} tests/api/probe/probe.cpp)
set_target_properties(addon_probe PROPERTIES EXCLUDE_FROM_ALL ON)
