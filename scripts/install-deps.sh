#!/usr/bin/env bash
# Installs the Debian packages this project needs, and only those that are missing.
# Safe to run any number of times; works on Debian 12 and Debian 13.
#
#   scripts/install-deps.sh run      build and start the calculator
#   scripts/install-deps.sh test     also build and run the tests (X server included)
#   scripts/install-deps.sh bench    build and run the benchmarks
#   scripts/install-deps.sh ci       also the fuzzer and the sanitizer build
#   scripts/install-deps.sh package  build the Debian package and check it
#   scripts/install-deps.sh orca     also Orca, for scripts/orca-check.sh
#
# Tcl/Tk comes in version 9.0 where apt offers it (Debian 13) and 8.6 otherwise;
# CALC_TK=8.6 or CALC_TK=9.0 in the environment forces one.
set -euo pipefail

group=${1:-test}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

lists_updated=0
update_lists() {
    if [ $lists_updated -eq 0 ]; then
        "${sudo_cmd[@]}" apt-get update -q >&2
        lists_updated=1
    fi
}

is_installed() {
    [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true) == "install ok installed" ]]
}

# True when apt can install the package. Empty package lists (a fresh machine)
# are fetched first; lists already there know every package of their release.
apt_offers() {
    if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
        update_lists
    fi
    local candidate
    candidate=$(apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ { print $2 }')
    [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

tk_version=${CALC_TK:-auto}
if [ "$tk_version" = auto ]; then
    if is_installed tk9.0-dev || apt_offers tk9.0-dev; then tk_version=9.0; else tk_version=8.6; fi
fi
case $tk_version in
    9.0) tk_pkgs=(tk9.0-dev tcl9.0-dev libtommath-dev) ;;  # tcl9.0.pc requires libtommath
    8.6) tk_pkgs=(tk8.6-dev tcl8.6-dev) ;;
    *) echo "install-deps: CALC_TK is '$tk_version'; it takes 9.0 or 8.6" >&2; exit 2 ;;
esac

run_pkgs=(
    build-essential cmake pkgconf        # compiler, make, CMake, pkg-config
    libgmp-dev libmpfr-dev libicu-dev    # exact integers, correct rounding, Unicode digits
    "${tk_pkgs[@]}"                      # Tcl and Tk headers and libraries
    libatk1.0-dev libatk-bridge2.0-dev   # what screen readers see: ATK and its AT-SPI bridge
    libdbus-1-dev                        # whether the desktop has a screen reader on
    gettext                              # xgettext, msgfmt: the catalogues of the translations
    fonts-liberation                     # Liberation Sans, fontconfig's stand-in for Arial
    fonts-dejavu-core                    # the desktop's usual sans-serif, Tk's default font
)
test_pkgs=(
    libgtest-dev
    xvfb xauth x11-utils xdotool tk      # a private X server, real key events, xwininfo, wish
    xclip                                # another X client on the CLIPBOARD
    x11-xserver-utils                    # xrdb: a desktop's Xft.dpi on a test X server
    x11-xkb-utils                        # setxkbmap: a German keyboard on a test X server
    strace                               # the programs the calculator starts, if any
    desktop-file-utils                   # desktop-file-validate
    appstream                            # appstreamcli validate
    dbus at-spi2-core                    # a session bus, the accessibility bus and registry
    gir1.2-atspi-2.0 python3-gi          # the screen reader's side of AT-SPI, from Python
    python3                              # the check of the layers the includes draw
    locales                              # localedef: a German locale for the paste tests
)
bench_pkgs=(
    libbenchmark-dev bc                  # Google Benchmark; bc -l as the peer to beat
    libxtst-dev libxdamage-dev           # key presses from outside a window, its redraws seen
    valgrind                             # instructions to the first map (callgrind)
    xvfb xauth                           # a private X server for the window benchmarks
    "tk$tk_version"                      # wish of the same Tk, for the bare keypad
)
ci_pkgs=(
    clang libclang-rt-dev                # libFuzzer, AddressSanitizer, UBSan
)
orca_pkgs=(
    orca                                 # the screen reader, run headless by orca-check.sh
    xvfb xauth xdotool dbus at-spi2-core # its X server, keys, session bus and registry
    openbox                              # a window manager that focuses a new window
    libao-common python3                 # speech to a null sink; the transcript
)
package_pkgs=(
    debhelper dpkg-dev fakeroot          # dpkg-buildpackage with dh
    libtommath-dev                       # named by the Tcl 9.0 build dependency, on any release
    lintian appstream desktop-file-utils
)

case $group in
    run) wanted=("${run_pkgs[@]}") ;;
    test) wanted=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
    bench) wanted=("${run_pkgs[@]}" "${bench_pkgs[@]}") ;;
    ci) wanted=("${run_pkgs[@]}" "${test_pkgs[@]}" "${ci_pkgs[@]}") ;;
    package) wanted=("${run_pkgs[@]}" "${package_pkgs[@]}") ;;
    orca) wanted=("${run_pkgs[@]}" "${orca_pkgs[@]}") ;;
    *) echo "usage: $0 [run|test|bench|ci|package|orca]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
    is_installed "$pkg" || missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
update_lists
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
