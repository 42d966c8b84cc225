#!/usr/bin/env bash
# Installs the project as a user would and uses only what was installed:
# from a copy of the sources without git metadata (as a source tarball
# unpacks; its format check must run there too), configure with one prefix, install into another, move the build tree
# away, then run the installed icvconv, the installed glibc bridge through
# GCONV_PATH, and two programs built against the installed library (through
# pkg-config and through find_package). No installed file may name the
# build tree or the configure-time prefix, and no binary may have an empty
# run path entry. The system registration with glibc is installed into a
# DESTDIR only, and removed again by the uninstall target; nothing outside
# this stage's temporary folder is written.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build="$work/build" configured="$work/configured-prefix" prefix="$work/prefix"
sample="$root/samples/sample.txt" expected="$root/samples/sample.pckwchar"
unset ICV_MODULE_PATH GCONV_PATH

fail() { echo "install stage: $*" >&2; exit 1; }
step() { echo "-- $*"; }

# Built from a copy of the sources without git metadata, as from a source
# tarball.
step "source copy without git metadata"
src="$work/src"
mkdir "$src"
tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$src" -xf -
bash "$src/scripts/check_format.sh"

step "configure with prefix $configured, build"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DICV_WERROR=ON -DICV_BUILD_TESTS=OFF -DICV_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX="$configured" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

step "system registration with glibc, into a DESTDIR only"
dest="$work/dest"
cmake -S "$src" -B "$build" -DICV_GCONV_SYSTEM=ON >/dev/null
gconvd=$(sed -n 's/^ICV_GCONV_SYSTEM_DIR:PATH=//p' "$build/CMakeCache.txt")
DESTDIR="$dest" cmake --install "$build" --prefix /opt/vok >/dev/null
dropin="$dest$gconvd/vok_iconv.conf"
[ -f "$dropin" ] || fail "no drop-in $dropin"
grep -q "^module.*WCHAR_T-PCK//.*/opt/vok/lib/vok_iconv/gconv/WCHAR_T-PCK" \
  "$dropin" || fail "drop-in does not name the installed bridge: $(cat "$dropin")"
# glibc reads <dir>/gconv-modules.d/*.conf of each GCONV_PATH folder: the
# drop-in, pointed into the DESTDIR, must make the encoding known.
mkdir -p "$work/sysgconv/gconv-modules.d"
: >"$work/sysgconv/gconv-modules"
sed "s|/opt/vok/|$dest/opt/vok/|" "$dropin" \
  >"$work/sysgconv/gconv-modules.d/vok_iconv.conf"
GCONV_PATH="$work/sysgconv" iconv -f UTF-8 -t WCHAR_T-PCK//TRANSLIT "$sample" |
  cmp - "$expected" || fail "the drop-in does not register WCHAR_T-PCK"
DESTDIR="$dest" cmake --build "$build" --target uninstall >/dev/null
left=$(find "$dest" -type f | head -5)
[ -z "$left" ] || fail "uninstall left files: $left"

# glibc splits the drop-in's lines at white space and has no quoting: a
# prefix with a space is refused, at install and at configure time.
step "system registration refuses a prefix with white space"
# CMake wraps its messages: line breaks and indents read as one space.
if out=$(DESTDIR="$dest" cmake --install "$build" --prefix "/opt/vo k" 2>&1 |
  tr -s ' \n' ' '; exit "${PIPESTATUS[0]}"); then
  fail "install with prefix '/opt/vo k' and the drop-in succeeded"
fi
[[ $out == *'"/opt/vo k/lib/vok_iconv/gconv" contains white space'* ]] ||
  fail "install with a space in the prefix: $out"
[ ! -e "$dropin" ] || fail "a drop-in was written for '/opt/vo k': $(cat "$dropin")"
rm -rf "$dest"
if out=$(cmake -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX="/usr/lo cal" 2>&1 |
  tr -s ' \n' ' '; exit "${PIPESTATUS[0]}"); then
  fail "configure with prefix '/usr/lo cal' and the drop-in succeeded"
