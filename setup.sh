#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian machine.
#
#   ./setup.sh run [navi options]   build what it runs, make the demo data kit (again only when what it is
#                                   made from changed), start the navigator; with --help only its options
#   ./setup.sh test                 build the test tree (warnings are errors), run every test and fuzz target
#   ./setup.sh build                only build the release tree
#   ./setup.sh fuzz [SECONDS]       run every libFuzzer target SECONDS (default 600) each
#   ./setup.sh tsan                 build the ThreadSanitizer tree (build/tsan) and run the tests of the
#                                   code that threads share
#   ./setup.sh deps                 only install the Debian packages
#
# Environment: BUILD_DIR (default build/release or build/test), JOBS,
# FUZZ_TOTAL_SECONDS (the test run's shared fuzzing budget, default 300),
# TEST_SHARDS (processes per test program in the test run, default 3; 0 runs
# every test in a process of its own).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}

# ccache (when installed) shares objects between clones and trees of this
# machine: paths are taken relative to the clone, and the precompiled test
# headers are cached too.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# Phases of a long command, each printed with its time as it ends, and all of
# them again at the end.
PHASES=()
PHASE_NAME=""
PHASE_START=0
phase() {   # name (empty: close the running phase)
  local now; now=$(date +%s)
  if [ -n "$PHASE_NAME" ]; then
    local t=$(( now - PHASE_START ))
    PHASES+=("$(printf '%-34s %4d:%02d' "$PHASE_NAME" $((t / 60)) $((t % 60)))")
    echo "setup: -- $PHASE_NAME done in $((t / 60)) min $((t % 60)) s"
  fi
  PHASE_NAME=$1
  PHASE_START=$now
  [ -z "$PHASE_NAME" ] || echo "setup: -- $PHASE_NAME"
}
phase_summary() {
  echo "setup: phases (min:s)"
  local p
  for p in "${PHASES[@]}"; do echo "  $p"; done
}

