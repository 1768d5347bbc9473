#!/usr/bin/env bash
# make bench: builds d88extract and the yardsticks in release, then measures a run of the tool against
# the floor of its job (floor.c) and a Python script (extract.py) on two images from the fixture
# builder, then over collections of zipped images (collection.sh). Usage: bench/run.sh [BUILD_DIR].
# ROUNDS (default 300) sets the alternating rounds, PYTHON_ROUNDS (default 15) those with the Python
# script, COLLECTION_ROUNDS those of each collection; WERROR=ON|OFF makes warnings errors or not (ON
# when CI is set).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-bench}" && cd "${1:-$root/build-bench}" && pwd)
rounds=${ROUNDS:-300}
python_rounds=${PYTHON_ROUNDS:-15}

# What a fresh Debian machine lacks: the packages of `make bench` (and of the build itself) in the
# project's list (packaging/debian-packages), installed as `make deps` does, through sudo unless root.
missing=0
for command in cmake g++ python3 strace hyperfine valgrind gdb zip unzip 7zz; do
  command -v "$command" >/dev/null || missing=1
done
[ -f /usr/include/benchmark/benchmark.h ] || missing=1
[ "$missing" -eq 0 ] || "$root/packaging/install-debian-packages" run bench

# Configured as every build directory is (cmake/configure-build-dir): again when its settings change.
werror=${WERROR:-$([ -n "${CI:-}" ] && echo ON || echo OFF)}
"$root/cmake/configure-build-dir" "$build" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DD88_BUILD_BENCH=ON \
  -DD88_BUILD_TESTS=OFF -DD88_WERROR="$werror" >/dev/null
MAKEFLAGS= MAKELEVEL= cmake --build "$build" -j "$(nproc)" --target d88bench_all >/dev/null
tool=${BENCH_TOOL:-$build/d88extract}  # BENCH_TOOL=path measures another build of the tool
floor=$build/bench/d88bench_floor
python_script=$root/bench/extract.py
bin=$build/bench

# Images and outputs on tmpfs where there is one: the files a run writes then cost the same for every
# command and do not wait on a disk's journal.
work=$(mktemp -d /dev/shm/d88bench.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
two=$work/two.d88
many=$work/many.d88
"$bin/d88bench_images" "$two" "$many"

section() { printf '\n== %s\n' "$*"; }
load() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); busiest other processes (%cpu, nice, name):"; ps -eo pcpu=,nice=,comm= --sort=-pcpu | grep -v ' ps$' | head -n 3 || true; }

section "Images"
echo "two-disk image (program disk + data disk, 2D): $(stat -c %s "$two") bytes"
echo "64-disk image (2HD-sized disks, none recognised): $(stat -c %s "$many") bytes"

