#!/usr/bin/env bash
# Runs the benchmarks of a build configured with -DTINDLE_BENCH=ON beside the sqlite3 shell doing
# the same work, and prints one table: median wall time and largest peak memory of each side,
# their ratios and the budgets. Every budget decides: the script exits non-zero when a row is
# over its budget, or when the warm-up or a widget benchmark reports a miss.
#
#   bench/run.sh <build dir>
#
#   BENCH_RUNS=<n>           runs of each side of a row (default 5), ours and the shell's in turns
#   BENCH_ONLY=<name,…>      only these sections: csv-parse sql-dump table-export csv-import
#                            table-pages huge-cells overtaken-page remote-query split
#                            remote-import row-edit
#                            warmup query-pipeline widgets (all by default)
#
# Each benchmark is one section below: prepare its input, measure ours and the shell's, report.
# A row's commands live in arrays that interleave() reads by name, and their results come back
# in variables it names: shellcheck cannot follow either.
# shellcheck disable=SC2034,SC2154,SC2317
set -euo pipefail

build=${1:?usage: bench/run.sh <build dir>}
bin="$build/bench"
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$bin/bench_measure" sqlite3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

over_budget=0
table=()

# section <name>: whether BENCH_ONLY selects the section (every section when it is unset).
section() { [[ -z ${BENCH_ONLY:-} || ",$BENCH_ONLY," == *",$1,"* ]]; }

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# interleave <name>…: runs the commands held in the arrays <name>… in turns (the first, the
# second, …, then the first again) for $runs rounds, each through bench_measure, and sets
# wall_<name> to the median of its wall times (seconds) and rss_<name> to its largest peak (KiB).
# Taking turns spreads a passing load over every side alike, and the median drops the run it
# disturbed most. A string in <name>_after is evaluated after each run of <name>, untimed;
# setting last_round there makes the current round the last. A failed run ends the script.
interleave() {
  local name round w m status after
  local -a command
  local -A walls=() peaks=()
  last_round=0
  for ((round = 0; round < runs && !last_round; round++)); do
    for name in "$@"; do
      eval 'command=("${'"$name"'[@]}")'
      read -r w m status < <("$bin/bench_measure" "${command[@]}")
      if [[ $status != 0 ]]; then
        echo "failed ($status): ${command[*]}" >&2; exit 1
      fi
      walls[$name]+="$w "
      if ((m > ${peaks[$name]:-0})); then peaks[$name]=$m; fi
      after="${name}_after"
      if [[ -n ${!after:-} ]]; then eval "${!after}"; fi
    done
  done
  for name in "$@"; do
    # shellcheck disable=SC2086 # the times are words
    printf -v "wall_$name" '%s' "$(median ${walls[$name]})"
    printf -v "rss_$name" '%s' "${peaks[$name]}"
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
limit() { if [[ $1 == - ]]; then echo -; else echo "≤$1"; fi; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# cell <width> <text>: the text right-aligned in <width> characters, a negative width left-aligns
# it; counted in characters, since printf would count the bytes of × and ≤.
cell() {
  local width=${1#-} length
  length=$(printf '%s' "$2" | LC_ALL=C.UTF-8 wc -m)
  if [[ $1 == -* ]]; then printf '%s%*s' "$2" $((width > length ? width - length : 0)) ''
  else printf '%*s%s' $((width > length ? width - length : 0)) '' "$2"; fi
}

# report <name> <our s> <our KiB> <shell s> <shell KiB> <time budget> <memory base KiB> <memory budget>
# The time budget is a ratio to the shell's time, or "<n>ms", a bound on ours alone; the memory
# budget is a ratio to the base. A budget of "-" leaves that side for information; a row with
# neither budget is marked "info", every other row is "ok" or "OVER".
report() {
  local time_ratio mem_ratio verdict=ok over=0
  time_ratio=$(ratio "$2" "$4")
  mem_ratio=$(ratio "$3" "$7")
  case $6 in
    -) ;;
    *ms) if above "$(awk -v s="$2" 'BEGIN { print s * 1000 }')" "${6%ms}"; then over=1; fi ;;
    *) if above "$time_ratio" "$6"; then over=1; fi ;;
  esac
  if [[ $8 != - ]] && above "$mem_ratio" "$8"; then over=1; fi
  if [[ $6 == - && $8 == - ]]; then
    verdict=info
  elif ((over)); then
    verdict=OVER; over_budget=1
  fi
  table+=("$(cell -40 "$1") $(cell 8 "$2") $(cell 9 "$(mib "$3")") $(cell 9 "$4") $(cell 11 "$(mib "$5")") \
$(cell 8 "$time_ratio") $(cell 7 "$(limit "$6")") $(cell 10 "$mem_ratio") $(cell 7 "$(limit "$8")")  $verdict")
}

