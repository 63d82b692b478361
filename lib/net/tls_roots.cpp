// The PEM bundle of public roots, built into the module.

#include <string_view>

namespace tarnwhisk::net {

namespace {

// NOLINTNEXTLINE(hicpp-no-assembler)
asm(".section .rodata\n"
    ".balign 16\n"
    ".hidden tarnwhisk_tls_roots_begin\n"
    "tarnwhisk_tls_roots_begin:\n"
    ".incbin \"" TARNWHISK_TLS_ROOTS
    "\"\n"
    ".hidden tarnwhisk_tls_roots_end\n"
    "tarnwhisk_tls_roots_end:\n"
    ".byte 0\n"
    ".previous\n");

}  // namespace

extern "C" const char tarnwhisk_tls_roots_begin[];
extern "C" const char tarnwhisk_tls_roots_end[];

std::string_view tls_roots_pem() {
  return {tarnwhisk_tls_roots_begin, static_cast<std::size_t>(tarnwhisk_tls_roots_end - tarnwhisk_tls_roots_begin)};
}

}  // namespace tarnwhisk::net
