#!/bin/sh
# The Japanese manual page says what the English one says: the same number of sections, the same
# option names, the same tags (options, exit statuses, the messages quoted from the tool) and the
# same examples, in the same order. A tag or an example line in ASCII on both pages is the same
# byte for byte; one with Japanese characters on either page (a message or an output line the
# Japanese page quotes as the tool says it in Japanese) keeps the other's names, figures and sector
# IDs (the words of capitals and digits: IMAGE, REASON, OP, C21, 8192). A change to one page that
# the other lacks fails here.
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

# Line by line, two lists of lines agree: as many lines; the same line where both are ASCII;
# otherwise the same words of capitals and digits (two characters or more, roff's escapes taken
# out), in any order, as Japanese puts them where it will.
agree() {
  awk '
    function words(line,   list, count, i, n, sorted, j, t) {
      gsub(/\\f(\(..|\[[^]]*\]|.)/, " ", line)
      gsub(/\\(\(..|\[[^]]*\])/, " ", line)
      gsub(/\\./, " ", line)
      n = 0
      count = split(line, list, /[^A-Za-z0-9]+/)
      for (i = 1; i <= count; i++)
        if (list[i] ~ /^[A-Z0-9][A-Z0-9]+$/)
          sorted[++n] = list[i]
      for (i = 2; i <= n; i++)
        for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
          t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
        }
      t = ""
      for (i = 1; i <= n; i++)
        t = t " " sorted[i]
      return t
    }
    function japanese(line) { return line ~ /[\200-\377]/ || line ~ /\\\[u/ }
    NR == FNR { english[FNR] = $0; lines = FNR; next }
    {
      if (FNR > lines) { bad = 1; print "  only in the Japanese page: " $0; next }
      if (japanese(english[FNR]) || japanese($0) ? words(english[FNR]) != words($0) : english[FNR] != $0) {
        bad = 1
        print "  English:  " english[FNR]
        print "  Japanese: " $0
      }
    }
    END {
      for (i = FNR + 1; i <= lines; i++) { bad = 1; print "  only in the English page: " english[i] }
      exit bad
    }' "$1" "$2" >&2
}

# A tag is the macro line after .TP or .TQ.
tags() { awk '(previous == ".TP" || previous == ".TQ") && /^\./ { print } { previous = $0 }' "$1"; }
tags "$english" >"$work/english.tags"
tags "$japanese" >"$work/japanese.tags"
agree "$work/english.tags" "$work/japanese.tags" || differ "the tags (options, statuses, messages)"

examples() { awk '/^\.EE/ { inside = 0 } inside { print } /^\.EX/ { inside = 1 }' "$1"; }
examples "$english" >"$work/english.examples"
examples "$japanese" >"$work/japanese.examples"
agree "$work/english.examples" "$work/japanese.examples" || differ "the examples"

exit "$status"
