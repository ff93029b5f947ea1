#!/usr/bin/env bash
# Prints the start-up time of the calculator window (from exec to the first map of its
# top-level window, median of the runs) and its resident memory (VmRSS, and the anonymous
# part of it, at that map and one second after the start), beside a bare Tk keypad of 20
# buttons run by wish of the same Tk version as the floor. On a private Xvfb. Then the
# instructions each executes to its first map (callgrind, one run each), which do not
# depend on what else the machine is doing.
#
#   scripts/startup-time.sh [CALCULATOR[:WISH]...]     (default: build/calculator)
#
# Several calculators, e.g. one built on Tk 9.0 and one on Tk 8.6, are measured in the same
# run, their runs interleaved with their floors', so that all are compared under the same
# conditions. A calculator's wish is the one of the Tk it is linked with unless given after
# a colon.
#
# Each is started as users start it: as a normal user, whose compiled Compose table Xlib
# may keep in a cache (the calculator's in ~/.cache/calculator), at a first start with that
# cache empty and at a later one; and, when the script runs as root, as root too, for whom
# Xlib keeps none. The normal user is the one running the script; for root it is
# calc-bench, made for the run (no home, no login) and removed after it. Either way the
# user's home is a scratch directory: the user's own caches stay untouched.
#
# Environment: CALC_STARTUP_RUNS=N (default 9); CALC_STARTUP_CPU=N pins the X server and
# the programs to one processor (default: not pinned, as a desktop runs them);
# CALC_STARTUP_INSTRUCTIONS=0 leaves out the instruction counts (callgrind takes about ten
# seconds a start); CALC_BENCH_BUILD=DIR where the measuring tool is built (default
# build-bench).
set -euo pipefail

source "$(dirname "$0")/bench-build.sh"
pin_to_cpu _CALC_STARTUP_PINNED "${CALC_STARTUP_CPU:-}" "$@"

runs=${CALC_STARTUP_RUNS:-9}

build_bench_tool startup_time
start_bench_display
chmod 755 "$work"

# The normal user and how a command runs as that user: a home of its own in the scratch
# directory, no XDG_CACHE_HOME or XCOMPOSECACHE of the caller's.
user_home=$work/home
mkdir "$user_home"
as_user=(env -u XDG_CACHE_HOME -u XCOMPOSECACHE "HOME=$user_home")
if [ "$(id -u)" -eq 0 ]; then
    bench_user=calc-bench
    if ! id "$bench_user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$bench_user"
        trap 'userdel calc-bench 2>/dev/null || true; _clean_up_on_exit' EXIT
    fi
    chown "$bench_user:" "$user_home"
    as_user=(setpriv --reuid="$bench_user" --regid="$bench_user" --clear-groups "${as_user[@]}")
fi

# A path the normal user can reach: the path itself, or a copy in the scratch directory where
# it is under a home only its owner may enter. The copy is run as root too, so that both run
# the same file.
reachable() { # path
    if "${as_user[@]}" test -r "$1"; then
        echo "$1"
        return
    fi
    mkdir -p "$work/copies"
    local copy
    copy=$(mktemp -p "$work/copies" "XXXX-$(basename "$1")")
    cp "$1" "$copy"
    chmod a+rx "$copy"
    echo "$copy"
}
tool=$(reachable "$tool")
bare_keypad=$(reachable "$root/bench/bare_keypad.tcl")

