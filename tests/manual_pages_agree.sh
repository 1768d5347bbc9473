#!/bin/sh
# The Japanese manual page says what the English one says: the same number of sections, the same
# option names, the same tags (options, exit statuses, the messages quoted from the tool, byte for
# byte; the tags written in Japanese or with Japanese characters aside) and the same examples.
# A change to one page that the other lacks fails here.
# Usage: manual_pages_agree.sh ENGLISH_PAGE JAPANESE_PAGE
set -eu
english=$1
japanese=$2
LC_ALL=C
export LC_ALL
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
differ() {
  echo "manual_pages_agree: $1 differ between $english and $japanese" >&2
  status=1
}

sections() { grep -c '^\.SH ' "$1"; }
[ "$(sections "$english")" = "$(sections "$japanese")" ] || differ "the numbers of sections"

options() { grep -o '\\-\\-[a-z]\{1,\}\(\\-[a-z]\{1,\}\)*' "$1" | sort -u; }
options "$english" >"$work/english.options"
options "$japanese" >"$work/japanese.options"
cmp -s "$work/english.options" "$work/japanese.options" || differ "the option names"

# A tag is the macro line after .TP or .TQ.
tags() {
  awk '(previous == ".TP" || previous == ".TQ") && /^\./ && !/[\200-\377]/ && !/\\\[u/ { print } { previous = $0 }' "$1"
}
tags "$english" >"$work/english.tags"
tags "$japanese" >"$work/japanese.tags"
cmp -s "$work/english.tags" "$work/japanese.tags" || differ "the tags (options, statuses, messages)"

examples() { awk '/^\.EE/ { inside = 0 } inside { print } /^\.EX/ { inside = 1 }' "$1"; }
examples "$english" >"$work/english.examples"
examples "$japanese" >"$work/japanese.examples"
cmp -s "$work/english.examples" "$work/japanese.examples" || differ "the examples"

if [ "$status" -ne 0 ]; then
  diff "$work/english.tags" "$work/japanese.tags" >&2 || true
  diff "$work/english.examples" "$work/japanese.examples" >&2 || true
fi
exit "$status"