# --- CSV parse: CSVImportDocument::parse, beside `.import --csv` into an in-memory database ---
# The shell has no parse on its own: its side parses and inserts, so the time is for information
# only (the like-for-like import is the CSV import row). Budget: peak memory under 3x the file.
if section csv-parse; then
  csv="$work/bench.csv"
  "$bin/csv_generate" "$csv" 1000000
  csv_kib=$(( $(stat -c %s "$csv") / 1024 ))
  rows=$(sqlite3 :memory: -cmd ".import --csv '$csv' t" "SELECT count(*) FROM t;")
  [[ $rows == 1000000 ]] || { echo "sqlite3 imported $rows rows, expected 1000000" >&2; exit 1; }
  "$bin/csv_parse_bench" "$csv"
  ours=("$bin/csv_parse_bench" "$csv")
  shell=(sqlite3 :memory: -cmd ".import --csv '$csv' t" "SELECT count(*) FROM t;")
  # For information: the parse plus making the text of every field, as an import does.
  visit=("$bin/csv_parse_bench" "$csv" --visit)
  interleave ours shell visit
  report "csv parse only ($(mib "$csv_kib") MiB) vs import" "$wall_ours" "$rss_ours" "$wall_shell" "$rss_shell" \
    - "$csv_kib" 3
  report "csv parse + every field vs import" "$wall_visit" "$rss_visit" "$wall_shell" "$rss_shell" - "$csv_kib" -
  rm -f "$csv"
fi