section "The three programs write the same output"
for image in "$two" "$many"; do
  for name in floor tool python; do
    mkdir -p "$work/check-$name"
    rm -f "$work/check-$name"/*
  done
  (cd "$work/check-floor" && "$floor" "$image" >stdout)
  (cd "$work/check-tool" && "$tool" "$image" >stdout)
  (cd "$work/check-python" && python3 "$python_script" "$image" >stdout)
  diff -r "$work/check-floor" "$work/check-tool"
  diff -r "$work/check-floor" "$work/check-python"
  echo "$(basename "$image"): $(ls "$work/check-floor" | grep -vc '^stdout$') files, identical"
done

section "What d88extract links and loads at start"
if readelf -d "$tool" | grep -q NEEDED; then
  readelf -d "$tool" | awk '/NEEDED/ {print "  needs", $NF}'
else
  echo "  statically linked: no shared library, no dynamic loader"
fi
size "$tool" | tail -n 1 | awk '{printf "  text %s, data %s, bss %s bytes\n", $1, $2, $3}'

for name in floor tool python empty-static empty-dynamic empty-libstdc++; do mkdir -p "$work/$name"; done
alternate() { "$bin/d88bench_alternate" "$@"; }

section "Process start-up: empty programs (and the two-disk run for scale)"
load
alternate "$rounds" "$work" -- empty-static "$bin/d88bench_empty_static" \
  -- empty-dynamic "$bin/d88bench_empty_dynamic" -- empty-libstdc++ "$bin/d88bench_empty_libstdcxx" \
  -- floor "$floor" "$two" -- tool "$tool" "$two"

section "Two-disk image: d88extract against the floor"
load
alternate "$rounds" "$work" -- floor "$floor" "$two" -- tool "$tool" "$two"
echo "The Python script, fewer rounds (its ratio here is to d88extract):"
alternate "$python_rounds" "$work" -- tool "$tool" "$two" -- python python3 "$python_script" "$two"

section "64-disk image: d88extract against the floor"
load
alternate "$rounds" "$work" -- floor "$floor" "$many" -- tool "$tool" "$many"
echo "The Python script, fewer rounds (its ratio here is to d88extract):"
alternate "$python_rounds" "$work" -- tool "$tool" "$many" -- python python3 "$python_script" "$many"

section "Against the releases: page faults and user-space instructions of one run, wall time"
# The releases built from this repository's history (git archive of their commits, in release
# builds of their own under the bench directory, kept between runs): 1.1.0, the tool before the
# archive libraries, whose cost a plain image must not exceed (no more page faults, instructions
# within 1 %), and 1.2.0, the last release.
release_commits="1.1.0=064e393 1.2.0=9a39378"
release_tool() { echo "$build/release-$1/build/d88extract"; }
for pair in $release_commits; do
  version=${pair%%=*} commit=${pair#*=}
  dir=$build/release-$version
  [ -x "$(release_tool "$version")" ] && continue
  if ! git -C "$root" cat-file -e "$commit^{commit}" 2>/dev/null; then
    echo "release $version: commit $commit is not in this clone's history; not measured"
    continue
  fi
  rm -rf "$dir" && mkdir -p "$dir/src"
  git -C "$root" archive "$commit" | tar -x -C "$dir/src"
  D88_SOURCES_DIR=${D88_SOURCES_DIR:-$root/build-sources} cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release \
    -DD88_BUILD_TESTS=OFF -DD88_WERROR=OFF >/dev/null
  MAKEFLAGS= MAKELEVEL= cmake --build "$dir/build" -j "$(nproc)" --target d88extract >/dev/null
done
# The fewest page faults of ten runs (faults.c).
faults() { (cd "$work/$2" && "$bin/d88bench_faults" 10 "${@:3}"); }
instructions() {
  (cd "$work/$2" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "${@:3}" 2>&1 >/dev/null |
    awk '/Collected :/ {print $NF}')
}
mkdir -p "$work/release-1.1.0" "$work/release-1.2.0"
for image in "$two" "$many"; do
  commands=(-- floor "$floor" "$image" -- tool "$tool" "$image")
  for version in 1.2.0 1.1.0; do
    [ -x "$(release_tool "$version")" ] && commands+=(-- "release-$version" "$(release_tool "$version")" "$image")
  done
  echo "$(basename "$image"):"
  alternate "$rounds" "$work" "${commands[@]}" | tee "$work/release-times.txt"
  floor_ms=$(awk '$1 == "floor" {print $2}' "$work/release-times.txt")
  tool_ms=$(awk '$1 == "tool" {print $2}' "$work/release-times.txt")
  last_ms=$(awk '$1 == "release-1.2.0" {print $2}' "$work/release-times.txt")
  tool_faults=$(faults x tool "$tool" "$image")
  tool_instructions=$(instructions x tool "$tool" "$image")
  printf '  %-14s %4s page faults %9s instructions  wall time %.2f x the floor' d88extract "$tool_faults" \
    "$tool_instructions" "$(echo "$tool_ms $floor_ms" | awk '{print $1 / $2}')"
  [ -n "$last_ms" ] && printf ', %.2f x 1.2.0' "$(echo "$tool_ms $last_ms" | awk '{print $1 / $2}')"
  echo
  for version in 1.2.0 1.1.0; do
    [ -x "$(release_tool "$version")" ] || continue
    release_faults=$(faults x "release-$version" "$(release_tool "$version")" "$image")
    release_instructions=$(instructions x "release-$version" "$(release_tool "$version")" "$image")
    printf '  %-14s %4s page faults %9s instructions\n' "$version" "$release_faults" "$release_instructions"
    if [ "$version" = 1.1.0 ]; then
      echo "$tool_faults $release_faults $tool_instructions $release_instructions" | awk '{
        printf "  against 1.1.0: page faults %+d (bound: none more), instructions %+.2f %% (bound: within 1 %%): %s\n",
          $1 - $2, ($3 / $4 - 1) * 100, ($1 <= $2 && ($3 / $4 - 1) * 100 <= 1) ? "within" : "OUT OF BOUNDS"}'
    fi
  done
done

section "hyperfine (consecutive, not alternating), for comparison"
for image in "$two" "$many"; do
  (cd "$work/tool" && hyperfine -N --style basic --warmup 20 --runs "$rounds" \
    -n "floor $(basename "$image")" "$floor $image" -n "tool $(basename "$image")" "$tool $image" 2>&1 |
    grep -E 'Benchmark|Time|Range|faster' || true)
done

section "System calls of one run (strace -c -f), and the bytes read from the image"
for image in "$two" "$many"; do
  for name in floor tool python; do
    case $name in
      floor) command=("$floor" "$image") ;;
      tool) command=("$tool" "$image") ;;
      python) command=(python3 "$python_script" "$image") ;;
    esac
    (cd "$work/$name" && strace -f -c -o "$work/strace-c.txt" "${command[@]}" >/dev/null)
    (cd "$work/$name" && strace -f -y -e trace=read,pread64,lseek -o "$work/strace-io.txt" "${command[@]}" >/dev/null)
    calls=$(awk '$NF == "total" {print $4}' "$work/strace-c.txt")
    bytes=$(grep -F "<$image>" "$work/strace-io.txt" | grep -E '^[0-9]+ +(read|pread64)\(' |
      sed 's/.*= //' | awk '$1 > 0 {sum += $1} END {print sum + 0}')
    seeks=$(grep -F "<$image>" "$work/strace-io.txt" | grep -cE '^[0-9]+ +lseek\(' || true)
    printf '%-9s %-7s %5s system calls, %9s bytes read from the image, %4s lseeks on it\n' \
      "$(basename "$image")" "$name" "$calls" "$bytes" "$seeks"
    if [ "$name" != python ]; then
      awk 'NR > 2 && $1 ~ /^[0-9.]+$/ && $NF != "total" {printf "%s %s, ", $NF, $4}' "$work/strace-c.txt" |
        sed 's/, $//' | fold -s -w 96 | sed 's/^/      /'
      echo
    fi
  done
done

section "User-space instructions of one run (callgrind), which no load disturbs"
for image in "$two" "$many"; do
  for name in floor tool; do
    if [ $name = floor ]; then program=$floor; else program=$tool; fi
    instructions=$(cd "$work/$name" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$image" 2>&1 >/dev/null |
      awk '/Collected :/ {print $NF}')
    printf '%-9s %-7s %12s instructions\n' "$(basename "$image")" "$name" "$instructions"
  done
done

section "Heap allocations in one run"
# Valgrind counts the allocations of a dynamically linked program; in a statically linked one it
# cannot replace malloc, so there breakpoints on malloc, calloc and realloc count the calls.
cat >"$work/heap.gdb" <<'GDB'
set pagination off
set confirm off
break malloc
commands
silent
continue
end
break calloc
commands
silent
continue
end
break realloc
commands
silent
continue
end
run
info breakpoints
GDB
heap_count() {
  if readelf -d "$1" | grep -q NEEDED; then
    valgrind "$@" 2>&1 >/dev/null | sed -n 's/.*total heap usage: //p'
  else
    gdb -q -batch -x "$work/heap.gdb" --args "$@" 2>/dev/null | awk '
      /^[0-9]+ +breakpoint/ {what = $NF; gsub(/[<>]/, "", what)}
      /already hit/ {hits[what] = $4}
      END {printf "malloc %d, calloc %d, realloc %d calls (static binary)\n", hits["malloc"], hits["calloc"], hits["realloc"]}'
  fi
}
for image in "$two" "$many"; do
  for name in floor tool; do
    if [ $name = floor ]; then program=$floor; else program=$tool; fi
    printf '%-9s %-7s %s\n' "$(basename "$image")" "$name" "$(cd "$work/$name" && heap_count "$program" "$image")"
  done
done

section "Archives: a zipped game against unzip and a plain run, a zipped 64-disk image, peak memory"
# The two-disk image as two files, one per disk (each disk's size is in its header, bytes 28..31),
# zipped with deflate as collections hand them out; the 64-disk image zipped too.
disk_size=$(od -An -tu4 -j28 -N4 "$two" | tr -d ' ')
head -c "$disk_size" "$two" >"$work/program.d88"
tail -c +"$((disk_size + 1))" "$two" >"$work/data.d88"
(cd "$work" && rm -f game.zip many.zip && zip -q -9 game.zip program.d88 data.d88 && zip -q -9 -j many.zip "$many")
for name in tool-zip unzip tool-plain tool-list-zip unzip-many; do mkdir -p "$work/$name"; done
load
alternate "$rounds" "$work" -- tool-zip "$tool" "$work/game.zip" -- unzip unzip -p "$work/game.zip" \
  -- tool-plain "$tool" "$work/program.d88" "$work/data.d88" | tee "$work/zip-times.txt"
awk '$1 == "tool-zip" {z = $2} $1 == "unzip" {u = $2} $1 == "tool-plain" {p = $2}
     END {printf "d88extract game.zip: %.3f ms; unzip -p plus a plain run: %.3f + %.3f = %.3f ms (ratio %.2f)\n",
          z, u, p, u + p, z / (u + p)}' "$work/zip-times.txt"
alternate "$rounds" "$work" -- tool-list-zip "$tool" --list "$work/many.zip" -- unzip-many unzip -p "$work/many.zip" |
  tee "$work/list-times.txt"
awk '$1 == "tool-list-zip" {l = $2} $1 == "unzip-many" {u = $2}
     END {printf "d88extract --list of the zipped 64-disk image: %.3f ms; unzip -p of it: %.3f ms (ratio %.2f)\n",
          l, u, l / u}' "$work/list-times.txt"
# Peak memory (maximum resident size) of one run: the largest member read plus what the tool and
# the decompressor need besides. A member of 200 MiB of zeros, zipped, and in a 7z with a 256 MiB
# dictionary (what the decompressor's dictionary adds shows as the difference).
head -c $((200 << 20)) /dev/zero >"$work/zeros.d88"
(cd "$work" && rm -f zeros.zip zeros.7z && zip -q -9 zeros.zip zeros.d88 && 7zz a -bso0 -t7z -m0=lzma2 -md=256m zeros.7z zeros.d88)
rm -f "$work/zeros.d88"
mkdir -p "$work/peak"
peak() {
  (cd "$work/peak" && python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)' "$@")
}
for archive in game.zip many.zip zeros.zip zeros.7z; do
  largest=$(unzip -Z -t "$work/$archive" >/dev/null 2>&1 && unzip -Zl "$work/$archive" | awk '$1 ~ /^-/ && NF >= 9 {if ($4 > m) m = $4} END {print int(m / 1048576)}' || echo 200)
  printf '%-9s peak resident %4s MiB, largest member %4s MiB\n' "$archive" "$(peak "$tool" "$work/$archive")" "$largest"
done

section "Google Benchmark: open of the 64-disk image, readSectors over two tracks, an in-process run on the two-disk image"
mkdir -p "$work/micro"
"$bin/d88bench_micro" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$two" "$many" "$work/micro"

"$root/bench/collection.sh" "$build"

section "Load at the end"
load
