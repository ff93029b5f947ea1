#!/usr/bin/env bash
# Checks the built package as a user's machine would meet it: apt installs it
# with its dependencies, the installed program opens its window, and a purge
# leaves none of its files behind. Changes the system; meant for a scratch
# machine or a fresh root, after scripts/package.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

deb=$(ls dist/calculator_*_"$(dpkg --print-architecture)".deb)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
fail() { echo "package-check: $*" >&2; exit 1; }

# The package first, so that apt alone has to bring what it needs.
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "./$deb"
files=$(dpkg-query -L calculator | while read -r path; do [ -f "$path" ] && echo "$path"; done)
echo "package-check: installed $(echo "$files" | wc -l) files:"
echo "$files" | sed 's/^/  /'
for module in calculator-accessibility-status.so calculator-accessibility.so; do
    echo "$files" | grep -q "/usr/lib/.*/calculator/$module\$" || fail "no $module for screen readers"
done
man -w calculator >/dev/null 2>&1 || [ -f /usr/share/man/man1/calculator.1.gz ] ||
    fail "no manual page"

# Then an X server of our own, to see the window open.
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends xvfb xauth x11-utils >/dev/null
source scripts/xvfb.sh
start_xvfb
/usr/bin/calculator &
calculator_pid=$!
end_on_exit "$calculator_pid"
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Calculator"' && break
    kill -0 "$calculator_pid" 2>/dev/null || fail "the installed calculator exited"
    sleep 0.1
done
xwininfo -root -tree | grep -q '"Calculator"' || fail "no window \"Calculator\" after 10 s"
echo "package-check: the installed calculator opened its window"
kill "$calculator_pid"
wait "$calculator_pid" 2>/dev/null || true

"${sudo_cmd[@]}" apt-get purge -y -q calculator
left=$(echo "$files" | while read -r path; do [ -e "$path" ] && echo "$path"; done || true)
[ -z "$left" ] || fail "files left after purge: $left"
if dpkg-query -W -f='${Status}' calculator 2>/dev/null | grep -qv 'not-installed'; then
    fail "dpkg still holds the package: $(dpkg-query -W -f='${Status}' calculator)"
fi
echo "package-check: purged; none of its files is left"
