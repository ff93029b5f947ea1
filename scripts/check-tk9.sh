#!/usr/bin/env bash
# Compiles the window's sources against the Tcl/Tk 9.0 headers, which Debian 12
# does not package: the -dev packages of the next Debian release are unpacked
# (not installed) into a scratch folder. A syntax check only; nothing is linked or run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=${TK9_SUITE:-trixie}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

curl -fsS "$mirror/dists/$suite/main/binary-amd64/Packages.xz" | xz -dc >"$work/Packages"
for package in tcl9.0-dev tk9.0-dev; do
    file=$(awk -v p="$package" '$1 == "Package:" { hit = ($2 == p) }
                               hit && $1 == "Filename:" { print $2; exit }' "$work/Packages")
    [ -n "$file" ] || { echo "check-tk9: $package not found in $suite" >&2; exit 1; }
    curl -fsS -o "$work/$package.deb" "$mirror/$file"
    dpkg-deb -x "$work/$package.deb" "$work/root"
done

include=$(dirname "$(find "$work/root/usr/include" -path '*tcl9*' -name tk.h -not -path '*private*' | head -n 1)")
flags=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$include" -Isrc
       $(pkg-config --cflags gmpxx icu-uc))
for source in src/gui_cal.cpp tests/gui_cal_test.cpp; do
    g++ "${flags[@]}" "$source"
    g++ "${flags[@]}" -DGUI_CAL_NO_MAIN "$source"
done
version=$(sed -n 's/^#[[:space:]]*define TK_PATCH_LEVEL[[:space:]]*"\(.*\)"/\1/p' "$include/tk.h")
echo "check-tk9: the window compiles against Tk $version"
