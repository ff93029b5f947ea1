#!/bin/sh
# Gives calc-eval a few lines (including invalid UTF-8, a NUL byte and a failing line between
# good ones), once through a pipe and once as a file, which it maps instead of reading, and
# compares each output with the expected lines, byte for byte; then checks that a line that
# comes alone through a pipe is answered before the next one is sent.
# Usage: calc_eval_test.sh <path of calc-eval>
set -eu
tool=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/calc-eval-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

printf '%s\n' \
    '42.0' \
    'AssertionError: Cannot be divided by zero' \
    "ValueError: could not convert string to float: '1$(printf '\357\277\275')'" \
    '1' \
    'ArithmeticFailure: result out of double range' \
    'TypeError: ' \
    '0.3' \
    "ValueError: could not convert string to float: ''" >"$scratch/expected"
# The NUL byte cannot live in a shell string: printf writes it.
printf "ValueError: could not convert string to float: '\\000'\n" >>"$scratch/expected"

# The last line has no line end.
printf '7*6\n5/0\n1\377+2\n0!\r\n10^400\n2.5!\n  0.1+0.2  \n\n1+\000+2' >"$scratch/input"

check() {
    if ! cmp -s "$scratch/expected" "$scratch/actual"; then
        echo "calc-eval output differs, input $1:"
        printf 'expected:\n'
        od -c "$scratch/expected"
        printf 'actual:\n'
        od -c "$scratch/actual"
        exit 1
    fi
}
cat "$scratch/input" | "$tool" >"$scratch/actual"
check "through a pipe"
"$tool" <"$scratch/input" >"$scratch/actual"
check "as a file"

# The second line is sent only once the first is answered: a tool that writes at the end of
# its input would keep this waiting until the time limit.
mkfifo "$scratch/fifo"
"$tool" <"$scratch/fifo" >"$scratch/actual" &
tool_pid=$!
trap 'kill "$tool_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
exec 3>"$scratch/fifo"
echo 1+2 >&3
waited=0
until [ -s "$scratch/actual" ]; do
    waited=$((waited + 1))
    if [ "$waited" -gt 200 ]; then
        echo "calc-eval did not answer a line within 20 s while its input stayed open"
        exit 1
    fi
    sleep 0.1
done
echo 2+2 >&3
exec 3>&-
wait "$tool_pid"
printf '3.0\n4.0\n' >"$scratch/expected"
check "one line at a time"
echo "calc-eval batch: ok"
