#!/usr/bin/env bash
# The catalogue template in po/ is the one the sources make (its date aside), and every
# language's file has each of its messages: a text marked, changed or dropped in the sources
# shows here until `cmake --build build --target update-catalogues` has brought them up to date.
#
#   tests/i18n/catalogue_test.sh SCRATCH_DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=${1:?usage: $0 SCRATCH_DIR}
mkdir -p "$scratch"

made=$scratch/calculator.pot
"$root/po/make-pot.sh" "$made" 2>/dev/null
# Messages and their comments, in one layout whichever gettext release wrote the file; the
# header, with its date, left out.
messages() {
    msgcat --no-wrap --sort-output --add-location=file "$1" |
        awk 'BEGIN { RS = ""; ORS = "\n\n" } NR > 1'
}
if ! diff -u <(messages "$root/po/calculator.pot") <(messages "$made"); then
    echo "catalogue: po/calculator.pot is not what the sources make;" \
         "run: cmake --build build --target update-catalogues" >&2
    exit 1
fi

status=0
while read -r language; do
    [[ -z $language || $language == \#* ]] && continue
    if ! msgcmp --use-untranslated "$root/po/$language.po" "$root/po/calculator.pot"; then
        echo "catalogue: po/$language.po lacks messages of the template" >&2
        status=1
    fi
done <"$root/po/LINGUAS"
exit $status
