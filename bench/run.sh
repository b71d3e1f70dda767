#!/usr/bin/env bash
# Runs the benchmarks of a build configured with -DTINDLE_BENCH=ON beside the sqlite3 shell doing
# the same work, and prints one table: best wall time and peak memory of each side, their ratios
# and the budgets. Exits non-zero when a budget is exceeded.
#
#   bench/run.sh <build dir>          (BENCH_RUNS=<n> sets the runs per measurement, default 3)
#
# Each benchmark is one section below: prepare its input, measure ours and the shell's, report.
set -euo pipefail

build=${1:?usage: bench/run.sh <build dir>}
bin="$build/bench"
runs=${BENCH_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$bin/bench_measure" sqlite3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

over_budget=0
table=()

# measure <command…>: best wall seconds and largest peak RSS (KiB) of $runs runs, into $wall $rss.
measure() {
  wall=""; rss=0
  local i w m status
  for ((i = 0; i < runs; i++)); do
    read -r w m status < <("$bin/bench_measure" "$@")
    if [[ $status != 0 ]]; then
      echo "failed ($status): $*" >&2; exit 1
    fi
    if [[ -z $wall ]] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'; then wall=$w; fi
    if ((m > rss)); then rss=$m; fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
limit() { if [[ $1 == - ]]; then echo -; else echo "≤$1"; fi; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# report <name> <our s> <our KiB> <shell s> <shell KiB> <time budget ×shell> <memory base KiB> <memory budget ×base>
# A budget of "-" makes the row informational.
report() {
  local time_ratio mem_ratio verdict=ok
  time_ratio=$(ratio "$2" "$4")
  mem_ratio=$(ratio "$3" "$7")
  if [[ $6 == - ]]; then
    verdict=info
  elif awk -v r="$time_ratio" -v b="$6" -v m="$mem_ratio" -v c="$8" 'BEGIN { exit !(r > b || m > c) }'; then
    verdict=OVER; over_budget=1
  fi
  table+=("$(printf '%-28s %8s %9s %9s %10s %8s %7s %11s %7s  %s' \
    "$1" "$2" "$(mib "$3")" "$4" "$(mib "$5")" "$time_ratio" "$(limit "$6")" "$mem_ratio" "$(limit "$8")" "$verdict")")
}

# --- CSV parse: CSVImportDocument::parse against `.import --csv` into an in-memory database ---
csv="$work/bench.csv"
"$bin/csv_generate" "$csv" 1000000
csv_kib=$(( $(stat -c %s "$csv") / 1024 ))
rows=$(sqlite3 :memory: -cmd ".import --csv '$csv' t" "SELECT count(*) FROM t;")
[[ $rows == 1000000 ]] || { echo "sqlite3 imported $rows rows, expected 1000000" >&2; exit 1; }
"$bin/csv_parse_bench" "$csv"
measure sqlite3 :memory: -cmd ".import --csv '$csv' t" "SELECT count(*) FROM t;"
shell_wall=$wall shell_rss=$rss
measure "$bin/csv_parse_bench" "$csv"
report "csv parse ($(mib "$csv_kib") MiB, 1M rows)" "$wall" "$rss" "$shell_wall" "$shell_rss" 3 "$csv_kib" 3
# For information: the parse plus making the text of every field, as an import does.
measure "$bin/csv_parse_bench" "$csv" --visit
report "csv parse + every field" "$wall" "$rss" "$shell_wall" "$shell_rss" - "$csv_kib" -
rm -f "$csv"

# --- SQL dump and import: DatabaseService against the shell's .dump and .read, 1M rows ---
# Budgets: dump at most 2x the shell's time, import 1.5x; peak memory under 100 MiB either way
# (the memory column of these rows is x 100 MiB, not x the input).
db="$work/dump.db"
ours_sql="$work/ours.sql"
"$bin/dump_import_bench" generate "$db" 1000000
measure sqlite3 "$db" ".output $work/shell.sql" ".dump"
shell_wall=$wall shell_rss=$rss
measure "$bin/dump_import_bench" dump "$db" "$ours_sql"
report "sql dump 1M (mem ×100MiB)" "$wall" "$rss" "$shell_wall" "$shell_rss" 2 102400 1
rm -f "$work/shell.sql"
# Both sides load our dump into a new, empty file.
measure sh -c 'rm -f "$1"; exec sqlite3 "$1" ".read $2"' sh "$work/shell-import.db" "$ours_sql"
shell_wall=$wall shell_rss=$rss
measure "$bin/dump_import_bench" import "$ours_sql" "$work/ours-import.db"
report "sql import 1M (mem ×100MiB)" "$wall" "$rss" "$shell_wall" "$shell_rss" 1.5 102400 1
for copy in "$work/shell-import.db" "$work/ours-import.db"; do
  same=$(sqlite3 "$db" "ATTACH '$copy' AS c; SELECT count(*) FROM bench b JOIN c.bench x USING (id)
    WHERE x.name IS b.name AND x.amount IS b.amount AND x.digest IS b.digest;")
  [[ $same == 1000000 ]] || { echo "$copy holds $same of the 1000000 rows unchanged" >&2; exit 1; }
done
rm -f "$db" "$ours_sql" "$work/shell-import.db" "$work/ours-import.db"

# --- results ---
echo
printf '%-28s %8s %9s %9s %10s %8s %7s %11s %7s\n' \
  benchmark "ours s" "ours MiB" "sqlite3 s" "sqlite3 MiB" "time ×" budget "memory ×in" budget
printf '%s\n' "${table[@]}"
echo "(best of $runs runs; memory × the input file's size)"
exit $over_budget