# --- SQL dump and import: DatabaseService against the shell's .dump and .read, 1M rows ---
# Budgets: dump at most 2x the shell's time, import 1.5x; peak memory under 100 MiB either way
# (the memory column of these rows is x 100 MiB, not x the input).
if section sql-dump; then
  db="$work/dump.db"
  ours_sql="$work/ours.sql"
  "$bin/dump_import_bench" generate "$db" 1000000
  ours=("$bin/dump_import_bench" dump "$db" "$ours_sql")
  shell=(sqlite3 "$db" ".output $work/shell.sql" ".dump")
  interleave ours shell
  report "sql dump 1M (mem ×100MiB)" "$wall_ours" "$rss_ours" "$wall_shell" "$rss_shell" 2 102400 1
  rm -f "$work/shell.sql"
  # Both sides load our dump into a new, empty file.
  ours=("$bin/dump_import_bench" import "$ours_sql" "$work/ours-import.db")
  shell=(sh -c 'rm -f "$1"; exec sqlite3 "$1" ".read $2"' sh "$work/shell-import.db" "$ours_sql")
  interleave ours shell
  report "sql import 1M (mem ×100MiB)" "$wall_ours" "$rss_ours" "$wall_shell" "$rss_shell" 1.5 102400 1
  for copy in "$work/shell-import.db" "$work/ours-import.db"; do
    same=$(sqlite3 "$db" "ATTACH '$copy' AS c; SELECT count(*) FROM bench b JOIN c.bench x USING (id)
      WHERE x.name IS b.name AND x.amount IS b.amount AND x.digest IS b.digest;")
    [[ $same == 1000000 ]] || { echo "$copy holds $same of the 1000000 rows unchanged" >&2; exit 1; }
  done
  rm -f "$db" "$ours_sql" "$work/shell-import.db" "$work/ours-import.db"
fi

# --- Table export: TransferModel::exportTableContent to CSV against the shell's -csv output, 1M rows ---
# Budget: at most 1.5x the shell's time and under 100 MiB peak memory, unsorted and sorted by an
# unindexed column (the memory column is x 100 MiB).
if section table-export; then
  db="$work/export.db"
  "$bin/table_export_bench" generate "$db" 1000000
  for sort in "" name; do
    label="table export 1M"; order=""
    if [[ -n $sort ]]; then label="table export 1M sorted"; order=" ORDER BY \`$sort\` ASC"; fi
    ours=("$bin/table_export_bench" export "$db" "$work/ours.csv" csv ${sort:+"$sort"})
    shell=(sh -c 'sqlite3 -csv -header "$1" "$2" > "$3"' sh "$db" "SELECT * FROM t$order" "$work/shell.csv")
    interleave ours shell
    report "$label (mem ×100MiB)" "$wall_ours" "$rss_ours" "$wall_shell" "$rss_shell" 1.5 102400 1
    lines=$(wc -l < "$work/ours.csv")
    [[ $lines == 1000000 ]] || { echo "the export holds $lines line breaks, expected 1000000" >&2; exit 1; }
  done
  rm -f "$db" "$work/shell.csv" "$work/ours.csv"
fi

# --- CSV import: TransferModel::importCSV (parse included) against `.import --csv`, 1M rows x 5 ---
# Budget: at most 2x the shell's time; peak memory under 3x the CSV file's size. Both sides
# start from a copy of the same file holding the empty table.
if section csv-import; then
  csv="$work/import.csv"
  "$bin/csv_import_bench" generate "$csv" 1000000
  csv_kib=$(( $(stat -c %s "$csv") / 1024 ))
  sqlite3 "$work/empty.db" "CREATE TABLE t (id INTEGER PRIMARY KEY, customer TEXT, email TEXT, amount REAL, note TEXT);"
  # Each run's backup lands beside the file: a fresh folder per run, so names never collide.
  ours=(sh -c 'rm -rf "$2" && mkdir "$2" && cp "$1" "$2/ours.db" && exec "$3" import "$4" "$2/ours.db"' sh
    "$work/empty.db" "$work/import" "$bin/csv_import_bench" "$csv")
  shell=(sh -c 'cp "$1" "$2" && exec sqlite3 "$2" ".import --csv --skip 1 $3 t"' sh
    "$work/empty.db" "$work/shell-import.db" "$csv")
  interleave ours shell
  report "csv import ($(mib "$csv_kib") MiB, 1M rows)" "$wall_ours" "$rss_ours" "$wall_shell" "$rss_shell" \
    2 "$csv_kib" 3
  same=$(sqlite3 "$work/shell-import.db" "ATTACH '$work/import/ours.db' AS o; SELECT count(*) FROM t s JOIN o.t x
    USING (id) WHERE x.customer IS s.customer AND x.email IS s.email AND x.amount IS s.amount AND x.note IS s.note;")
  [[ $same == 1000000 ]] || { echo "the CSV import holds $same of the shell's 1000000 rows" >&2; exit 1; }
  rm -rf "$csv" "$work/import" "$work/empty.db" "$work/shell-import.db"
fi

# --- Table pages: ContentModel::loadTableContent against the shell's SELECT, 1M rows ---
# Budget per page load: at most 1.3x the shell's time plus 5 ms (the budget column shows that as
# a ratio); peak memory under 100 MiB (the memory column is x 100 MiB). Each side loads the page
# <repeat> times in one process and once loads nothing; the difference over <repeat> is the time
# of one load, so neither side's process start-up counts.
per_load() { awk -v t="$1" -v b="$2" -v k="$3" 'BEGIN { d = (t - b) / k; printf "%.4f", (d > 0 ? d : 0) }'; }
if section table-pages; then
  db="$work/pages.db"
  "$bin/table_export_bench" generate "$db" 1000000
  for job in "page 0:0:50:" "page 5000:5000:10:" "page 0 by name:0:5:name"; do
    IFS=: read -r label page repeat sort <<< "$job"
    order=""
    if [[ -n $sort ]]; then order=" ORDER BY \"$sort\" ASC"; fi
    statements=()
    for ((i = 0; i < repeat; i++)); do statements+=("SELECT * FROM t$order LIMIT 101 OFFSET $((page * 100))"); done
    ours=("$bin/table_page_bench" load "$db" "$page" "$repeat" ${sort:+"$sort"})
    shell=(sqlite3 "$db" "${statements[@]}")
    ours_base=("$bin/table_page_bench" load "$db" "$page" 0)
    shell_base=(sqlite3 "$db" "SELECT * FROM t LIMIT 0")
    interleave ours shell ours_base shell_base
    shell_load=$(per_load "$wall_shell" "$wall_shell_base" "$repeat")
    budget=$(awk -v s="$shell_load" 'BEGIN { printf "%.2f", (s > 0 ? (1.3 * s + 0.005) / s : 1e9) }')
    report "$label (mem ×100MiB)" "$(per_load "$wall_ours" "$wall_ours_base" "$repeat")" "$rss_ours" \
      "$shell_load" "$rss_shell" "$budget" 102400 1
  done
  rm -f "$db"
fi

# --- A page of huge cells: the first page of 10 rows of 20 MiB text cells, through selectItem ---
# Budget: peak memory under 100 MiB (the memory column is x 100 MiB), however large the cells.
# The time, from process start to the full first page, is for information beside the shell's
# SELECT of the same page, which writes every cell whole.
if section huge-cells; then
  db="$work/huge.db"
  "$bin/huge_cells_bench" generate "$db" 10 $((20 * 1048576))
  ours=("$bin/huge_cells_bench" load "$db")
  shell=(sqlite3 "$db" "SELECT * FROM t LIMIT 101")
  interleave ours shell
  report "10 cells of 20 MiB (mem ×100MiB)" "$wall_ours" "$rss_ours" "$wall_shell" "$rss_shell" \
    - 102400 1
  rm -f "$db"
fi

# --- An overtaken deep page: the first page asked for while page 50,000 sorted by an unindexed
# column of 10M rows loads ---
# Budget: the first page published within 100 ms of its request (ours, measured inside the
# process; a run that waits 60 s gives up and ends the rounds). For information, the shell's
# column holds its process reading the first page of the same table.
if section overtaken-page; then
  db="$work/overtaken.db"
  "$bin/overtaken_page_bench" generate "$db" 10000000
  first_page_ms=()
  collect_first_page() {
    local line
    line=$(grep '^first page' "$work/overtaken.out" | tail -n 1)
    [[ $line =~ after\ ([0-9.]+)\ ms ]] || { echo "overtaken_page_bench printed no result: $line" >&2; exit 1; }
    echo "overtaken page: $line"
    first_page_ms+=("${BASH_REMATCH[1]}")
    if [[ $line == *"gave up"* ]]; then last_round=1; fi
  }
  ours=(sh -c 'exec "$1" run "$2" 50000 200 60 > "$3"' sh "$bin/overtaken_page_bench" "$db" "$work/overtaken.out")
  ours_after=collect_first_page
  shell=(sqlite3 "$db" "SELECT * FROM t LIMIT 101")
  interleave ours shell
  ours_after=
  ours_s=$(awk -v ms="$(median "${first_page_ms[@]}")" 'BEGIN { printf "%.4f", ms / 1000 }')
  report "first page over deep page 10M rows" "$ours_s" "$rss_ours" "$wall_shell" "$rss_shell" 100ms "$rss_shell" -
  rm -f "$db" "$work/overtaken.out"
fi

# --- Remote query: DatabaseService::executeQuery of 100,000 rows, local and over ssh ---
# For information. The remote run includes openRemote (ssh handshake, helper start) against a
# private sshd on 127.0.0.1, started here and never timed; without one the row is skipped.
if section remote-query; then
  db="$work/query.db"
  "$bin/table_export_bench" generate "$db" 100000
  ours=("$bin/remote_query_bench" local "$db" 100000)
  shell=(sqlite3 "$db" "SELECT * FROM t LIMIT 100000")
  mkfifo "$work/server.in" "$work/server.out"
  "$bin/remote_query_bench" serve < "$work/server.in" > "$work/server.out" &
  server_pid=$!
  exec {server_in}> "$work/server.in" # the server runs until this closes
  read -r -a login < "$work/server.out" || login=(skip "the server said nothing")
  if [[ ${login[0]} == skip ]]; then
    echo "remote query row skipped: ${login[*]:1}"
    interleave ours shell
  else
    remote=("$bin/remote_query_bench" remote "$db" 100000 "${login[@]}")
    interleave ours shell remote
  fi
  report "query 100k, local service" "$wall_ours" "$rss_ours" "$wall_shell" "$rss_shell" - "$rss_shell" -
  if [[ ${login[0]} != skip ]]; then
    report "query 100k, ssh 127.0.0.1" "$wall_remote" "$rss_remote" "$wall_shell" "$rss_shell" - "$rss_shell" -
  fi
  exec {server_in}>&-
  wait "$server_pid" || true
  rm -f "$db" "$work/server.in" "$work/server.out"
fi

# --- Statement split: SQLAnalysis::splitStatements of a 10 MB script against a 1 MB one ---
# Linear time expected: the 10 MB split within 12x the 1 MB one (the sqlite3 columns of this row
# hold the 1 MB run; process start-up counts on both); peak memory under 8x the 10 MB script.
if section split; then
  "$bin/split_statements_bench" generate "$work/split1.sql" 10000
  "$bin/split_statements_bench" generate "$work/split10.sql" 100000
  split_kib=$(( $(stat -c %s "$work/split10.sql") / 1024 ))
  large=("$bin/split_statements_bench" split "$work/split10.sql")
  small=("$bin/split_statements_bench" split "$work/split1.sql")
  interleave large small
  report "split 10MB vs 1MB script" "$wall_large" "$rss_large" "$wall_small" "$rss_small" 12 "$split_kib" 8
  rm -f "$work/split1.sql" "$work/split10.sql"
fi

# --- Remote SQL import: the remote helper's import of a script with a 1.6 MB value full of ";" ---
# The helper runs on its own (no ssh), beside the shell's .read of the same script, each into a
# new file. Cutting the script is one pass: budget 10x the shell's time (the helper is Python;
# a helper that re-checks the pending text at every ";" takes minutes).
if section remote-import; then
  here=$(cd "$(dirname "$0")" && pwd)
  script="$work/remote-import.sql"
  python3 "$here/remote_import_bench.py" generate "$script"
  helper_import=(sh -c 'rm -f "$1"; exec python3 "$2" run "$3" "$1" "$4" > /dev/null' sh "$work/ours-import.db" \
    "$here/remote_import_bench.py" "$here/../src/database/remote_helper.py" "$script")
  shell_import=(sh -c 'rm -f "$1"; exec sqlite3 "$1" ".read $2"' sh "$work/shell-import.db" "$script")
  interleave helper_import shell_import
  report "remote sql import, 1.6 MB value of ;" "$wall_helper_import" "$rss_helper_import" \
    "$wall_shell_import" "$rss_shell_import" 10 "$rss_shell_import" -
  rm -f "$script" "$work/ours-import.db" "$work/shell-import.db"
fi

# --- Row edit: ContentModel::updateTableCell of row 0 of a 1 GB table, with and without a backup ---
# For information. A cell edit makes no backup of its own; "+ backup" first takes the copy that
# a deletion or a structure change makes (createBackup), so the pair shows what that copy adds on
# a file this size. Both sides start a process and open the file; ours also loads the first page.
# Every run's backup is removed after it, untimed.
if section row-edit; then
  db="$work/rowedit.db"
  "$bin/row_edit_bench" generate "$db" 1073741824
  # Written without syncs: on disk first, or the first commit into it would wait for the gigabyte.
  sync "$db"
  echo
  echo "row edit of a $(( $(stat -c %s "$db") / 1048576 )) MiB table:"
  "$bin/row_edit_bench" edit "$db" | grep -v '^Content load completed'
  "$bin/row_edit_bench" edit "$db" --no-backup | grep -v '^Content load completed'
  rm -f "$work"/rowedit.before-*
  ours=("$bin/row_edit_bench" edit "$db")
  ours_after='rm -f "$work"/rowedit.before-*'
  shell=(sqlite3 "$db" "UPDATE t SET name = 'shell edit' WHERE id = 1")
  bare=("$bin/row_edit_bench" edit "$db" --no-backup)
  interleave ours shell bare
  ours_after=
  report "row edit 1 GB + backup" "$wall_ours" "$rss_ours" "$wall_shell" "$rss_shell" - "$rss_shell" -
  report "row edit 1 GB, no backup" "$wall_bare" "$rss_bare" "$wall_shell" "$rss_shell" - "$rss_shell" -
  rm -f "$db"
fi

# --- Completion warm-up: a user's query while 2,000 tables' columns are read ---
# Its own summary: the queries during the warm-up against the idle one plus one metadata read.
# It exits non-zero when they are over that bound, which fails the run.
if section warmup; then
  echo
  echo "completion warm-up of 2,000 tables:"
  "$bin/warmup_delay_bench" 2000 || { echo "warm-up delay bench over its bound or failed"; over_budget=1; }
fi

# --- The query pane's result pipeline: its own summary line (CPU time of the calling thread) ---
# Budgets: the cache refresh of a 400 x 50 page with 100 KB cells under 100 ms, a sort of
# 100,000 rows under 150 ms; it exits non-zero when over, which fails the run.
if section query-pipeline; then
  echo
  "$bin/query_pipeline_bench" || { echo "query pipeline bench over budget or failed"; over_budget=1; }
fi

# --- Widgets on the GUI thread: their own summary lines (offscreen platform) ---
# Budgets: the grid fill under 100 ms, a sidebar keystroke under 16 ms, in the Structure mode a
# trigger editor keystroke under 16 ms, a 1 MB CREATE statement shown under 100 ms and 2,000
# columns painted under 50 ms, the transfer sheets' actions under 16 ms and the dump sheet's
# opening under 100 ms (each bench exits non-zero when over, which fails the run); start-up is
# reported beside an empty QMainWindow, the floor.
if section widgets; then
  echo
  for widget_bench in grid_fill_bench sidebar_filter_bench query_editor_bench structure_view_bench transfer_sheets_bench startup_bench; do
    if [[ -x "$bin/$widget_bench" ]]; then
      QT_QPA_PLATFORM=offscreen "$bin/$widget_bench" || { echo "$widget_bench over budget or failed"; over_budget=1; }
    fi
  done
  # The single-value editor: opening 100 KB / 1 MB one-line values under 200 ms / 2 s, a keystroke
  # in them under 50 ms / 1 s, one in 1 MB of short lines under 16 ms, and Format JSON on 1 MB
  # within 1.5 x a bare display of its result.
  if [[ -x "$bin/value_editor_bench" ]]; then
    QT_QPA_PLATFORM=offscreen "$bin/value_editor_bench" || { echo "value_editor_bench over budget or failed"; over_budget=1; }
  fi
  # The Content mode: a published page painted under 100 ms, a status-line change under 1 ms, and
  # a 10M-row table's first page within 1.3 x the shell's first LIMIT page plus 50 ms, with no
  # step of the GUI thread over 50 ms.
  if [[ -x "$bin/content_view_bench" ]]; then
    QT_QPA_PLATFORM=offscreen "$bin/content_view_bench" || { echo "content_view_bench over budget or failed"; over_budget=1; }
  fi
fi

# --- results ---
echo
echo "$(cell -40 benchmark) $(cell 8 "ours s") $(cell 9 "ours MiB") $(cell 9 "sqlite3 s") $(cell 11 "sqlite3 MiB") \
$(cell 8 "time ×") $(cell 7 budget) $(cell 10 "memory ×") $(cell 7 budget)"
if ((${#table[@]})); then printf '%s\n' "${table[@]}"; fi
echo "(median time of $runs runs a side, ours and the shell's in turns; memory: the largest peak, × the input"
echo " file's size unless the row names another base)"
if ((over_budget)); then echo "over budget: see the rows marked OVER and the lines above"; fi
exit $over_budget