fi
[[ $out == *'"/usr/lo cal/lib/vok_iconv/gconv" contains white space'* ]] ||
  fail "configure with a space in the prefix: $out"
cmake -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX="$configured" \
  -DICV_GCONV_SYSTEM=OFF >/dev/null

step "--prefix at install time and at configure time: the same layout"
DESTDIR="$work/at-install" cmake --install "$build" --prefix /usr >/dev/null
cmake -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
DESTDIR="$work/at-configure" cmake --install "$build" >/dev/null
diff <(cd "$work/at-install" && find . | sort) \
  <(cd "$work/at-configure" && find . | sort) ||
  fail "--prefix /usr at install time and at configure time install differently"
[ -e "$work/at-install/usr/lib/vok_iconv/gconv/gconv-modules" ] &&
  [ -e "$work/at-install/usr/lib/libicvhost.so.1" ] ||
  fail "the libraries and the bridge are not in one library folder"
rm -rf "$work/at-install" "$work/at-configure"
cmake -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX="$configured" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

step "install into $prefix; the installed copy never searches the build tree"
cmake --install "$build" --prefix "$prefix" >/dev/null
# With the build tree still in place: the installed icvconv lists only
# installed modules, and without them finds none, and says where it looked.
"$prefix/bin/icvconv" -l -v | grep -F "$build" &&
  fail "the installed icvconv lists modules of the build tree"
mv "$prefix/lib/vok_iconv/modules" "$work/modules-aside"
if none=$("$prefix/bin/icvconv" -l 2>&1); then
  fail "the installed icvconv found modules without its own: $none"
fi
[[ $none == *"no conversion modules found in $prefix/lib/vok_iconv/modules (no such folder)"*ICV_MODULE_PATH* ]] ||
  fail "the message does not say where it looked: $none"
unknown=$(echo A | "$prefix/bin/icvconv" -f UTF-8 -t wchar_t-PCK 2>&1) &&
  fail "converted without modules"
[[ $unknown == *"$prefix/lib/vok_iconv/modules (no such folder)"*ICV_MODULE_PATH* ]] ||
  fail "an unknown conversion does not say where it looked: $unknown"
mv "$work/modules-aside" "$prefix/lib/vok_iconv/modules"
mv "$build" "$work/moved-build"
[ ! -e "$configured" ] || fail "something was installed into the configure-time prefix"
for f in bin/icvconv lib/libicvhost.so.1 lib/vok_iconv/modules/UTF-32_TO_wchar_t-PCK.so \
  lib/vok_iconv/modules/wchar_t-PCK_TO_UTF-8.so \
  lib/vok_iconv/modules/UTF-32_TO_wchar_t-eucJP.so \
  lib/vok_iconv/modules/wchar_t-eucJP_TO_UTF-8.so \
  lib/vok_iconv/modules/wchar_t-PCK_TO_UTF-32.so \
  lib/vok_iconv/modules/wchar_t-eucJP_TO_UTF-32.so \
  lib/vok_iconv/gconv/WCHAR_T-PCK.so lib/vok_iconv/gconv/WCHAR_T-PCK-UTF8.so \
  lib/vok_iconv/gconv/WCHAR_T-EUCJP.so lib/vok_iconv/gconv/WCHAR_T-EUCJP-UTF8.so \
  lib/vok_iconv/gconv/PCK-WCHAR_T.so lib/vok_iconv/gconv/WCHAR_T-PCK-PCK.so \
  lib/vok_iconv/gconv/EUCJP-LOCALE-WCHAR_T.so \
  lib/vok_iconv/gconv/WCHAR_T-EUCJP-EUCJP-LOCALE.so \
  lib/vok_iconv/gconv/gconv-modules \
  lib/pkgconfig/icvhost.pc lib/cmake/icvhost/icvhostConfig.cmake \
  include/icvhost.h include/vok_iconv.h share/man/man1/icvconv.1; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
if grep -rlF -e "$build" -e "$configured" "$prefix"; then
  fail "installed files above name the build tree or the configure-time prefix"
