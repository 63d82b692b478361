// Debian's nghttp2, PNG and JPEG archives are not position-independent: they reach `stderr` by a relative address,
// which a shared object can only give for a symbol of its own. The linker's --wrap=stderr sends them to this copy.

#include <cstdio>

extern "C" {
extern std::FILE* __real_stderr;
std::FILE* __wrap_stderr = __real_stderr;
}
