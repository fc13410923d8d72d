#!/usr/bin/env bash
# A long fuzz campaign on a shared machine, one worker per call, in chunks.
#   fuzz/campaign.sh <worker> <end, as date -d takes it> <target>...
#   fuzz/campaign.sh --merge <target>...
# Runs the targets' fuzzers from <dir>/bin (copied there from a fuzz build,
# each with <name>.version naming the code it was built from) in chunks of
# at most KISS_CAMPAIGN_CHUNK seconds (default 150; longer chunks suit a
# target that takes long to load its corpus at the start of each) at the
# lowest priority, the first target named that
# has not yet run KISS_CAMPAIGN_GOAL executions (default ten million) with
# its present version, until the end time. When KISS_CAMPAIGN_QUIET names a
# file (there is no default), each chunk waits while that file exists, so
# that benchmarks that create it get a quiet machine. Each
# chunk's executions, edges and outcome are appended to <dir>/log.txt from
# libFuzzer's final statistics; new inputs collect in <dir>/new/<target>
# for a later merge, findings in <dir>/findings. A target with a finding is
# not run again. <dir> is KISS_CAMPAIGN_DIR (default build-campaign). With
# KISS_CAMPAIGN_ROTATE=1 each chunk goes instead to the target under the
# goal that has run the fewest seconds with its present version, so that
# targets too slow for the goal share the time.
# --merge minimises each target's kept corpus together with the campaign's
# new inputs into the kept corpus, as scripts/fuzz.sh --merge does (inputs
# named seed-* stay), and prints the edges the result reaches.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${KISS_CAMPAIGN_DIR:-$root/build-campaign}
if [ "${1:-}" = --merge ]; then
  shift
  for target in "$@"; do
    fresh=$(mktemp -d "$dir/merged.XXXX")
    find "$root/fuzz/corpus/$target" -maxdepth 1 -type f -name 'seed-*' -exec cp {} "$fresh/" \;
    length=()
    [ "$target" != bmp ] && [ "$target" != zarn ] || length=(-max_len=1048576)
    work=$(mktemp -d /dev/shm/kfm.XXXX 2>/dev/null || mktemp -d)
    (cd "$dir" && KISS_FUZZ_SCRATCH="$work" nice -n 19 "$dir/bin/${target}_fuzzer" -merge=1 -timeout=10 \
       -rss_limit_mb=2048 "${length[@]}" "$fresh" "$root/fuzz/corpus/$target" "$dir/new/$target" \
       >"$dir/merge-$target.txt" 2>&1) || { echo "merge $target failed" >&2; tail -n 20 "$dir/merge-$target.txt"; exit 1; }
    rm -rf "$work"
    rm -f "$root/fuzz/corpus/$target"/*
    cp "$fresh"/* "$root/fuzz/corpus/$target/"
    rm -rf "$fresh"
    echo "$target: $(ls "$root/fuzz/corpus/$target" | wc -l) inputs, $(grep -oE 'cov: [0-9]+' "$dir/merge-$target.txt" | tail -n 1)"
  done
  exit 0
fi
[ $# -ge 3 ] || { sed -n '2,4p' "$0" >&2; exit 2; }
worker=$1
end=$(date -d "$2" +%s) || exit 2
shift 2
goal=${KISS_CAMPAIGN_GOAL:-10000000}
quiet=${KISS_CAMPAIGN_QUIET:-}
chunk=${KISS_CAMPAIGN_CHUNK:-150}
[[ "$chunk" =~ ^[1-9][0-9]*$ ]] || { echo "KISS_CAMPAIGN_CHUNK must be a whole number of seconds" >&2; exit 2; }
mkdir -p "$dir/findings" "$dir/run-$worker"
log="$dir/log.txt"
# Short scratch directories on a memory file system where there is one.
scratch_root=/dev/shm
[ -d "$scratch_root" ] && [ -w "$scratch_root" ] || scratch_root=/tmp

seconds_run() {  # seconds logged for a target and version
  awk -v t="$1" -v v="$2" '$3 == t && $4 == v { sum += $8 + 0 } END { print sum + 0 }' "$log" 2>/dev/null || echo 0
}

executed() {  # executions without a finding logged for a target and version
  awk -v t="$1" -v v="$2" '$3 == t && $4 == v && $7 == "ok" { sum += $5 } END { print sum + 0 }' "$log" 2>/dev/null ||
    echo 0
}

while :; do
  while [ -n "$quiet" ] && [ -e "$quiet" ]; do sleep 10; done
  now=$(date +%s)
  left=$((end - now))
  [ "$left" -ge 20 ] || break
  target=
  for name in "$@"; do
    bin="$dir/bin/${name}_fuzzer"
    [ -x "$bin" ] || continue
    version=$(cat "$dir/bin/$name.version")
    grep -q "^[^ ]* [^ ]* $name $version .* finding" "$log" 2>/dev/null && continue
    [ "$(executed "$name" "$version")" -lt "$goal" ] || continue
    if [ "${KISS_CAMPAIGN_ROTATE:-0}" = 1 ]; then
      spent=$(seconds_run "$name" "$version")
      if [ -z "$target" ] || [ "$spent" -lt "$least" ]; then
        target=$name
        least=$spent
      fi
      continue
    fi
    target=$name
    break
  done
  [ -z "$target" ] || version=$(cat "$dir/bin/$target.version")
  [ -n "$target" ] || break
  seconds=$((left < chunk ? left : chunk))
  # The binary is copied once a chunk, so that a new version can be put in
  # place while a chunk runs.
  run="$dir/run-$worker"
  # It keeps its name, which tells others that a fuzzer runs.
  cp "$dir/bin/${target}_fuzzer" "$run/${target}_fuzzer"
  mkdir -p "$dir/new/$target"
  length=()
  [ "$target" != bmp ] && [ "$target" != zarn ] || length=(-max_len=1048576)
  work=$(mktemp -d "$scratch_root/kf$worker.XXXX")
  (cd "$run" && KISS_FUZZ_SCRATCH="$work" nice -n 19 "./${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 "${length[@]}" -entropic_scale_per_exec_time=1 -dict="$root/fuzz/kiss.dict" \
     -artifact_prefix="$dir/findings/$target-" -print_final_stats=1 "$dir/new/$target" "$root/fuzz/corpus/$target" \
     >"$run/chunk.log" 2>&1)
  status=$?
  rm -rf "$work"
  runs=$(awk '/^stat::number_of_executed_units/ { print $2 }' "$run/chunk.log")
  edges=$(grep -oE 'cov: [0-9]+' "$run/chunk.log" | tail -n 1 | cut -d' ' -f2)
  outcome=ok
  if [ "$status" != 0 ]; then
    outcome=finding
    cp "$run/chunk.log" "$dir/findings/$target-$(date +%s).log"
  fi
  echo "$(date -u +%FT%TZ) w$worker $target $version ${runs:-0} ${edges:-?} $outcome ${seconds}s" >>"$log"
done
