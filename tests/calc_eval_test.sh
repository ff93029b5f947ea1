#!/bin/sh
# Gives calc-eval a few lines (including invalid UTF-8, a NUL byte and a failing line between
# good ones), once through a pipe and once as a file, which it maps instead of reading, and
# compares each output with the expected lines, byte for byte.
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
echo "calc-eval batch: ok"
