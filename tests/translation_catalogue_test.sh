#!/bin/sh
# The Japanese catalogue against the code: lupdate, run on a copy with the build's options, must
# find every text marked for translation translated, and change nothing (no text added to the code,
# none dropped from it, since the catalogue was last brought up to date).
#   translation_catalogue_test.sh LUPDATE CATALOGUE SOURCES_LIST [LUPDATE_OPTIONS ...]
set -eu
lupdate="$1" catalogue="$2" sources="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$catalogue" "$work/rendo_ja.ts"
"$lupdate" -silent "$@" "@$sources" -ts "$work/rendo_ja.ts" >"$work/lupdate.log" 2>&1 || {
  cat "$work/lupdate.log" >&2
  exit 1
}
status=0
# The sources of the unfinished messages: texts new or changed in the code.
if grep -q 'type="unfinished"' "$work/rendo_ja.ts"; then
  echo "texts without a Japanese translation (translate them in $catalogue after 'ninja rendo_translation_lupdate'):" >&2
  awk '/<source>/ { source = $0; text = 1 } text && !/<source>/ { source = source "\n" $0 }
       /<\/source>/ { text = 0 } /type="unfinished"/ { print source }' "$work/rendo_ja.ts" >&2
  status=1
fi
if ! cmp -s "$catalogue" "$work/rendo_ja.ts"; then
  echo "the catalogue is not as lupdate makes it from the sources ('ninja rendo_translation_lupdate' brings it up to date):" >&2
  diff -u "$catalogue" "$work/rendo_ja.ts" | head -60 >&2
  status=1
fi
[ "$status" -ne 0 ] || echo "the Japanese catalogue translates every text of the code"
exit "$status"
