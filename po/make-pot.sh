#!/usr/bin/env bash
# Writes the catalogue template, made from the files listed in po/POTFILES, to OUTPUT.
#
#   po/make-pot.sh OUTPUT
#
# The marks: _() a text shown now, N_() one translated where it is shown, C_() and NC_() the
# same with a context, and the sentence of a CalculationError, which the window translates.
# The AppStream metainfo is read by the project's own rules (po/metainfo.its), so that every
# gettext release takes the same texts from it.
set -euo pipefail
output=$(realpath -m "${1:?usage: $0 OUTPUT}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."

xml=()
other=()
while read -r file; do
    [[ -z $file || $file == \#* ]] && continue
    if [[ $file == *.xml ]]; then xml+=("$file"); else other+=("$file"); fi
done <po/POTFILES

common=(--output="$output" --from-code=UTF-8 --add-comments=TRANSLATORS: --add-location=file
        --package-name=calculator --package-version=1.0.0
        --copyright-holder="Calculator developers" --msgid-bugs-address=calculator@example.org)
xgettext "${common[@]}" \
    --keyword=_ --keyword=N_ --keyword=C_:1c,2 --keyword=NC_:1c,2 --keyword=CalculationError:2 \
    "${other[@]}"
xgettext "${common[@]}" --join-existing --its=po/metainfo.its "${xml[@]}"
