#!/usr/bin/env bash
# Installs what it needs, builds every libFuzzer target with clang (the build also checks the
# core libraries' lock contracts, as the tsa build of scripts/run-sanitizers.sh does) and runs
# each for a bounded time, as many at once as the machine has cores (each target is
# single-threaded). A target's output is printed when it ends; any finding fails the run.
# A target's own libFuzzer flags come from <target>.options beside its program (copied there
# from its source folder): "flag = value" lines under "[libfuzzer]", '#' starts a comment.
# Usage: scripts/run-fuzzers.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
secs="${1:-30}"
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
shopt -s nullglob
logs=build-fuzz/logs
mkdir -p "$logs"
targets=()
for f in build-fuzz/fuzzers/*; do
  [ -f "$f" ] && [ -x "$f" ] && [[ "$f" != *.options ]] && targets+=("$f")
done

# The flags of a target's .options file, one "-flag=value" per line.
target_flags() {
  local file="$1.options" line section=""
  [ -f "$file" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%%#*}"
    line="$(echo "$line" | tr -d '[:space:]')"
    [ -z "$line" ] && continue
    if [[ "$line" == \[*\] ]]; then
      section="$line"
    elif [ "$section" = "[libfuzzer]" ]; then
      echo "-$line"
    fi
  done <"$file"
}

run_one() {
  local f="$1" name corpus
  name="$(basename "$f")"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  local seeds=() flags=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  mapfile -t flags < <(target_flags "$f")
  echo "flags: ${flags[*]}" >"$logs/$name.log"
  "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${flags[@]}" "$corpus" \
    "${seeds[@]}" >>"$logs/$name.log" 2>&1
}

queue=()   # running targets, oldest first, as "pid name"
failed=0
finish_oldest() {  # waits for the oldest running target and prints its output
  local pid="${queue[0]%% *}" name="${queue[0]#* }" rc=0
  queue=("${queue[@]:1}")
  wait "$pid" || rc=$?
  echo "== fuzz $name for ${secs}s: exit $rc"
  grep -E "^(flags: -|stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR|SUMMARY)" \
    "$logs/$name.log" || true
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$logs/$name.log"
    failed=$((failed + 1))
  fi
}

slots="$(nproc)"
for f in "${targets[@]}"; do
  while [ "${#queue[@]}" -ge "$slots" ]; do finish_oldest; done
  run_one "$f" &
  queue+=("$! $(basename "$f")")
done
while [ "${#queue[@]}" -gt 0 ]; do finish_oldest; done
echo "fuzz: ${#targets[@]} targets ran, $failed failed"
[ "$failed" -eq 0 ]
