#!/usr/bin/env bash
# Runs the instrument on this machine: the simulated units on the sandbox's chain port, then the
# program with its front panel drawn in this terminal. Quit with Ctrl-C or Ctrl-].
#   tools/run.sh [--root DIR] [--units N] [--normal|--reverse] [--sample CM3] [--chamber CM3]
#                [--high-pressure] [--serials S1,S2,...] [--time-scale X] [--no-pace]
#                [--no-printer] [--no-receiver] [--factory-reset] [--fault UNIT:KIND[=VALUE]]...
#                [--data UNIT:FILE]...
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat >&2 <<'USAGE'
usage: tools/run.sh [options]
  --root DIR         keep the sandbox in DIR (default: a new temporary directory, removed after)
  --units N          units on the chain, 1 to 6 (default 6)
  --normal|--reverse plumbing direction of every unit
  --sample CM3       sample volume in every cell
  --chamber CM3      nominal cell volume of every unit
  --high-pressure    units of the high-pressure range
  --serials S1,...   serial numbers in chain order
  --time-scale X     program and units run X seconds per real second (default 1); paced, the
                     chain's line stays at its real 19200 baud, so X is held to what the chain
                     serves: at most 20, 5, 3, 2, 2 and 1 for one to six units; --no-pace lifts it
  --no-pace          bytes on the chain take no line time (default: 19200 baud)
  --no-printer       no USB printer (default: one is plugged in; jobs queue either way)
  --no-receiver      nothing on the transmission port (default: a receiver asserts DSR)
  --factory-reset    leave the factory-reset marker before the program starts
  --fault UNIT:KIND[=VALUE]
                     (repeatable) a fault of one unit, as the simulator takes it:
                     silent garbled wrong-address no-ack delay=MS leak=FRACTION
                     supply-low[=PSIG] stuck=VALVE, the boot loader's faults
                     (the README lists them), model=TEXT,
                     version=TEXT, no-app
  --data UNIT:FILE   (repeatable) FILE put into the data directory of unit UNIT (1 to 6) before
                     the start, each newer than the one before: the unit starts with it as its
                     last run (the files of tests/reports/data/ are foam runs)
Keys: see the legend under the panel; F2 places a sample in the shown unit's cell, F3 cuts the
power, F4 sends a line to the external port, F5 sets the shown unit's temperature, F6 puts the
USB stick (<root>/usb-stick/) in or takes it out. The program's output goes to
<root>/quorvel8537.log, the units' to <root>/sim8537.log.
The PC's side of the remote link, from a second terminal: build/tools/pc8537 --root <root> query
(the legend shows the line; give --root DIR to know the root beforehand).
USAGE
    exit 2
}

root="" units=6 pace=--pace sim_args=() printer=1 receiver=1 factory_reset=0 data_args=() scale=1
# Only the names here: the simulator's own parser checks the values (sim8537 --check, below).
while [ $# -gt 0 ]; do
    case "$1" in
        --root) [ $# -ge 2 ] && [ -n "$2" ] || usage; root=$2; shift 2 ;;
        --units) [ $# -ge 2 ] || usage; units=$2; shift 2 ;;
        --normal|--reverse|--high-pressure) sim_args+=("$1"); shift ;;
        --sample|--chamber|--serials|--time-scale|--fault) [ $# -ge 2 ] || usage; sim_args+=("$1" "$2")
            if [ "$1" = --time-scale ]; then scale=$2; fi
            shift 2 ;;
        --no-pace) pace=""; shift ;;
        --no-printer) printer=0; shift ;;
        --no-receiver) receiver=0; shift ;;
        --factory-reset) factory_reset=1; shift ;;
        --data) [ $# -ge 2 ] || usage; data_args+=("$2"); shift 2 ;;
        *) usage ;;
    esac
done
# Paced, the line keeps its real time while the program's time-outs and readings shrink with the
# scale: above these, measured for each number of units (tests/analysis/paced_chain_bench.cpp),
# the results drift past 0.01 % of the cell or the units no longer answer in time.
max_paced=(0 20 5 3 2 2 1)
if [ -n "$pace" ] && [[ "$units" =~ ^[1-6]$ ]] &&
    ! awk -v x="$scale" -v m="${max_paced[$units]}" 'BEGIN { exit !(x <= m) }'; then
    echo "tools/run.sh: at --time-scale $scale the paced chain of $units unit(s) cannot keep up" \
         "(at most ${max_paced[$units]}); add --no-pace to run the line without its line time" >&2
    exit 2
fi
[ -t 0 ] && [ -t 1 ] || { echo "tools/run.sh: needs a terminal" >&2; exit 2; }

