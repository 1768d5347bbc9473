#!/usr/bin/env bash
# Collections (run.sh runs it; it runs alone once the d88bench_all targets are built): d88extract
# over a folder of 100, 1,000 and 5,000 ZIP archives of 2D images (make_collection.cpp), extracting
# and listing as JSON, against two floors of one process each (collection_floor.c): one that
# inflates every member whole, one that inflates each member's first 64 KiB. CPU time (user +
# system) and peak resident size in alternating rounds, then the goals. Usage: bench/collection.sh
# [BUILD_DIR]. COLLECTION_ROUNDS sets the rounds of every size (default 30, 10 and 5); BENCH_TOOL
# another build of the tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
bin=$build/bench
tool=${BENCH_TOOL:-$build/d88extract}
sizes="100 1000 5000"
declare -A default_rounds=([100]=30 [1000]=10 [5000]=5)

# On tmpfs, as the rest of make bench: the collections (about 190 MB for each 1,000 archives, each
# removed once measured) and the folders each extraction writes.
work=$(mktemp -d /dev/shm/d88bench-collection.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); busiest other processes (%cpu, nice, name):"; ps -eo pcpu=,nice=,comm= --sort=-pcpu | grep -v ' ps$' | head -n 3 || true; }

printf '\n== %s\n' "Collections: d88extract FOLDER over 100, 1,000 and 5,000 zipped 2D images against two floors"
for name in first-look extract whole list; do mkdir -p "$work/run/$name"; done
tool_reads_folders=1
for size in $sizes; do
  collection=$work/collection-$size
  "$bin/d88bench_collection" "$collection" "$size"
  echo "whole-inflate floor: $("$bin/d88bench_collection_whole" "$collection")"
  echo "first-look floor:    $("$bin/d88bench_collection_first" "$collection")"
  commands=(-- first-look "$bin/d88bench_collection_first" "$collection"
            -- whole "$bin/d88bench_collection_whole" "$collection")
  if [ "$tool_reads_folders" = 1 ] &&
     "$tool" --encoding=utf-8 -o "$work/check" "$collection" >/dev/null 2>"$work/check.err"; then
    echo "d88extract: $(ls "$work/check" | wc -l) files written"
    rm -rf "$work/check"
    commands+=(-- extract "$tool" -o "$work/out/$size-{round}" "$collection" -- list "$tool" --list --json "$collection")
  elif [ "$tool_reads_folders" = 1 ]; then
    tool_reads_folders=0
    echo "d88extract does not read the folder ($(head -c 200 "$work/check.err" | tr '\n' ' ')): the floors alone are measured"
  fi
  rounds=${COLLECTION_ROUNDS:-${default_rounds[$size]}}
  load
  # The runs above are the warm-up.
  "$bin/d88bench_alternate" --warmup 0 --peak "$rounds" "$work/run" "${commands[@]}" | tee "$work/times-$size.txt"
  # Each command's median CPU time per archive, from the table without its (10th..90th) spreads.
  sed 's/([^)]*)//g' "$work/times-$size.txt" | awk -v size="$size" '
    NR > 2 {line = line (line == "" ? "" : ", ") sprintf("%s %.3f ms", $1, $4 / size)}
    END {print "CPU time per archive: " line}'
  rm -rf "$collection" "$work/out"
done

# The goals, from the medians of CPU time and of peak resident size (lines of size, command, CPU ms,
# peak KiB).
[ "$tool_reads_folders" = 1 ] || exit 0
echo "Goals (medians of CPU time, and of peak resident size):"
for size in $sizes; do
  sed 's/([^)]*)//g' "$work/times-$size.txt" | awk -v size="$size" 'NR > 2 {print size, $1, $4, $6}'
done | awk '
  {cpu[$1, $2] = $3; peak[$1, $2] = $4}
  function goal(what, ratio, against, bound) {
    printf "  %-44s %5.2f x %s (bound: %s x): %s\n", what ":", ratio, against, bound,
           ratio <= bound ? "within" : "OUT OF BOUNDS"
  }
  END {
    n = split("100 1000 5000", sizes, " ")
    for (k = 1; k <= n; ++k) {
      s = sizes[k]
      goal("extraction at " s " archives", cpu[s, "extract"] / cpu[s, "first-look"], "the first-look floor", 2)
      goal("--list --json at " s " archives", cpu[s, "list"] / cpu[s, "whole"], "the whole-inflate floor", 1.2)
    }
    for (k = 1; k <= 2; ++k) {
      name = k == 1 ? "extract" : "list"
      what = k == 1 ? "extraction" : "--list --json"
      goal(what ", time per archive at 5000", (cpu[5000, name] / 5) / cpu[1000, name], "that at 1000", 1.2)
      goal(what ", peak resident size at 5000", peak[5000, name] / peak[100, name], "that at 100", 1.1)
    }
  }'
