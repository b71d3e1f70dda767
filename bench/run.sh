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

# measure_apart <cleanup> <command…>: as measure, with <cleanup> run after every run, untimed.
measure_apart() {
  local cleanup=$1 all=$runs best="" most=0 i
  shift
  runs=1
  for ((i = 0; i < all; i++)); do
    measure "$@"
    eval "$cleanup"
    if [[ -z $best ]] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
    if ((rss > most)); then most=$rss; fi
  done
  runs=$all wall=$best rss=$most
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

# --- Table export: AppViewModel::exportTableContent to CSV against the shell's -csv output, 1M rows ---
# Budget: at most 1.5x the shell's time and under 100 MiB peak memory, unsorted and sorted by an
# unindexed column (the memory column is x 100 MiB).
db="$work/export.db"
"$bin/table_export_bench" generate "$db" 1000000
for sort in "" name; do
  label="table export 1M"; order=""
  if [[ -n $sort ]]; then label="table export 1M sorted"; order=" ORDER BY \`$sort\` ASC"; fi
  measure sh -c 'sqlite3 -csv -header "$1" "$2" > "$3"' sh "$db" "SELECT * FROM t$order" "$work/shell.csv"
  shell_wall=$wall shell_rss=$rss
  measure "$bin/table_export_bench" export "$db" "$work/ours.csv" csv ${sort:+"$sort"}
  report "$label (mem ×100MiB)" "$wall" "$rss" "$shell_wall" "$shell_rss" 1.5 102400 1
  lines=$(wc -l < "$work/ours.csv")
  [[ $lines == 1000000 ]] || { echo "the export holds $lines line breaks, expected 1000000" >&2; exit 1; }
done
rm -f "$db" "$work/shell.csv" "$work/ours.csv"

# --- CSV import: AppViewModel::importCSV (parse included) against `.import --csv`, 1M rows x 5 ---
# Budget: at most 2x the shell's time; peak memory under 3x the CSV file's size. Both sides
# start from a copy of the same file holding the empty table.
csv="$work/import.csv"
"$bin/csv_import_bench" generate "$csv" 1000000
csv_kib=$(( $(stat -c %s "$csv") / 1024 ))
sqlite3 "$work/empty.db" "CREATE TABLE t (id INTEGER PRIMARY KEY, customer TEXT, email TEXT, amount REAL, note TEXT);"
measure sh -c 'cp "$1" "$2" && exec sqlite3 "$2" ".import --csv --skip 1 $3 t"' sh \
  "$work/empty.db" "$work/shell-import.db" "$csv"
shell_wall=$wall shell_rss=$rss
# Each run's backup lands beside the file: a fresh folder per run, so names never collide.
measure sh -c 'rm -rf "$2" && mkdir "$2" && cp "$1" "$2/ours.db" && exec "$3" import "$4" "$2/ours.db"' sh \
  "$work/empty.db" "$work/import" "$bin/csv_import_bench" "$csv"
report "csv import ($(mib "$csv_kib") MiB, 1M rows)" "$wall" "$rss" "$shell_wall" "$shell_rss" 2 "$csv_kib" 3
same=$(sqlite3 "$work/shell-import.db" "ATTACH '$work/import/ours.db' AS o; SELECT count(*) FROM t s JOIN o.t x
  USING (id) WHERE x.customer IS s.customer AND x.email IS s.email AND x.amount IS s.amount AND x.note IS s.note;")
[[ $same == 1000000 ]] || { echo "the CSV import holds $same of the shell's 1000000 rows" >&2; exit 1; }
rm -rf "$csv" "$work/import" "$work/empty.db" "$work/shell-import.db"

# --- Table pages: AppViewModel::loadTableContent against the shell's SELECT, 1M rows ---
# Budget per page load: at most 1.3x the shell's time plus 5 ms (the budget column shows that as
# a ratio); peak memory under 100 MiB (the memory column is x 100 MiB). Each side loads the page
# <repeat> times in one process and once loads nothing; the difference over <repeat> is the time
# of one load, so neither side's process start-up counts.
per_load() { awk -v t="$1" -v b="$2" -v k="$3" 'BEGIN { d = (t - b) / k; printf "%.4f", (d > 0 ? d : 0) }'; }
db="$work/pages.db"
"$bin/table_export_bench" generate "$db" 1000000
for job in "page 0:0:50:" "page 5000:5000:10:" "page 0 by name:0:5:name"; do
  IFS=: read -r label page repeat sort <<< "$job"
  order=""
  if [[ -n $sort ]]; then order=" ORDER BY \"$sort\" ASC"; fi
  statements=()
  for ((i = 0; i < repeat; i++)); do statements+=("SELECT * FROM t$order LIMIT 101 OFFSET $((page * 100))"); done
  measure sqlite3 "$db" "SELECT * FROM t LIMIT 0"
  shell_base=$wall
  measure sqlite3 "$db" "${statements[@]}"
  shell_wall=$(per_load "$wall" "$shell_base" "$repeat") shell_rss=$rss
  measure "$bin/table_page_bench" load "$db" "$page" 0
  ours_base=$wall
  measure "$bin/table_page_bench" load "$db" "$page" "$repeat" ${sort:+"$sort"}
  budget=$(awk -v s="$shell_wall" 'BEGIN { printf "%.2f", (s > 0 ? (1.3 * s + 0.005) / s : 1e9) }')
  report "$label (mem ×100MiB)" "$(per_load "$wall" "$ours_base" "$repeat")" "$rss" \
    "$shell_wall" "$shell_rss" "$budget" 102400 1
done
rm -f "$db"

# --- Remote query: DatabaseService::executeQuery of 100,000 rows, local and over ssh ---
# For information. The remote run includes openRemote (ssh handshake, helper start) against a
# private sshd on 127.0.0.1, started here and never timed; without one the row is skipped.
db="$work/query.db"
"$bin/table_export_bench" generate "$db" 100000
measure sqlite3 "$db" "SELECT * FROM t LIMIT 100000"
shell_wall=$wall shell_rss=$rss
measure "$bin/remote_query_bench" local "$db" 100000
report "query 100k, local service" "$wall" "$rss" "$shell_wall" "$shell_rss" - "$shell_rss" -
mkfifo "$work/server.in" "$work/server.out"
"$bin/remote_query_bench" serve < "$work/server.in" > "$work/server.out" &
server_pid=$!
exec {server_in}> "$work/server.in" # the server runs until this closes
read -r -a login < "$work/server.out" || login=(skip "the server said nothing")
if [[ ${login[0]} == skip ]]; then
  echo "remote query row skipped: ${login[*]:1}"
else
  measure "$bin/remote_query_bench" remote "$db" 100000 "${login[@]}"
  report "query 100k, ssh 127.0.0.1" "$wall" "$rss" "$shell_wall" "$shell_rss" - "$shell_rss" -
fi
exec {server_in}>&-
wait "$server_pid" || true
rm -f "$db" "$work/server.in" "$work/server.out"

# --- Statement split: SQLAnalysis::splitStatements of a 10 MB script against a 1 MB one ---
# Linear time expected: the 10 MB split within 12x the 1 MB one (the sqlite3 columns of this row
# hold the 1 MB run; process start-up counts on both); peak memory under 8x the 10 MB script.
"$bin/split_statements_bench" generate "$work/split1.sql" 10000
"$bin/split_statements_bench" generate "$work/split10.sql" 100000
split_kib=$(( $(stat -c %s "$work/split10.sql") / 1024 ))
measure "$bin/split_statements_bench" split "$work/split1.sql"
small_wall=$wall small_rss=$rss
measure "$bin/split_statements_bench" split "$work/split10.sql"
report "split 10MB vs 1MB script" "$wall" "$rss" "$small_wall" "$small_rss" 12 "$split_kib" 8
rm -f "$work/split1.sql" "$work/split10.sql"

# --- Row edit: AppViewModel::updateTableCell of row 0 of a 1 GB table, with and without a backup ---
# For information. A cell edit makes no backup of its own; "+ backup" first takes the copy that
# a deletion or a structure change makes (createBackup), so the pair shows what that copy adds on
# a file this size. Both sides start a process and open the file; ours also loads the first page.
# Every run's backup is removed after it, untimed.
db="$work/rowedit.db"
"$bin/row_edit_bench" generate "$db" 1073741824
# Written without syncs: on disk first, or the first commit into it would wait for the gigabyte.
sync "$db"
echo
echo "row edit of a $(( $(stat -c %s "$db") / 1048576 )) MiB table:"
"$bin/row_edit_bench" edit "$db" | grep -v '^Content load completed'
"$bin/row_edit_bench" edit "$db" --no-backup | grep -v '^Content load completed'
rm -f "$work"/rowedit.before-*
measure sqlite3 "$db" "UPDATE t SET name = 'shell edit' WHERE id = 1"
shell_wall=$wall shell_rss=$rss
measure_apart 'rm -f "$work"/rowedit.before-*' "$bin/row_edit_bench" edit "$db"
report "row edit 1 GB + backup" "$wall" "$rss" "$shell_wall" "$shell_rss" - "$shell_rss" -
measure "$bin/row_edit_bench" edit "$db" --no-backup
report "row edit 1 GB, no backup" "$wall" "$rss" "$shell_wall" "$shell_rss" - "$shell_rss" -
rm -f "$db"

# --- Completion warm-up: a user's query while 2,000 tables' columns are read ---
# For information: its own summary, the slowest SELECT 1 during the warm-up against the idle one
# plus one metadata read.
echo
echo "completion warm-up of 2,000 tables:"
"$bin/warmup_delay_bench" 2000 || echo "warm-up delay bench failed"

# --- Widgets on the GUI thread: their own summary lines (offscreen platform) ---
# Budgets: the grid fill under 100 ms, a sidebar keystroke under 16 ms (the sidebar bench exits
# non-zero when over); start-up is reported beside an empty QMainWindow, the floor.
echo
for widget_bench in grid_fill_bench sidebar_filter_bench startup_bench; do
  if [[ -x "$bin/$widget_bench" ]]; then
    QT_QPA_PLATFORM=offscreen "$bin/$widget_bench" || { echo "$widget_bench over budget or failed"; over_budget=1; }
  fi
done

# --- results ---
echo
printf '%-28s %8s %9s %9s %10s %8s %7s %11s %7s\n' \
  benchmark "ours s" "ours MiB" "sqlite3 s" "sqlite3 MiB" "time ×" budget "memory ×in" budget
printf '%s\n' "${table[@]}"
echo "(best of $runs runs; memory × the input file's size)"
exit $over_budget
