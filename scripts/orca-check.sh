#!/usr/bin/env bash
# A check with the real screen reader, as a user meets it: Orca and the calculator on a private
# X server with a window manager that gives a new window the keyboard (openbox), a private
# session bus and a home of their own. The calculator is used from the keyboard alone, step by
# step, and the script prints what Orca said in each step, then checks the points a blind user
# depends on. Both start orders are run: Orca first and the calculator second (the usual day),
# then the calculator first and Orca second.
#
#   scripts/orca-check.sh [CALCULATOR]        (default: build/calculator)
#
# Environment: ORCA_CHECK_ORDER=orca-first|calculator-first|both (default both);
# ORCA_CHECK_LOG=DIR keeps each run's Orca debug log, marks and transcript there.
#
# Needs Orca and openbox (scripts/install-deps.sh orca). Nothing is spoken aloud: speech goes
# to a null audio sink and the log is read. Other Orcas of the same user on the machine are
# left alone: Orca's look for a running screen reader is kept to its own session, and it is
# never started with --replace, which would end them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
calculator=$(realpath "${1:-$root/build/calculator}")
for tool in orca openbox xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || {
        echo "orca-check: $tool is missing (scripts/install-deps.sh orca)" >&2
        exit 2
    }
done
case ${ORCA_CHECK_ORDER:-both} in
    both) orders=(orca-first calculator-first) ;;
    orca-first | calculator-first) orders=("$ORCA_CHECK_ORDER") ;;
    *) echo "orca-check: ORCA_CHECK_ORDER is orca-first, calculator-first or both" >&2; exit 2 ;;
esac

source "$root/scripts/xvfb.sh"
scratch=$(mktemp -d)
remove_on_exit "$scratch"

# Orca's home: a line-buffered debug log, speech to a null sink, its own session only.
prepare_home() { # directory
    local home=$1
    mkdir -p "$home/config/speech-dispatcher" "$home/data/orca" "$home/bin" "$home/state"
    mkdir -m 700 "$home/runtime"
    {
        cat /etc/speech-dispatcher/speechd.conf 2>/dev/null || true
        # Where no sound device answers, speech-dispatcher's own audio output can block Orca
        # after its first utterance.
        echo 'AudioOutputMethod "libao"'
    } >"$home/config/speech-dispatcher/speechd.conf"
    echo "default_driver=null" >"$home/.libao"
    # --debug-file writes in 8 KB blocks and never flushes; Orca loads this file before it
    # says anything.
    cat >"$home/data/orca/orca-customizations.py" <<'PY'
from orca import debug
if debug.debugFile is not None:
    debug.debugFile.reconfigure(line_buffering=True)
PY
    # Orca refuses to start while any orca of the user runs anywhere on the machine.
    printf '#!/bin/sh\nexec /usr/bin/pgrep -s 0 "$@"\n' >"$home/bin/pgrep"
    chmod 755 "$home/bin/pgrep"
}

# One run on its own X server and session bus; writes marks.txt and orca.log in its directory.
run_session() { # order directory
    local order=$1 dir=$2
    (
        start_xvfb
        export HOME=$dir XDG_RUNTIME_DIR=$dir/runtime XDG_CONFIG_HOME=$dir/config
        export XDG_STATE_HOME=$dir/state XDG_DATA_HOME=$dir/data GSETTINGS_BACKEND=memory
        unset NO_AT_BRIDGE
        dbus-run-session -- bash "$root/scripts/orca-check-session.sh" "$order" "$dir" \
            "$calculator" || true
    )
}

failed=0
for order in "${orders[@]}"; do
    dir=$scratch/$order
    mkdir -p "$dir"
    prepare_home "$dir"
    run_session "$order" "$dir"
    python3 "$root/scripts/orca-transcript.py" "$dir" "$order" >"$dir/transcript.txt" ||
        failed=1
    cat "$dir/transcript.txt"
    if [ -n "${ORCA_CHECK_LOG:-}" ]; then
        mkdir -p "$ORCA_CHECK_LOG/$order"
        cp "$dir"/{orca.log,orca.out,marks.txt,transcript.txt,calculator.err} \
            "$ORCA_CHECK_LOG/$order/" 2>/dev/null || true
    fi
    grep -q '^FAIL' "$dir/transcript.txt" && failed=1
done
exit $failed
