#!/usr/bin/env bash
# Builds the Debian package (source and binary) into dist/ and checks it with
# lintian and appstreamcli. Installs its own build dependencies first.
#
#   scripts/package.sh            then: sudo apt install ./dist/calculator_*.deb
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

bash scripts/install-deps.sh package

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
work=$(mktemp -d "${TMPDIR:-/tmp}/calc-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package is built from the files git knows (committed or not), never from
# build trees or other leftovers in the checkout.
source_dir=$work/calculator-$version
mkdir "$source_dir"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$source_dir"

(cd "$source_dir" && dpkg-buildpackage -us -uc -j"$(nproc)")

mkdir -p dist
rm -f dist/calculator[_-]*
cp "$work"/calculator_"$version"* "$work"/calculator-dbgsym_"$version"* dist/
echo "package: built $(ls dist/calculator_"$version"_*.deb)"

lintian --fail-on error,warning --display-info dist/calculator_"$version"_*.changes
echo "package: lintian reports no error and no warning"

appstreamcli validate --no-net data/*.metainfo.xml
desktop-file-validate data/calculator.desktop
