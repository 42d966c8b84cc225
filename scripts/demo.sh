#!/usr/bin/env bash
# Builds the project (the module, icvconv and the glibc bridge: everything
# the README uses) and converts the bundled sample text to wchar_t-PCK:
# first the readable --explain view, then the binary stream and its size,
# then the same through the system's iconv and the bridge, and the way back.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
sample="$root/samples/sample.txt"

bash "$root/scripts/setup.sh"

if [[ ! -f "$build/build.ninja" ]]; then
  tests=ON
  [[ -f /usr/include/gtest/gtest.h ]] || tests=OFF  # the demo needs no tests
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DICV_BUILD_TESTS="$tests"
fi
cmake --build "$build" --target icvconv vok_module vok_pck_to_utf8_module \
  vok_utf32_to_euc_module vok_euc_to_utf8_module vok_gconv_bridge \
  vok_gconv_bridge_reverse vok_gconv_bridge_euc vok_gconv_bridge_euc_reverse

icvconv="$build/host/icvconv"
# The build tree is laid out as an installation: icvconv finds the build's
# modules without ICV_MODULE_PATH.
unset ICV_MODULE_PATH

echo
echo "== Conversions found"
"$icvconv" -l

echo
echo "== $sample (UTF-8)"
cat "$sample"

echo
echo "== icvconv -f UTF-8 -t wchar_t-PCK --explain"
"$icvconv" -f UTF-8 -t wchar_t-PCK --explain "$sample"

out="$build/sample.pckwchar"
echo
# //TRANSLIT: the sample has characters without a PCK code, which are
# otherwise an error, as in iconv(1).
echo "== icvconv -f UTF-8 -t wchar_t-PCK//TRANSLIT -v -o $out"
"$icvconv" -f UTF-8 -t wchar_t-PCK//TRANSLIT -v -o "$out" "$sample"
chars=$(($(iconv -f UTF-8 -t UTF-32LE "$sample" | wc -c) / 4))
bytes=$(wc -c < "$out")
echo "$chars characters in, $bytes bytes out ($((bytes / 4)) wide characters of 4 bytes)"
echo "first line as pckwchar values:"
head -c 96 "$out" | od -An -tx4 -w32

if cmp -s "$out" "$root/samples/sample.pckwchar"; then
  echo "output matches samples/sample.pckwchar"
else
  echo "output differs from samples/sample.pckwchar" >&2
  exit 1
fi

echo
# //TRANSLIT: the sample has characters without PCK code, which the bridge
# otherwise reports as errors, as glibc's own converters do.
echo "== GCONV_PATH=$build/gconv iconv -f UTF-8 -t WCHAR_T-PCK//TRANSLIT"
if GCONV_PATH="$build/gconv" iconv -f UTF-8 -t WCHAR_T-PCK//TRANSLIT "$sample" |
  cmp -s - "$root/samples/sample.pckwchar"; then
  echo "the system's iconv, through the bridge, gives the same bytes"
else
  echo "the system's iconv through the bridge gives different bytes" >&2
  exit 1
fi

echo
echo "== the way back: icvconv -f wchar_t-PCK -t UTF-8 $out"
"$icvconv" -f wchar_t-PCK -t UTF-8 "$out"
