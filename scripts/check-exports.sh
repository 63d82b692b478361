#!/usr/bin/env bash
# Fails when the add-on leaves a symbol of a library that Node also carries to be bound at load time: it would bind
# to Node's copy. Those libraries are linked in whole and hidden.
set -euo pipefail
cd "$(dirname "$0")/.."
addon=build/${1:-release}/tarnwhisk.node
leaks=$(nm -D -u "$addon" | grep -E ' (SSL_|TLS_|OPENSSL_|CRYPTO_|EVP_|BIO_|X509|nghttp2_|yaml_|utf8proc_|FT_|png_|jpeg_|Brotli|inflate|deflate|crc32|adler32|zlib|gz)' || true)
if [[ -n $leaks ]]; then
  echo "$addon binds these at load time:" >&2
  echo "$leaks" >&2
  exit 1
fi
exported=$(nm -D --defined-only "$addon" | awk '{ print $3 }' | grep -v -x -E 'napi_register_module_v1|node_api_module_get_api_version_v1' || true)
if [[ -n $exported ]]; then
  echo "$addon exports more than its two entry points:" >&2
  echo "$exported" >&2
  exit 1
fi