# The tests that skipped, each with the reason the test gave: from the test
# programs' reports where the tests ran in shares, else from ctest's log.
skipped_tests() {   # build dir
  local log="$1/Testing/Temporary/LastTest.log" list
  if compgen -G "$1/test-reports/*.xml" >/dev/null; then
    list=$(awk '
      function attr(line, key,   m) {
        if (!match(line, key "=\"[^\"]*\"")) return ""
        m = substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
        return m
      }
      /<testcase / { name = attr($0, "classname") "." attr($0, "name") }
      /<skipped message="/ {
        m = attr($0, "message")
        sub(/^[^&]*&#x0A;/, "", m)
        sub(/^Skipped&#x0A;/, "", m)
        gsub(/&#x0A;/, " ", m); gsub(/&quot;/, "\"", m); gsub(/&apos;/, "\047", m)
        gsub(/&lt;/, "<", m); gsub(/&gt;/, ">", m); gsub(/&amp;/, "\\&", m)
        printf "  %s: %s\n", name, (m == "" || m == "Skipped" ? "(no reason given)" : m)
      }
    ' "$1"/test-reports/*.xml | sort -u)
  else
    [ -f "$log" ] || return 0
    list=$(awk '
      /^[0-9]+\/[0-9]+ Test: / { name = $3 }
      /: Skipped$/ && name != "" { if ((getline nxt) > 0 && !(name in why)) why[name] = nxt }
      /\[  SKIPPED \]/ && name != "" { skipped[name] = 1 }
      END { for (t in skipped) printf "  %s: %s\n", t, (t in why && why[t] != "" ? why[t] : "(no reason given)") }
    ' "$log" | sort)
  fi
  [ -n "$list" ] || return 0
  echo "setup: $(printf '%s\n' "$list" | wc -l) tests skipped:"
  printf '%s\n' "$list"
}

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  zlib1g-dev libsdl2-dev libpng-dev libfreetype-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libespeak-ng-dev espeak-ng-data espeak-ng libsamplerate0-dev
  fonts-wqy-zenhei fonts-wqy-microhei fonts-dejavu-core unicode-data rime-data-stroke rime-data-pinyin-simp
  libzinnia-dev tegaki-zinnia-simplified-chinese
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg62-turbo-dev
  libosmium2-dev libprotozero-dev libbz2-dev libexpat1-dev
  xvfb xauth clang libclang-rt-14-dev lld
)

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  echo "setup: installing Debian packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# lld links the large sanitizer-built test programs in a fraction of the
# time the default linker takes.
LINK_ARGS=()
if command -v ld.lld >/dev/null; then
  LINK_ARGS=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
             -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi

configure() {   # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "${LINK_ARGS[@]}" "$@" >/dev/null
}

# The release tree: what the navigator and the tools run from.  Warnings
# are errors in the test tree, which every change goes through; here they
# stay warnings, so another compiler's new ones cannot stop a build.
# Line tables are debug information enough for a profile of the benchmarks.
release_tree() {
  configure "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DGVM_TESTS=OFF
}

# The test tree: clang with AddressSanitizer, UndefinedBehaviorSanitizer and
# the coverage libFuzzer needs, so the tests and the fuzz targets share one
# build of everything.  The code is optimised a little (-O1: the sanitized
# tests run in half the time), the test files are not (they compile in a
# third of the time); assertions stay on, warnings are errors, and the
# benchmarks are built (not run) so they keep building.
test_tree() {
  CC=clang CXX=clang++ configure "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
    -DGVM_SANITIZE=ON -DGVM_FUZZ=ON -DGVM_WERROR=ON -DGVM_TESTS=ON -DGVM_BENCH=ON \
    -DGVM_TEST_SHARDS=${TEST_SHARDS:-3}
}

# One libFuzzer target for SECONDS on its corpus under the fuzz tree; its
# log's end and non-zero when it found a fault.
fuzz_one() {   # target, seconds, fuzz tree
  local name corpus
  name=$(basename "$1")
  corpus="$3/corpus/$name"; mkdir -p "$corpus"
  "$1" -max_total_time="$2" -rss_limit_mb=2048 "$corpus" > "$3/$name.log" 2>&1 && return 0
  tail -50 "$3/$name.log"
  echo "setup: $name found a fault"
  return 1
}

# Runs the libFuzzer targets of the test tree (built here when missing) with
# their corpus under it.  fuzz SECONDS each: every target for SECONDS;
# fuzz SECONDS total: the targets share SECONDS evenly, never less than
# FUZZ_MIN_SECONDS (5) each, so past SECONDS / 5 targets the fuzzing takes
# 5 s a target instead.
FUZZ_MIN_SECONDS=5
fuzz() {
  local secs=$1 mode=$2
  [ -n "$(find "$ROOT/tests/fuzz" -name "*.cpp" -print -quit 2>/dev/null)" ] || return 0
  local fdir=${FUZZ_BUILD_DIR:-build/test}
  test_tree "$fdir"
  cmake --build "$fdir" -j "$JOBS" --target fuzz_all
  local targets=("$fdir"/bin/fuzz_*)
  [ -x "${targets[0]}" ] || return 0
  # JOBS targets run side by side; a total budget is the sum of the targets'
  # times.
  local per=$secs
  if [ "$mode" = total ]; then
    per=$(( secs / ${#targets[@]} ))
    [ "$per" -ge "$FUZZ_MIN_SECONDS" ] || per=$FUZZ_MIN_SECONDS
    echo "setup: ${#targets[@]} fuzz targets, ${per} s each ($(( per * ${#targets[@]} )) s of fuzzing," \
      "$JOBS side by side)"
  fi
  local f name running=0 failed=0
  for f in "${targets[@]}"; do
    if [ "$running" -ge "$JOBS" ]; then
      wait -n || failed=1
      running=$((running - 1))
      [ "$failed" -eq 0 ] || break
    fi
    name=$(basename "$f")
    echo "setup: fuzzing $name for ${per}s"
    fuzz_one "$f" "$per" "$fdir" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  [ "$failed" -eq 0 ] || exit 1
}

# The demo data kit in build/demo-kit, made again only when what it is made
# from changed: the data kit command, or the installed packages it reads
# (dictionaries, fonts, speech data).
KIT_PACKAGES=(rime-data-stroke rime-data-pinyin-simp fonts-wqy-zenhei fonts-wqy-microhei espeak-ng-data)
demo_kit() {   # release tree
  local kit="$ROOT/build/demo-kit" stamp_file="$ROOT/build/demo-kit.stamp" stamp had=""
  stamp="$(sha1sum "$1/bin/navi-datakit" | cut -d' ' -f1) $(dpkg-query -W -f='${Package}=${Version} ' \
    "${KIT_PACKAGES[@]}" 2>/dev/null || true)"
  [ -f "$stamp_file" ] && had=$(cat "$stamp_file")
  if [ "$stamp" = "$had" ] && [ -f "$kit/NAVIMAP.BRV" ]; then
    echo "setup: the demo data kit in $kit is up to date"
    return 0
  fi
  rm -f "$stamp_file"
  mkdir -p "$kit"
  "$1/bin/navi-datakit" --out "$kit"
  printf '%s\n' "$stamp" > "$stamp_file"
}

cmd=${1:-run}
[ $# -gt 0 ] && shift
case "$cmd" in
  deps) deps ;;
  build)
    deps
    dir=${BUILD_DIR:-build/release}
    release_tree "$dir"
    # The build's output is kept in build.log; it has no warning, and one
    # that appears is counted at the end.
    rc=0
    cmake --build "$dir" -j "$JOBS" 2>&1 | tee "$dir/build.log" || rc=$?
    [ "$rc" -eq 0 ] || exit "$rc"
    warnings=$(grep -c "warning:" "$dir/build.log" || true)
    [ "$warnings" -eq 0 ] || echo "setup: the release build printed $warnings warnings (see $dir/build.log)"
    ;;
  run)
    deps
    dir=${BUILD_DIR:-build/release}
    release_tree "$dir"
    # --help: only the launcher, for its options, and no kit.
    for a in "$@"; do
      case "$a" in
        --help|-h)
          cmake --build "$dir" -j "$JOBS" --target navi >/dev/null
          exec "$dir/bin/navi" --help ;;
      esac
    done
    # Only what this command runs: the library, the launcher, the data kit
    # command and the stand-in libraries (`./setup.sh build` adds the rest).
    cmake --build "$dir" -j "$JOBS" --target gvm_runnable
    demo_kit "$dir"
    exec "$dir/bin/navi" --data "$ROOT/build/demo-kit" "$@"
    ;;
  fuzz)
    deps
    fuzz "${1:-600}" each
    ;;
  tsan)
    # ThreadSanitizer cannot share a tree with AddressSanitizer: a tree of
    # its own, only the test programs of the code that threads share (the
    # demonstration drive's worker, the platform's clock and queue).  Not
    # part of the test run: it builds the libraries a second time.
    deps
    dir=${BUILD_DIR:-build/tsan}
    CC=clang CXX=clang++ configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGVM_TSAN=ON -DGVM_TESTS=ON \
      -DGVM_WERROR=ON
    cmake --build "$dir" -j "$JOBS" --target test_hmi_screens_map_demo test_platform
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
    export GVM_TEST_OUT=${GVM_TEST_OUT:-$ROOT/$dir/test-out}
    "$dir/bin/test_hmi_screens_map_demo"
    "$dir/bin/test_platform"
    ;;
  test)
    phase "installing packages"
    deps
    dir=${BUILD_DIR:-build/test}
    phase "building the test tree (clang; ASan, UBSan, fuzz targets)"
    test_tree "$dir"
    cmake --build "$dir" -j "$JOBS"
    phase "running the tests"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    rc=0
    rm -rf "$dir/test-reports"
    # A test that fails is run once more before it counts: LeakSanitizer's
    # tracer now and then crashes at a program's exit (a signal in the
    # sanitizer itself, after every test passed).  A fault of ours fails twice.
    (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 900 --repeat until-pass:2) || rc=$?
    skipped_tests "$dir"
    [ "$rc" -eq 0 ] || { phase ""; phase_summary; exit "$rc"; }
    # The test tree's libFuzzer targets, sharing one time budget.
    phase "running the fuzz targets"
    FUZZ_BUILD_DIR=$dir fuzz "${FUZZ_TOTAL_SECONDS:-300}" total
    phase ""
    phase_summary
    ;;
  *) echo "usage: $0 run|test|build|fuzz|tsan|deps" >&2; exit 2 ;;
esac
