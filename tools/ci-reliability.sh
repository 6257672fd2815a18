#!/usr/bin/env bash
# The reliability runs CI makes besides ctest: each fuzz target for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer, starting from its committed seed corpus.
# The kill test (500 kills) and the monkey (200,000 steps) already run inside ctest, in the
# plain and in the sanitizer build.
#
#   tools/ci-reliability.sh          what CI runs: 60 seconds per fuzz target
#   tools/ci-reliability.sh --long   on demand: 15 minutes per fuzz target, then the kill
#                                    test and the monkey ten times longer in build-asan, on
#                                    new random seeds (ctest runs them on fixed ones)
#
# SU_FUZZ_SECONDS overrides the time per fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

long=0
if [ "${1:-}" = "--long" ]; then
  long=1
fi
seconds=${SU_FUZZ_SECONDS:-$([ "$long" = 1 ] && echo 900 || echo 60)}

packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "reliability: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

CXX=clang++-14 cmake -S . -B build-fuzz -DSU_WERROR=ON -DSU_FUZZ=ON -DSU_BUILD_TESTS=OFF -DSU_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_store_file fuzz_score_text fuzz_review_file fuzz_drive

# The targets run side by side; each finds its new inputs in a scratch directory, so the
# committed seeds stay as they are, and leaves any input that fails it in build-fuzz/.
targets=(store_file score_text review_file drive)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=("-dict=fuzz/$target.dict")
  echo "reliability: fuzzing $target for ${seconds}s" >&2
  ./build-fuzz/fuzz/fuzz_"$target" "${dict[@]}" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="build-fuzz/$target-" \
    "$scratch/$target" "fuzz/corpus/$target" >"$scratch/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
    echo "reliability: $target: ${runs:-?} inputs, no finding" >&2
  else
    failed=1
    echo "reliability: $target found a fault:" >&2
    tail -n 60 "$scratch/$target.log" >&2
  fi
done
[ "$failed" = 0 ] || exit 1

# A fuzz run stopped with an interrupt ends without its exit handlers: fuzz_drive's data
# folder (named for its process) must still go once the run has ended.
./build-fuzz/fuzz/fuzz_drive -max_total_time=60 "$scratch/drive" fuzz/corpus/drive \
  >"$scratch/stopped.log" 2>&1 &
stopped=$!
folders() { ls -d /dev/shm/su-fuzz-drive-"$stopped"-* "${TMPDIR:-/tmp}"/su-fuzz-drive-"$stopped"-* 2>/dev/null || true; }
for _ in $(seq 100); do
  [ -n "$(folders)" ] && break
  sleep 0.1
done
if [ -z "$(folders)" ]; then
  kill "$stopped" 2>/dev/null || true
  echo "reliability: fuzz_drive made no data folder of its own" >&2
  exit 1
fi
kill -INT "$stopped"
wait "$stopped" || true
for _ in $(seq 50); do
  [ -z "$(folders)" ] && break
  sleep 0.1
done
if [ -n "$(folders)" ]; then
  echo "reliability: an interrupted fuzz_drive left $(folders) behind" >&2
  exit 1
fi
echo "reliability: an interrupted fuzz_drive left nothing behind" >&2

if [ "$long" = 1 ]; then
  if [ ! -d build-asan ]; then
    echo "reliability: no build-asan; run .ci/run once for the longer kill test and monkey" >&2
    exit 1
  fi
  SU_CRASH_KILLS=5000 SU_MONKEY_STEPS=2000000 SU_CRASH_SEED=random SU_MONKEY_SEED=random \
    ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 3600 \
    -R 'CrashTest|MonkeyTest'
fi