source tools/prerequisites.sh
need_packages cmake g++ googletest libbenchmark-dev
# A test hands its own configured build tree.
build=${QUORVEL_BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] && [ -n "${QUORVEL_BUILD_DIR:-}" ] ||
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorvel8537 sim8537 run8537 pc8537 >/dev/null
# Only for listing what the run sent out; the run goes on without it.
cmake --build "$build" -j "$(nproc)" --target outputs >/dev/null 2>&1 || true
# One time scale for the units and the program, from the sandbox's environment (the platform
# refuses a bad one at the start of every program, the check's included).
export QUORVEL_TIME_SCALE=$scale
"$build/tools/sim8537" --check --units "$units" $pace "${sim_args[@]}" || usage
# The units' serial numbers: --serials, else the simulator's 1001, 1002, ...
serials=()
for ((i = 0; i < ${#sim_args[@]}; i++)); do
    [ "${sim_args[$i]}" = --serials ] && IFS=, read -r -a serials <<<"${sim_args[$((i + 1))]}"
done
for data_arg in "${data_args[@]}"; do
    unit=${data_arg%%:*} file=${data_arg#*:}
    [[ "$data_arg" == *:* && "$unit" =~ ^[1-6]$ ]] && [ "$unit" -le "$units" ] ||
        { echo "tools/run.sh: --data $data_arg: UNIT:FILE with a unit of the chain" >&2; exit 2; }
    [ -f "$file" ] || { echo "tools/run.sh: --data $data_arg: no such file" >&2; exit 2; }
done

made_root=""
if [ -z "$root" ]; then
    root=$(mktemp -d /tmp/quorvel8537-run.XXXXXX)
    made_root=$root
else
    mkdir -p "$root"
fi
root=$(cd "$root" && pwd)
[ "$root" != "/" ] || { echo "tools/run.sh: refusing / as the sandbox" >&2; exit 2; }

# The printer is its device; the receiver is the DSR line the host build reads for the port
# from the sandbox's control files (a pseudo-terminal has no modem lines of its own).
mkdir -p "$root/dev/usb" "$root/.platform/modem"
if [ "$printer" = 1 ]; then : >"$root/dev/usb/lp0"; else rm -f "$root/dev/usb/lp0"; fi
dsr=256  # TIOCM_DSR
# The board's image brings the printer drivers; the sandbox gets two stand-ins (a driver named
# with '/' is kept with '\' in its place), so that the setup menu's driver choice has some.
filters="$root/var/opt/lib/print_filters"
if [ ! -d "$filters" ]; then
    mkdir -p "$filters"
    for driver in 'Generic\Text only' 'Generic\PostScript'; do
        echo "printer driver stand-in" >"$filters/$driver"
    done
fi
# The board's image comes with a driver chosen; the sandbox's default is the text printer.
if [ ! -L "$root/var/opt/lib/print_filter" ]; then
    ln -s "$filters/Generic\Text only" "$root/var/opt/lib/print_filter"
fi
echo $((receiver ? dsr : 0)) >"$root/.platform/modem/${root//\//%}%dev%ttyAM0"
# The board's application file is the program itself: the PC's query reports its CRC.
mkdir -p "$root/opt/bin"
cp "$build/quorvel8537" "$root/opt/bin/zdx_app.bin"
# The USB stick's file system, with the quality test's three marker files.
if [ ! -d "$root/usb-stick" ]; then
    mkdir -p "$root/usb-stick"
    : >"$root/usb-stick/Pass1"; : >"$root/usb-stick/Pass2"; : >"$root/usb-stick/Pass3"
fi
# What a factory reset leaves for the program to find.
if [ "$factory_reset" = 1 ]; then
    mkdir -p "$root/var/opt/lib"
    : >"$root/var/opt/lib/zdx_reset"
fi
# The data files asked for, in their order, each a second newer than the one before and newer
# than any file the unit kept: the last one is the unit's newest run.
stamp=$(date +%s)
for data_arg in "${data_args[@]}"; do
    unit=${data_arg%%:*} file=${data_arg#*:}
    serial=${serials[$((unit - 1))]:-$((1000 + unit))}
    dir="$root/var/opt/lib/8537/data/$serial"
    mkdir -p "$dir"
    cp "$file" "$dir/$(basename "$file")"
    stamp=$((stamp + 1))
    touch -d "@$stamp" "$dir/$(basename "$file")"
done

sim_pid=""
saved_tty=$(stty -g 2>/dev/null || true)
cleanup() {
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    # What the run made in the sandbox's /dev: the units' links and FIFOs, the panel's links.
    for f in ttyAM0 ttyAM1 lcd kpd interconnect_in interconnect_out; do
        [ -L "$root/dev/$f" ] || [ -p "$root/dev/$f" ] && rm -f "$root/dev/$f"
    done
    if [ -n "$made_root" ]; then rm -rf "$made_root"; fi
}
trap cleanup EXIT
# A closed terminal or a kill ends the run through the cleanup above.
trap 'exit 129' HUP
trap 'exit 143' TERM

"$build/tools/sim8537" --root "$root" --units "$units" $pace "${sim_args[@]}" \
    >"$root/sim8537.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    [ -L "$root/dev/ttyAM1" ] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$root/sim8537.log" >&2; exit 1; }
    sleep 0.1
done

status=0
"$build/tools/run8537" --root "$root" --program "$build/quorvel8537" \
    --log "$root/quorvel8537.log" || status=$?
# A launcher killed outright could not give the terminal back (its guard ended the program).
if [ "$status" -gt 128 ] && [ -n "$saved_tty" ]; then
    stty "$saved_tty" 2>/dev/null || true
    printf '\033[?25h\033[?1049l'
fi
if [ -n "$made_root" ]; then
    echo "The print jobs, transmission records, HTML files and mails went with the temporary sandbox."
else
    echo "The sandbox is kept in $root (program log: $root/quorvel8537.log)."
    echo "Print jobs and transmission records: $root/.platform/print_jobs.log; mails:" \
         "$root/.platform/commands.log; HTML files: $root/var/www/<serial>/."
    count=$("$build/tools/outputs" "$root" --count 2>/dev/null || echo "?")
    echo "The run sent $count output(s). List them with $build/tools/outputs $root; show one with" \
         "$build/tools/outputs $root N (add --raw for the bytes as sent)."
fi
exit $status
