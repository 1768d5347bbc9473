#!/bin/sh
# The statically linked tool's layout: the code and constants that a run over one plain image never
# calls must lie after everything else (.text.rare and .rodata.rare, placed by
# the linker script CMake makes from D88_RARE_CODE), so that such a run touches no more pages than before the archive
# libraries came. The linker script matches libraries and objects by name: when a name changes, it
# places nothing and says nothing. This check reads the linked tool's symbols instead: every global
# function and constant of each object named after --rare must lie in the rare sections, and those
# named after --common outside them. An object named here that gives no symbol to check fails too,
# so that a rename cannot pass unseen.
#
#   plain_run_layout.sh TOOL --rare LIB[:OBJECT]... --common LIB[:OBJECT]...
#
# LIB is a static library's path; LIB:OBJECT one object in it (its name as `ar t` lists it).
set -eu
tool=$1
shift

# The start and end of a section, as fixed-width hexadecimal (compared as text: same width).
section() {
    readelf -SW "$tool" | awk -v name="$1" '
        { for (i = 1; i < NF; ++i) if ($i == name) { print $(i + 2), $(i + 4); exit } }'
}
text_rare=$(section .text.rare)
rodata_rare=$(section .rodata.rare)
if [ -z "$text_rare" ] || [ -z "$rodata_rare" ]; then
    echo "layout: $tool has no .text.rare or .rodata.rare section: the linker script was not used" >&2
    exit 1
fi
# The end as an address: start + size, in 16 hex digits (the sizes fit in shell arithmetic).
span() {
    set -- $1
    printf '%016x %016x\n' "0x$1" $((0x$1 + 0x$2))
}
text_rare=$(span "$text_rare")
rodata_rare=$(span "$rodata_rare")

symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT
nm --defined-only "$tool" | awk '$2 ~ /^[TtRr]$/ { print $3, $1, toupper($2) }' | sort -k1,1 >"$symbols"

failed=0
mode=
for item in "$@"; do
    case "$item" in
    --rare | --common) mode=${item#--}; continue ;;
    esac
    library=${item%%:*}
    object=
    [ "$library" = "$item" ] || object=${item#*:}
    if [ ! -f "$library" ]; then
        echo "layout: $library: no such library" >&2
        failed=1
        continue
    fi
    # The item's global functions (T) and constants (R), weak and inline ones left out: the
    # linker keeps the first copy it meets, wherever that is.
    result=$(nm --defined-only -A "$library" 2>/dev/null | awk -v object="$object" '
        {
            n = split($1, part, ":")
            if (object != "" && part[n - 1] != object) next
            if ($2 == "T" || $2 == "R") print $3, $2
        }' | sort -u -k1,1 | join -o 1.1,1.2,2.2,2.3 - "$symbols" | awk \
        -v mode="$mode" -v ts="${text_rare% *}" -v te="${text_rare#* }" \
        -v rs="${rodata_rare% *}" -v re="${rodata_rare#* }" '
        {
            start = $2 == "T" ? ts : rs
            end = $2 == "T" ? te : re
            # As text, not numbers: an address such as 0000000000502e10 reads as 502 x 10^10.
            rare = ("x" $3) >= ("x" start) && ("x" $3) < ("x" end)
            ++checked
            if (rare != (mode == "rare")) {
                ++wrong
                if (wrong <= 5) print "  " $1 " at " $3
            }
        }
        END { print "checked", checked + 0, wrong + 0 }')
    checked=$(echo "$result" | awk '$1 == "checked" { print $2 }')
    wrong=$(echo "$result" | awk '$1 == "checked" { print $3 }')
    if [ "$checked" -eq 0 ]; then
        echo "layout: $item: no symbol of it is in $tool" >&2
        failed=1
    elif [ "$wrong" -ne 0 ]; then
        where=$([ "$mode" = rare ] && echo "outside" || echo "inside")
        echo "layout: $item: $wrong of $checked symbols $where the rare sections, for instance:" >&2
        echo "$result" | grep -v '^checked' >&2
        failed=1
    else
        echo "layout: $item: $checked symbols, all $([ "$mode" = rare ] && echo "after the rest" || echo "with the rest")"
    fi
done
exit $failed
