# Sourced by the scripts that need a private X server.
#
# start_xvfb [Xvfb options]: starts Xvfb on a free display (the server picks one and
#   reports it through -displayfd once it accepts clients), exports DISPLAY and sets
#   XVFB_PID; options such as "-dpi 192" go to the server.
# end_on_exit PID...: processes to end when the sourcing script exits; Xvfb is one.
# remove_on_exit PATH...: files and directories to remove then.
_exit_pids=()
_exit_paths=()
_clean_up_on_exit() {
    local pid
    for pid in "${_exit_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "${_exit_paths[@]}"
}
end_on_exit() { _exit_pids+=("$@"); }
remove_on_exit() { _exit_paths+=("$@"); }
trap _clean_up_on_exit EXIT

start_xvfb() {
    local report
    report=$(mktemp)
    remove_on_exit "$report"
    # -noreset: a server that resets as its last client leaves refuses the next one for a moment,
    # and one test starts its program right after another test ended.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset "$@" 3>"$report" >/dev/null 2>&1 &
    XVFB_PID=$!
    end_on_exit "$XVFB_PID"
    for _ in $(seq 400); do
        [ -s "$report" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$report" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    DISPLAY=":$(cat "$report")"
    export DISPLAY
}