# Each row of the table: a name, how it runs (as root, as the user, the user with an empty
# cache) and the command.
names=()
modes=()
commands=()
legend=()
add_row() { names+=("$1"); modes+=("$2"); commands+=("$3"); }
for argument in "${@:-$root/build/calculator}"; do
    calculator=$(realpath "${argument%%:*}")
    wish=${argument#*:}
    [ "$wish" != "$argument" ] || wish=$(wish_for "$calculator")
    version=$("$wish" <<<'puts [package provide Tk]; exit')
    number=
    [ $# -le 1 ] || number=" $((${#legend[@]} + 1))"
    legend+=("  calculator$number: $calculator")
    calculator=$(reachable "$calculator")
    bare="$wish $bare_keypad"
    if [ "$(id -u)" -eq 0 ]; then
        add_row "calculator$number, Tk $version, root" root "$calculator"
        add_row "bare keypad, Tk $version, root" root "$bare"
    fi
    add_row "calculator$number, Tk $version, user, 1st" first "$calculator"
    add_row "calculator$number, Tk $version, user" user "$calculator"
    add_row "bare keypad, Tk $version, user" user "$bare"
done

# Runs a row's command through the tool with the tool's options; the command's output on
# standard output.
run_row() { # row tool-options...
    local i=$1
    shift
    if [ "${modes[i]}" = first ]; then
        rm -rf "$user_home/.cache"
    fi
    if [ "${modes[i]}" = root ]; then
        # shellcheck disable=SC2086 # the command is split into its words on purpose
        "$tool" "$@" -- ${commands[i]}
    else
        # shellcheck disable=SC2086
        "${as_user[@]}" "$tool" "$@" -- ${commands[i]}
    fi
}

for run in $(seq "$runs"); do
    for i in "${!commands[@]}"; do
        run_row "$i" --runs 1 >>"$work/$i.tsv"
    done
done

# Instructions to the first map: the tool ends the program at once when it maps, and
# callgrind writes its count as the program ends.
if [ "${CALC_STARTUP_INSTRUCTIONS:-1}" != 0 ]; then
    "$root/scripts/install-deps.sh" bench >/dev/null
    mkdir -m 777 "$work/profiles"
    for i in "${!commands[@]}"; do
        profile=$work/profiles/$i
        # shellcheck disable=SC2206 # the command is split into its words on purpose
        words=(${commands[i]})
        commands[i]="valgrind -q --tool=callgrind --callgrind-out-file=$profile ${words[*]}"
        run_row "$i" --runs 1 --after 0 >/dev/null
        sed -n 's/^summary: *//p; s/^totals: *//p' "$profile" | head -n 1 >"$work/$i.instructions"
    done
fi

median() { # column file
    cut -f "$1" "$2" | LC_ALL=C sort -n | LC_ALL=C awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
mb() { LC_ALL=C awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
instructions() { # row: millions of instructions to the first map, or "-"
    if [ -s "$work/$1.instructions" ]; then
        LC_ALL=C awk -v n="$(cat "$work/$1.instructions")" 'BEGIN { printf "%.1f", n / 1e6 }'
    else
        echo -
    fi
}

echo "start-up (exec to first map) and resident memory, median of $runs runs" \
    "(CPU ${_CALC_STARTUP_PINNED:-not pinned}); instructions to the first map (millions)"
printf '%s\n' "${legend[@]}"
echo "  root: as root, for whom Xlib keeps no Compose cache; user: as a normal user" \
    "(${bench_user:-$(id -un)}), 1st: the first start, with an empty cache"
printf '  %-38s %9s %9s %11s %11s %11s %11s\n' "" "start ms" "instr M" "RSS map MB" \
    "anon map MB" "RSS 1 s MB" "anon 1 s MB"
for i in "${!commands[@]}"; do
    printf '  %-38s %9s %9s %11s %11s %11s %11s\n' "${names[i]}" \
        "$(median 1 "$work/$i.tsv")" "$(instructions "$i")" \
        "$(mb "$(median 2 "$work/$i.tsv")")" "$(mb "$(median 3 "$work/$i.tsv")")" \
        "$(mb "$(median 4 "$work/$i.tsv")")" "$(mb "$(median 5 "$work/$i.tsv")")"
done
echo "  the calculator's start-up, instructions and RSS at 1 s as a multiple of its floor's" \
    "(the bare keypad run the same way):"
floor_of() { # row: the bare keypad's row of the same Tk, run the same way
    local j
    for ((j = $1 + 1; j < ${#commands[@]}; j++)); do
        if [[ ${names[j]} == bare* ]] &&
            { [ "${modes[j]}" = "${modes[$1]}" ] ||
                { [ "${modes[$1]}" = first ] && [ "${modes[j]}" = user ]; }; }; then
            echo "$j"
            return
        fi
    done
}
for i in "${!commands[@]}"; do
    [[ ${names[i]} == calculator* ]] || continue
    j=$(floor_of "$i")
    LC_ALL=C awk -v name="${names[i]}" \
        -v t="$(median 1 "$work/$i.tsv")" -v tb="$(median 1 "$work/$j.tsv")" \
        -v n="$(cat "$work/$i.instructions" 2>/dev/null || echo 0)" \
        -v nb="$(cat "$work/$j.instructions" 2>/dev/null || echo 0)" \
        -v r="$(median 4 "$work/$i.tsv")" -v rb="$(median 4 "$work/$j.tsv")" \
        'BEGIN {
            ratio = nb > 0 ? sprintf("%.2fx", n / nb) : "-"
            printf "  %-38s %8.2fx %9s %35.2fx\n", name, t / tb, ratio, r / rb
        }'
done
