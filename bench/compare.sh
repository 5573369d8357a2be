#!/usr/bin/env bash
# Times whole tivara-cli commands against the numpy/pandas references in
# bench/reference/ (what a researcher would otherwise write), side by side.
#
#   bench/compare.sh [-n PAIRS] [--no-check] [--big] [BUILD_DIR]
#
# Builds nothing: BUILD_DIR (default build/) must hold src/cli/tivara-cli.
# Prepares its inputs once in a temporary folder: a 1 M-sample gaze file from a
# seeded simulation, 100 random target points, and a seeded sweep of 4
# accuracies × 30 participants (120 participants, the default radius 2°). Then it
# checks once that each reference agrees with Tivara where it must
# (bench/reference/check.py; skip with --no-check), and times each pair of
# commands in interleaved runs, Tivara then reference, PAIRS times (default 10)
# after one untimed warm-up pair. Each run's wall time and peak RSS are taken by
# a small timer around its start and wait, the same on both sides; the last row (a
# C++ program that prints a line) shows that floor.
#
# Prints one row per work: the medians of the wall times, their ratio
# (reference / Tivara: how many times faster Tivara is) and the largest peak RSS
# of each side, with the load average before and after. --big also measures
# tivara-cli analyze on 10 M samples (time and peak RSS, Tivara only).
#
# Python is Debian's /usr/bin/python3 with python3-numpy, python3-pandas,
# python3-scipy and python3-shapely.
set -euo pipefail

pairs=10 check=1 big=0 build=build
while (($#)); do
    case $1 in
        -n) pairs=$2; shift ;;
        --no-check) check=0 ;;
        --big) big=1 ;;
        -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
        *) build=$1 ;;
    esac
    shift
done

here=$(cd "$(dirname "$0")" && pwd)
ref=$here/reference
cli=$(cd "$build" && pwd)/src/cli/tivara-cli
targets=$(cd "$here/.." && pwd)/tests/fixtures/lrvt/face_targets.csv
py=/usr/bin/python3

[[ -x $cli ]] || { echo "compare.sh: no $cli; build tivara-cli first" >&2; exit 1; }
for tool in g++ "$py"; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done
missing=()
for module in numpy pandas scipy shapely; do
    "$py" -c "import $module" 2>/dev/null || missing+=("python3-$module")