fi
bash scripts/check_runpath.sh "$prefix" "$work/moved-build"

step "installed icvconv"
list=$("$prefix/bin/icvconv" -l) || fail "icvconv -l failed"
for conv in "UTF-32 -> wchar_t-PCK" "wchar_t-PCK -> UTF-8" \
  "UTF-32 -> wchar_t-eucJP" "wchar_t-eucJP -> UTF-8" \
  "wchar_t-PCK -> UTF-32LE" "wchar_t-eucJP -> UTF-32LE"; do
  [[ $list == *"$conv"* ]] || fail "icvconv -l lacks $conv: $list"
done
"$prefix/bin/icvconv" -f UTF-8 -t wchar_t-PCK//TRANSLIT "$sample" 2>/dev/null |
  cmp - "$expected" || fail "installed icvconv converts differently"
bash "$src/doc/run_examples.sh" "$src" "$work/moved-build" "$prefix/bin" ||
  fail "the man page's examples fail with the installed icvconv"
"$prefix/bin/icvconv" -f wchar_t-PCK -t UTF-8 "$expected" |
  cmp - "$root/samples/sample.roundtrip.txt" ||
  fail "installed icvconv: the way back differs"
"$prefix/bin/icvconv" -f wchar_t-PCK -t UTF-32LE "$expected" |
  cmp - <(iconv -f UTF-8 -t UTF-32LE "$root/samples/sample.roundtrip.txt") ||
  fail "installed icvconv: the way back to UTF-32LE differs"

step "installed glibc bridge through GCONV_PATH"
GCONV_PATH="$prefix/lib/vok_iconv/gconv" iconv -f UTF-8 -t WCHAR_T-PCK//TRANSLIT "$sample" |
  cmp - "$expected" || fail "installed bridge converts differently"
euc=$(printf 'A\0\0\0\x22\x12\0\x30' |
  GCONV_PATH="$prefix/lib/vok_iconv/gconv" iconv -f WCHAR_T-EUCJP -t UTF-8 | od -An -tx1)
[ "$euc" = " 41 e3 81 82" ] || fail "installed EUC bridge: $euc"
# The sample's lines before its astral characters, which have no EUC code.
back=$(head -n 9 "$sample" |
  GCONV_PATH="$prefix/lib/vok_iconv/gconv" iconv -f UTF-8 -t WCHAR_T-EUCJP |
  GCONV_PATH="$prefix/lib/vok_iconv/gconv" iconv -f WCHAR_T-EUCJP -t UTF-8) ||
  fail "installed EUC bridge, both ways"
# U+FFE4 shares its code with U+00A6, which is what comes back.
[ "$back" = "$(head -n 9 "$sample" | sed 's/\xef\xbf\xa4/\xc2\xa6/')" ] ||
  fail "installed EUC bridge: the round trip differs"

# The whole installed tree moved once more: everything still works.
mv "$prefix" "$work/relocated"
prefix="$work/relocated"
want="00000041 00000260 0000003F irreversible 1"

step "a C program built with pkg-config --cflags --libs icvhost"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir icvhost)
[ "$(cd "$libdir" && pwd -P)" = "$(cd "$prefix/lib" && pwd -P)" ] ||
  fail "pkg-config libdir $libdir is not in the moved tree"
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$work/consumer-pc" scripts/test.d/install/consumer.c \
  $(pkg-config --cflags --libs icvhost) -Wl,-rpath,"$libdir"
got=$("$work/consumer-pc") || fail "pkg-config consumer failed"
[ "$got" = "$want" ] || fail "pkg-config consumer: $got"

step "a C program built with find_package(icvhost)"
cmake -S scripts/test.d/install -B "$work/consumer-cmake" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/consumer-cmake" >/dev/null
got=$("$work/consumer-cmake/consumer") || fail "find_package consumer failed"
[ "$got" = "$want" ] || fail "find_package consumer: $got"
"$prefix/bin/icvconv" -l >/dev/null || fail "icvconv -l after the move"

echo "install stage: every check passed"
