#!/usr/bin/env bash
# Builds the Debian packages, checks them with lintian, installs them on
# this machine as a user would (dpkg -i) and uses only what was installed,
# with no variable set: the system iconv both ways (Unicode and the wide
# forms, the locales' bytes and the wide forms), git with
# working-tree-encoding, xmllint --encode, icvconv, a program built with
# pkg-config and the Python codec. Then removes and purges them and checks
# that the system iconv no longer knows the names, that no file of the
# packages is left and that glibc's gconv cache is the one it was before.
# Packages left installed by an earlier run that stopped are purged first,
# and the trap purges them whatever fails in between, so the machine is
# left as it was found. Needs root (CI runs as root).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
work=$(mktemp -d)
packages=(python3-vok-iconv vok-iconv-tools vok-iconv-gconv libicvhost-dev libicvhost1)
gconv=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/gconv
sample="$root/samples/sample.txt" expected="$root/samples/sample.pckwchar"
roundtrip="$root/samples/sample.roundtrip.txt"

fail() { echo "debian stage: $*" >&2; exit 1; }
step() { echo "-- $*"; }

# Every package of ours that dpkg knows in any state, purged.
purge_packages() {
  local present=() p
  for p in "${packages[@]}"; do
    if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then
      present+=("$p")
    fi
  done
  if ((${#present[@]})); then
    dpkg --purge "${present[@]}" >/dev/null
  fi
}
cleanup() {
  local rc=$?
  purge_packages || rc=1
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] || fail "needs root: it installs packages"
purge_packages
# Clients run with the environment a user has: none of the variables that
# point a program at a build tree.
unset GCONV_PATH ICV_MODULE_PATH VOK_ICVHOST_LIBRARY LD_LIBRARY_PATH LD_PRELOAD PYTHONPATH
cache_before=$(md5sum <"$gconv/gconv-modules.cache")
# Whether the system iconv lists one of the names (its list read whole:
# grep -q would end the pipe early).
knows_names() { iconv -l | grep -iE 'WCHAR.T-(PCK|EUCJP)|(^|[ ,])PCK//|EUCJP-LOCALE' >/dev/null; }
if knows_names; then fail "the system iconv knows the names before the install"; fi

step "build the packages from a copy of the sources"
src="$work/src"
mkdir "$src"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . |
  tar -C "$src" -xf -
(cd "$src" && DEB_BUILD_OPTIONS="parallel=6" dpkg-buildpackage -us -uc -b) \
  >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "dpkg-buildpackage failed"; }
debs=()
for p in "${packages[@]}"; do
  deb=$(ls "$work/${p}_"*.deb) || fail "no package $p"
  debs+=("$deb")
done

step "lintian"
lintian --fail-on error "$work"/*.changes || fail "lintian reports errors"

step "dpkg -i"
# The files each package ships, for the check after the purge.
for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done |
  awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$work/files"
dpkg -i "${debs[@]}" >/dev/null

step "system iconv, both ways"
iconv -f UTF-8 -t WCHAR_T-PCK//TRANSLIT "$sample" | cmp - "$expected" ||
  fail "iconv -t WCHAR_T-PCK differs"
iconv -f WCHAR_T-PCK -t UTF-8 "$expected" | cmp - "$roundtrip" ||
  fail "iconv -f WCHAR_T-PCK differs"
euc=$(printf 'A\xe3\x81\x82' | iconv -f UTF-8 -t WCHAR-T-EUCJP | od -An -tx1)
[ "$euc" = " 41 00 00 00 22 12 00 30" ] || fail "iconv -t WCHAR-T-EUCJP: $euc"
[ "$(printf 'A\0\0\0\x22\x12\0\x30' | iconv -f WCHAR_T-EUCJP -t UTF-8)" = "Aあ" ] ||
  fail "iconv -f WCHAR_T-EUCJP"

step "system iconv, the locales' bytes and their wide forms, both ways"
# With the alias code 0xED40 and 0x8540, which has no Unicode character
# (the route through Unicode loses both), and an EUC-JP code set 3
# character; each comes back byte for byte.
while read -r bytes wide input units; do
  printf "$input" >"$work/bytes.in"
  got=$(iconv -f "$bytes" -t "$wide" "$work/bytes.in" | od -An -tx4 | tr -s ' \n' ' ')
  [ "$got" = " $units " ] || fail "iconv -f $bytes -t $wide: '$got'"
  iconv -f "$bytes" -t "$wide" "$work/bytes.in" | iconv -f "$wide" -t "$bytes" |
    cmp - "$work/bytes.in" || fail "iconv -f $wide -t $bytes does not give the bytes back"
done <<'CASES'
PCK WCHAR_T-PCK A\x82\xa0\xed\x40\x85\x40 00000041 00000260 00002cbd 00000500
EUCJP-LOCALE WCHAR_T-EUCJP A\xa4\xa2\x8f\xb0\xa1 00000041 30001222 20001821
CASES
iconv -f UTF-8 -t WCHAR_T-PCK "$roundtrip" | iconv -f WCHAR_T-PCK -t PCK >"$work/sample.pck" ||
  fail "iconv -f WCHAR_T-PCK -t PCK of the sample"

step "git with working-tree-encoding=WCHAR_T-PCK"
repo="$work/repo"
git init -q "$repo"
(
  cd "$repo"
  git config user.email ci@localhost
  git config user.name ci
  echo '*.txt working-tree-encoding=WCHAR_T-PCK' >.gitattributes
  cp "$expected" text.txt
  git add .gitattributes text.txt 2>"$work/git.err"
  [ ! -s "$work/git.err" ] || fail "git add: $(cat "$work/git.err")"
  git show :text.txt | cmp - "$roundtrip" || fail "git stores other than the UTF-8 text"
  git commit -qm sample
  rm text.txt
  git checkout -- text.txt 2>"$work/git.err"
  [ ! -s "$work/git.err" ] || fail "git checkout: $(cat "$work/git.err")"
  cmp text.txt "$expected" || fail "git checkout does not write WCHAR_T-PCK"
  printf 'added line\n' | iconv -f UTF-8 -t WCHAR_T-PCK >>text.txt
  git diff text.txt | grep -qx '+added line' || fail "git diff: $(git diff text.txt)"
)

step "xmllint --encode WCHAR_T-PCK"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<a>A\xe3\x81\x82\xe2\x91\xa0</a>\n' >"$work/doc.xml"
xmllint --encode WCHAR_T-PCK "$work/doc.xml" >"$work/doc.pck"
[ "$(iconv -f WCHAR_T-PCK -t UTF-8 "$work/doc.pck")" = \
  "$(sed 's/encoding="UTF-8"/encoding="WCHAR_T-PCK"/' "$work/doc.xml")" ] ||
  fail "xmllint --encode WCHAR_T-PCK differs"

step "icvconv and a program built with pkg-config"
icvconv -f UTF-8 -t wchar_t-PCK//TRANSLIT "$sample" | cmp - "$expected" || fail "icvconv differs"
icvconv -f wchar_t-PCK -t UTF-32LE "$expected" |
  cmp - <(iconv -f UTF-8 -t UTF-32LE "$roundtrip") ||
  fail "icvconv -t UTF-32LE differs (the packaged module to UTF-32)"
man -w icvconv >/dev/null || fail "no man page icvconv(1)"
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$work/consumer" scripts/test.d/install/consumer.c \
  $(pkg-config --cflags --libs icvhost)
[ "$("$work/consumer")" = "00000041 00000260 0000003F irreversible 1" ] ||
  fail "pkg-config consumer: $("$work/consumer")"

step "Python codec"
(cd "$work" && /usr/bin/python3 -I - "$sample" "$expected" "$roundtrip" "$work/sample.pck") <<'PY' || fail "Python codec"
import codecs, sys, vok_iconv
sample, expected, roundtrip, pck = (open(p, "rb").read() for p in sys.argv[1:])
assert sample.decode("utf-8").encode("wchar_t-pck", "replace") == expected
assert expected.decode("WCHAR_T-PCK") == roundtrip.decode("utf-8")
with open(sys.argv[2], encoding="wchar_t-pck", newline="") as f:
    assert f.read() == roundtrip.decode("utf-8")
pieces = [expected[i:i + 3] for i in range(0, len(expected), 3)]
assert "".join(codecs.iterdecode(pieces, "wchar_t-eucjp", "replace")) != ""
# The PCK bytes the system iconv wrote for the text, both ways, in pieces
# cut inside the two-byte codes too.
text = roundtrip.decode("utf-8")
assert text.encode("pck") == pck
assert "".join(codecs.iterdecode([pck[i:i + 3] for i in range(0, len(pck), 3)],
                                 "PCK")) == text
with open(sys.argv[4], encoding="pck", newline="") as f:
    assert f.read() == text
assert b"\x85\x40".decode("pck", "backslashreplace") == "\\x85\\x40"
assert "A\u3042".encode("eucjp-locale") == b"A\xa4\xa2"
PY

step "dpkg -r, then purge"
dpkg -r "${packages[@]}" >/dev/null
if knows_names; then fail "the system iconv still lists the names after dpkg -r"; fi
if printf 'A' | iconv -f UTF-8 -t WCHAR_T-PCK >/dev/null 2>&1; then
  fail "the system iconv still converts to WCHAR_T-PCK after dpkg -r"
fi
if printf 'A' | iconv -f PCK -t WCHAR_T-PCK >/dev/null 2>&1; then
  fail "the system iconv still converts PCK to WCHAR_T-PCK after dpkg -r"
fi
purge_packages
left=$(while read -r f; do if [ -e "$f" ] || [ -L "$f" ]; then echo "$f"; fi; done <"$work/files")
[ -z "$left" ] || fail "files left after the purge: $left"
for d in /usr/lib/*/vok_iconv /usr/lib/python3/dist-packages/vok_iconv /usr/include/vok_iconv.h; do
  [ ! -e "$d" ] || fail "left after the purge: $d"
done
[ "$(md5sum <"$gconv/gconv-modules.cache")" = "$cache_before" ] ||
  fail "glibc's gconv cache differs from the one before the install"

echo "debian stage: every check passed"
