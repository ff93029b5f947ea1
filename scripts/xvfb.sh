# Sourced by the scripts that need a private X server.
#
# start_xvfb: starts Xvfb on a free display (the server picks one and reports it
# through -displayfd once it accepts clients), exports DISPLAY and sets XVFB_PID.
# The caller stops the server: kill "$XVFB_PID".
start_xvfb() {
    local report
    report=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$report" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 400); do
        [ -s "$report" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$report" ]; then
        rm -f "$report"
        echo "Xvfb did not start" >&2
        return 1
    fi
    DISPLAY=":$(cat "$report")"
    export DISPLAY
    rm -f "$report"
}
