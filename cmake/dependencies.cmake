# Third-party libraries. Node exports its own OpenSSL, zlib, nghttp2 and brotli, and a shared copy would silently bind
# to those, so everything it might also have is linked statically and hidden.

add_library(dependencies INTERFACE)

foreach(name ssl crypto nghttp2 yaml utf8proc freetype png16 jpeg brotlidec brotlicommon z)
  find_library(${name}_archive lib${name}.a REQUIRED)
  target_link_libraries(dependencies INTERFACE ${${name}_archive})
endforeach()
target_link_libraries(dependencies INTERFACE re2 cctz ${CMAKE_DL_LIBS})

find_path(freetype_headers ft2build.h PATH_SUFFIXES freetype2 REQUIRED)
target_include_directories(dependencies SYSTEM INTERFACE ${freetype_headers})