done
if ((${#missing[@]})); then
    echo "compare.sh: $py lacks ${missing[*]}; install with" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
fi

tmp=$(mktemp -d /tmp/tivara-compare.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# The references' bytecode is cached as a researcher's would be, outside the repository.
unset PYTHONDONTWRITEBYTECODE
export PYTHONPYCACHEPREFIX=$tmp/pycache
# No cfg.ini here: every command runs on the default settings.
mkdir -p "$tmp/work" "$tmp/prep" "$tmp/out"
cd "$tmp/work"

echo "preparing inputs in $tmp" >&2
log=$tmp/prep/log
quiet() { "$@" >>"$log" 2>&1 || { echo "compare.sh: failed: $*" >&2; cat "$log" >&2; exit 1; }; }
# 1 participant × 200 runs × 1000 samples × 5 target points: 1 M rows.
printf '[simulationSettings]\nsampleSize = 1\nrunsPerSample = 200\nfps = 1000\n' \
    >"$tmp/prep/gaze.ini"
quiet "$cli" simulate --config "$tmp/prep/gaze.ini" --targets "$targets" --seed 1 \
    --output "$tmp/prep/gaze"
gaze=$(echo "$tmp"/prep/gaze/*/acc*/vpn1.csv)
"$py" -c 'import numpy as np, sys
rng = np.random.default_rng(1)
xy = np.column_stack([rng.uniform(120, 520, 100), rng.uniform(90, 390, 100)])
np.savetxt(sys.argv[1], xy, delimiter=",", header="X,Y", comments="", fmt="%r")' \
    "$tmp/prep/points100.csv"
quiet "$cli" sweep --targets "$targets" --accuracy 0.5,1,1.5,2 --radius 2 --seed 1 \
    --output "$tmp/prep/sweep"
sweep=$(echo "$tmp"/prep/sweep/*)
printf '#include <cstdio>\nint main() { std::puts("hello"); }\n' >"$tmp/prep/hello.cpp"
quiet g++ -O2 -o "$tmp/prep/hello" "$tmp/prep/hello.cpp"
# Times one command from its start (posix_spawn, as hyperfine starts one) to its end and
# writes "<wall µs> <peak RSS KiB>" into a file: only the start and the wait lie between
# the two clock readings.
cat >"$tmp/prep/timed.cpp" <<'EOF_TIMED'
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
extern char** environ;
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 127;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const long long us =
        (end.tv_sec - start.tv_sec) * 1000000LL + (end.tv_nsec - start.tv_nsec) / 1000;
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "%lld %ld\n", us, usage.ru_maxrss);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
EOF_TIMED
quiet g++ -O2 -o "$tmp/prep/timed" "$tmp/prep/timed.cpp"

figures="tables and figures vs tables only"
noFigures=()
if "$cli" summarize --help | grep -q -- --no-figures; then
    noFigures=(--no-figures) figures="tables only"
fi

names=(
    "default simulation, 5 target points"
    "LRVT drawing of 100 random points, JSON out"
    "analysis of 1 M samples"
    "summarize, 120 participants ($figures)"
    "tivara-cli --help vs a C++ program printing a line"
)

# Sets cmd to the command of row ROW for SIDE (t: Tivara, r: reference), writing under OUT.
set_cmd() {
    local out=$3
    case $1$2 in
        0t) cmd=("$cli" simulate --targets "$targets" --seed 1 --output "$out") ;;
        0r) cmd=("$py" "$ref/simulate.py" --targets "$targets" --seed 1 --output "$out") ;;
        1t) cmd=("$cli" aois --targets "$tmp/prep/points100.csv" --json "$out.json") ;;
        1r) cmd=("$py" "$ref/aois.py" --targets "$tmp/prep/points100.csv" --json "$out.json") ;;
        2t) cmd=("$cli" analyze --gaze "$gaze" --targets "$targets" --no-ellipse --output "$out") ;;
        2r) cmd=("$py" "$ref/analyze.py" --gaze "$gaze" --targets "$targets" --output "$out") ;;
        3t) cmd=("$cli" summarize "$sweep" "${noFigures[@]}" --output "$out") ;;
        3r) cmd=("$py" "$ref/summarize.py" "$sweep" --output "$out") ;;
        4t) cmd=("$cli" --help) ;;
        4r) cmd=("$tmp/prep/hello") ;;
        big) cmd=("$cli" analyze --gaze "$tmp/prep/gaze10M.csv" --targets "$targets" --no-ellipse
                  --output "$out") ;;
    esac
}

# Runs the command of ROW SIDE with output under OUT (and its stdout in OUT.stdout);
# on failure shows what it said and stops.
run() {
    set_cmd "$@"
    "${prefix[@]}" "${cmd[@]}" >"$3.stdout" 2>"$tmp/stderr" || {
        echo "compare.sh: failed: ${cmd[*]}" >&2
        cat "$3.stdout" "$tmp/stderr" >&2
        exit 1
    }
}

# Appends "<wall µs> <peak RSS KiB>" of one run of ROW SIDE to FILE.
timed() {
    local file=$1 out=$tmp/out/run
    shift
    prefix=("$tmp/prep/timed" "$tmp/rss")
    run "$@" "$out"
    prefix=()
    cat "$tmp/rss" >>"$file"
    rm -rf "$out" "$out.json" "$out.stdout"
}
prefix=()

if ((check)); then
    echo "checking the references against Tivara" >&2
    c=$tmp/check
    mkdir -p "$c"
    for i in 0 1 2 3; do
        run "$i" t "$c/t$i"
        run "$i" r "$c/r$i"
    done
    "$py" "$ref/check.py" simulate "$(echo "$c"/t0/*/acc*)" "$(echo "$c"/r0/acc*)" "$targets"
    "$py" "$ref/check.py" aois "$c/t1.json" "$c/r1.json"
    "$py" "$ref/check.py" analyze "$(echo "$c"/t2/*/Classification/*.csv)" "$c/t2.stdout" \
        "$(echo "$c"/r2/Classification/*.csv)" "$c/r2.stdout"
    "$py" "$ref/check.py" summarize "$(echo "$c"/t3/*/Summary)" "$c/r3/Summary"
    rm -rf "$c"
fi

median() {
    sort -n | awk '{ v[NR] = $1 }
        END { m = int((NR + 1) / 2); print NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2 }'
}
largest() { sort -n | tail -n 1; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $pairs pairs per row" >&2
table="| work | Tivara (ms) | reference (ms) | ratio | Tivara peak RSS (MB) "
table+="| reference peak RSS (MB) | load |"
table+=$'\n|---|---|---|---|---|---|---|'
for i in "${!names[@]}"; do
    echo "timing: ${names[$i]}" >&2
    timed /dev/null "$i" t
    timed /dev/null "$i" r
    for ((k = 0; k < pairs; ++k)); do
        timed "$tmp/t$i" "$i" t
        timed "$tmp/r$i" "$i" r
    done
    mt=$(cut -d' ' -f1 "$tmp/t$i" | median) mr=$(cut -d' ' -f1 "$tmp/r$i" | median)
    rt=$(cut -d' ' -f2 "$tmp/t$i" | largest) rr=$(cut -d' ' -f2 "$tmp/r$i" | largest)
    table+=$'\n'$(awk -v n="${names[$i]}" -v mt="$mt" -v mr="$mr" -v rt="$rt" -v rr="$rr" \
        -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
        printf "| %s | %.1f | %.1f | %.1f× | %.1f | %.1f | %s |", n, mt / 1000, mr / 1000,
               mr / mt, rt / 1024, rr / 1024, load }')
done
echo "$table"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if ((big)); then
    big_gaze=$tmp/prep/gaze10M.csv
    { cat "$gaze"; for _ in 2 3 4 5 6 7 8 9 10; do tail -n +2 "$gaze"; done; } >"$big_gaze"
    timed "$tmp/big" big ""
    read -r us kib <"$tmp/big"
    awk -v us="$us" -v kib="$kib" -v rows="$(($(wc -l <"$big_gaze") - 1))" 'BEGIN {
        printf "tivara-cli analyze of %d samples: %.2f s, peak RSS %.0f MB\n", rows, us / 1e6,
               kib / 1024 }'
fi
