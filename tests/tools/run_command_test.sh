#!/usr/bin/env bash
# tools/run.sh driven in tmux at 80x24: six units at time scale 2 (unpaced: six paced units serve
# no scale above 1, which the run command refuses first), each idle screen by TAB and its
# digit, unit 3 by keypad mode, a sample placed with F2 and taken out again, one refused, the
# outputs named on the status line, the setup's report options walked without an error, the
# power cut with F3 (nine new processes, the old ones gone, the units reset), pc8537's query and
# a restart request (the program started again), then Ctrl-C: done within 15 s with status 0,
# the outputs counted, and nothing left behind. Before the power cut: the service mode's first
# prompt and the quality tests (the status LED's blink on the state line, the USB test with the
# stick of F6). Unit 1 starts with a method-B pair of data files (--data): Ctrl-P prints the
# recutting report over both runs. A PC session runs a remote analysis on unit 2 to its density
# and cancels another. Then the launcher killed by SIGHUP and by SIGKILL: nothing of
# the run left within 10 s, and a new run on the same root shows its idle screens.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v tmux >/dev/null || { source tools/prerequisites.sh; need_packages tmux; }

work=$(mktemp -d /tmp/quorvel8537-runtest.XXXXXX)
session=q8537-runtest-$$
root=$work/root
export TMUX_TMPDIR=$work
fail() { echo "FAIL: $*"; tmux capture-pane -p -t "$session" 2>/dev/null || true; exit 1; }
finish() {
    tmux kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

ipc_ids() { ipcs -s -m 2>/dev/null | awk '$2 ~ /^[0-9]+$/ {print $2}' | sort; }

tools/run.sh --units 6 --time-scale 2 </dev/null >"$work/refused" 2>&1 && fail "a paced scale the chain cannot serve was taken"
grep -qF "at most 1); add --no-pace" "$work/refused" || fail "no reason for the refused scale: $(cat "$work/refused")"
tmux new-session -d -s "$session" -x 80 -y 24 \
    "tools/run.sh --root $root --time-scale 2 --no-pace --data 1:tests/reports/data/foam-b1 --data 1:tests/reports/data/foam-b2; echo \$? > $work/status; sleep 600"

screen() { tmux capture-pane -p -t "$session"; }
# Waits up to $2 seconds for the panel to show the text.
await() {
    for _ in $(seq $(( $2 * 10 ))); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "no \"$1\" within $2 s"
}

await "Unit1 SN1001" 300
await "Reload" 120
for unit in 1 2 3 4 5 6; do
    tmux send-keys -t "$session" Tab "$unit"
    await "Unit$unit SN100$unit" 20
    await "Reload" 20
done
tmux send-keys -t "$session" Tab 1
await "Unit1 SN1001" 20
tmux send-keys -t "$session" C-p
await "Queuing print job" 20
await "Reload" 20
tmux send-keys -t "$session" C-k
await "KEYPAD MODE" 10
tmux send-keys -t "$session" a c 3
await "Unit3 SN1003" 20
tmux send-keys -t "$session" C-k

# Every process of the run: the descendants of the pane's shell.
descendants() { local c; for c in $(pgrep -P "$1"); do echo "$c"; descendants "$c"; done; }
pane=$(tmux display -p -t "$session" '#{pane_pid}')
named() { local p; for p in $(descendants "$pane"); do if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$1" ]; then echo "$p"; fi; done; }
program() { named quorvel8537; }
sim=$(named sim8537)
tr '\0' ' ' <"/proc/$sim/cmdline" | grep -qF -- "--time-scale 2 " || fail "the units run without the time scale"
for pid in $(program); do
    tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "QUORVEL_TIME_SCALE=2" || fail "the program runs without the time scale"
done
running=$(program | wc -l)
[ "$running" = 9 ] || fail "$running processes of the program, not 9"

# What the simulated units did, as their log says.
await_log() {
    for _ in $(seq 100); do
        grep -qF -- "$1" "$root/sim8537.log" && return 0
        sleep 0.1
    done
    fail "the units' log has no \"$1\""
}
tmux send-keys -t "$session" Tab 3
await "Unit3 SN1003" 20
tmux send-keys -t "$session" F2
await "Sample in unit 3, cm3 (0 empties)" 10
tmux send-keys -t "$session" 2 . 5 0 BSpace Enter
await "2.5 cm3 placed in the cell of unit 3" 10
await_log "unit 3: sample 2.5 cm3"
# Esc leaves the entry without a line; 0 empties the cell.
tmux send-keys -t "$session" F2 7 Escape F2 0 Enter
await "The cell of unit 3 emptied" 10
await_log "unit 3: sample 0 cm3"
grep -qF "sample 7" "$root/sim8537.log" && fail "a cancelled entry reached the units"
# A sample the cell cannot hold: the units refuse it, and the panel says so and why.
tmux send-keys -t "$session" F2 1 2 Enter
await "Refused, nothing placed: unit 3: a sample of 12 cm3 does not fit its 10 cm3 cell" 10

# Outputs show on the status line with their tools/outputs numbers: the recutting report's print
# job, then the version key and the print screen each queue a transmission.
outputs=${QUORVEL_BUILD_DIR:-build}/tools/outputs
await "Last output: print job 1 queued" 10
tmux send-keys -t "$session" C-v
await "Last output: transmission 2: " 30
await "Reload" 30
tmux send-keys -t "$session" C-d
await "Last output: transmission 3: " 30
await "Reload" 30

# The setup menu's report options with the default settings, one option after the other: the
# printer is the sandbox's default driver, and no option shows an error.
tmux send-keys -t "$session" C-u
await "Set-up Type?" 20
tmux send-keys -t "$session" C-n
await "Report Options" 10
tmux send-keys -t "$session" Enter
await "Anls Display Mode?" 10
for option in "Request Sample ID?" "Request Description?" "Print Report?" "Transmit Report?" \
              "E-mail Report?" "Printer?"; do
    tmux send-keys -t "$session" Enter
    await "$option" 10
done
await "Generic/Text only" 10
screen | grep -qF "ERR" && fail "the report options show an error"
# ESCAPE leaves the setup with nothing changed.
tmux send-keys -t "$session" Escape
await "Reload" 20

# The service mode: Ctrl-B, then Esc within a second, the service code ('.' types its dashes),
# the dialog's first prompt, Esc.
tmux send-keys -t "$session" C-b Escape
await "Password:" 10
tmux send-keys -t "$session" 2 9 5 . 3 1 8 . 2 7 6
await "***********" 10
tmux send-keys -t "$session" Enter
await "Nominal cell volume:" 20
tmux send-keys -t "$session" Escape
await "Reload" 20
# The quality tests: Ctrl-B, Ctrl-W (finish), their code, the menu. The status LED blinks on the
# state line under the panel; Enter walks the rest of the group back to the menu.
tmux send-keys -t "$session" C-b C-w
await "Password:" 10
tmux send-keys -t "$session" 4 2 . 9 3 . 5 8 Enter
await "Quality Test?" 20
tmux send-keys -t "$session" Enter
await "Status LED?" 10
tmux send-keys -t "$session" C-n C-n Enter
await "status blink" 10
tmux send-keys -t "$session" C-n Enter
await "Power LED?" 10
tmux send-keys -t "$session" Enter Enter Enter Enter Enter Enter Enter Enter
await "Analysis Test" 20
# The CPU group's USB test with the run's stick, put in with F6.
tmux send-keys -t "$session" C-n C-n
await "CPU Test" 10
tmux send-keys -t "$session" Enter Enter Enter
await "USB?" 10
tmux send-keys -t "$session" C-n Enter
await "Insert, then Enter" 10
tmux send-keys -t "$session" F6
await "stick in" 10
tmux send-keys -t "$session" Enter
await "Passed" 20
tmux send-keys -t "$session" Enter
await "Remove, then Enter" 10
tmux send-keys -t "$session" Enter
await "Quality Test?" 10
tmux send-keys -t "$session" C-w
await "Reload" 20

old=$(program | sort)
tmux send-keys -t "$session" F3
await "Power cut: 9 processes killed, the units reset" 20
await_log "power cut and restored"
for pid in $old; do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
    [ -z "$state" ] || fail "process $pid still there after the power cut"
done
await "Unit1 SN1001" 300
await "Reload" 120
new=$(program | sort)
[ "$(echo "$new" | wc -l)" = 9 ] || fail "$(echo "$new" | wc -l) processes after the restart, not 9"
[ -z "$(comm -12 <(echo "$old") <(echo "$new"))" ] || fail "processes kept over the power cut"
# The PC's side: the legend names it, the query answers from the running program.
pc8537=${QUORVEL_BUILD_DIR:-build}/tools/pc8537
await "PC link: " 10
# The program's link may come up a little after its idle screen: the query is asked again
# until it answers (each ask waits 5 s for its answer).
answer=""
for _ in $(seq 6); do answer=$("$pc8537" --root "$root" query 2>&1) && break; answer=""; done
[ -n "$answer" ] || fail "pc8537 query failed"
echo "$answer" | grep -qF "state 1 (done)" || fail "query: $answer"
echo "$answer" | grep -qF "application 8537 V2.01" || fail "query: $answer"
echo "$answer" | grep -qF "boot loader 8537 BOOT V1.03" || fail "query: $answer"
# A PC session on the services: the configuration, then a short remote analysis of a 2 cm3
# sample placed in unit 2 (no purge, one cycle, each pressure after a fixed 30 s): running at
# once, ended with the sample's density, and done (idle); then a second start cancelled (the
# unit cancelled once idle) and done.
config=$("$pc8537" --root "$root" config) || fail "pc8537 config failed"
echo "$config" | grep -qx "done 1" || fail "config: $config"
echo "$config" | grep -qx "unit.1.serial 1002" || fail "config: $config"
echo "$config" | grep -qx "unit.1.version 0.9" || fail "config: $config"
tmux send-keys -t "$session" Tab 2
await "Unit2 SN1002" 20
await "Reload" 60
tmux send-keys -t "$session" F2 2 Enter
await "2 cm3 placed in the cell of unit 2" 10
# Waits up to $2 seconds for unit 2's remote state $1; the last state report is in $state.
await_remote() {
    local remote=""
    for _ in $(seq $(( $2 * 2 ))); do
        state=$("$pc8537" --root "$root" state) || state=""
        remote=$(awk '$1 == "unit.1.remote_state" {print $2}' <<<"$state")
        [ "$remote" = "$1" ] && return 0
        sleep 0.5
    done
    fail "remote state ${remote:-none}, not $1 within $2 s"
}
"$pc8537" --root "$root" start 1 iPurges=0 iCycles=1 iEndBy=1 flIntervalTime=30 >/dev/null ||
    fail "pc8537 start failed"
state=$("$pc8537" --root "$root" state) || state=""
grep -qx "unit.1.remote_state 1" <<<"$state" ||
    fail "not running after the start: $(grep unit.1 <<<"$state" | tr '\n' ' '); the program's log: $(tail -5 "$root/quorvel8537.log")"
await_remote 2 240
# 5 g of the sound record in 2 cm3.
density=$(awk '$1 == "unit.1.density" {print $2}' <<<"$state")
awk -v d="$density" 'BEGIN { exit !(d > 2.495 && d < 2.505) }' || fail "density ${density:-none}, not 2.5 g/cm3"
"$pc8537" --root "$root" done 1 >/dev/null || fail "pc8537 done failed"
"$pc8537" --root "$root" state | grep -qx "unit.1.remote_state 0" || fail "not idle after done"
"$pc8537" --root "$root" start 1 iPurges=0 iCycles=1 >/dev/null || fail "pc8537 start failed"
"$pc8537" --root "$root" state | grep -qx "unit.1.remote_state 1" || fail "not running after the second start"
"$pc8537" --root "$root" cancel 1 >/dev/null || fail "pc8537 cancel failed"
await_remote 3 60
"$pc8537" --root "$root" done 1 >/dev/null || fail "pc8537 done failed"
"$pc8537" --root "$root" state | grep -qx "unit.1.remote_state 0" || fail "not idle after done"
await "Reload" 60
# A restart request: the program ends at the next connection and the run starts it again.
old=$(program | sort)
"$pc8537" --root "$root" restart app >/dev/null || fail "pc8537 restart app failed"
await "boot selection: application" 20
await "started again" 20
await "Unit1 SN1001" 300
await "Reload" 120
[ "$(program | wc -l)" = 9 ] || fail "$(program | wc -l) processes after the restart request, not 9"
[ -z "$(comm -12 <(echo "$old") <(program | sort))" ] || fail "processes kept over the restart"
pids=$(descendants "$pane")
tmux send-keys -t "$session" C-c
for _ in $(seq 150); do [ -f "$work/status" ] && break; sleep 0.1; done
[ -f "$work/status" ] || fail "not done within 15 s of Ctrl-C"
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status")"
# The kept sandbox's outputs are counted at the end.
count=$("$outputs" "$root" --count)
[ "$count" -ge 3 ] || fail "$count outputs, not the three sent"
screen | grep -qF "The run sent $count output(s)." || fail "no count of the outputs at the end"
for pid in $pids; do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
    [ -z "$state" ] || [ "$state" = Z ] || fail "process $pid ($(cat /proc/$pid/comm)) left"
done
left=$(find "$root/dev" \( -type l -o -type p \) 2>/dev/null || true)
[ -z "$left" ] || fail "left in the sandbox: $left"
# The report of unit 1's two runs, among the outputs.
sent=""
for n in $(seq 50); do sent+=$("$outputs" "$root" "$n" 2>/dev/null) || break; done
for text in "Analysis Prior to Recutting" "Repeat Analysis After Recutting" "Open Cell Volume:"; do
    grep -qF -- "$text" <<<"$sent" || fail "no \"$text\" in the outputs"
done

# The launcher killed from outside, by a hang-up and outright: within 10 s nothing of the run is
# left, and the next run on the same root starts and shows its idle screens.
start_run() {
    session=q8537-runtest-$$-$1
    tmux new-session -d -s "$session" -x 80 -y 24 \
        "tools/run.sh --root $root --time-scale 2 --no-pace; echo \$? > $work/status-$1; sleep 600"
    await "Unit1 SN1001" 300
    await "Reload" 120
    pane=$(tmux display -p -t "$session" '#{pane_pid}')
}
for signal in HUP KILL; do
    start_run "$signal"
    launcher=$(named run8537)
    [ -n "$launcher" ] || fail "no launcher under the pane"
    pids=$(descendants "$pane")
    [ "$(program | wc -l)" = 9 ] || fail "$(program | wc -l) processes of the program, not 9"
    kill -"$signal" "$launcher"
    for _ in $(seq 100); do
        alive=""
        for pid in $pids; do
            state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
            if [ -n "$state" ] && [ "$state" != Z ]; then
                alive="$alive $pid($(cat "/proc/$pid/comm" 2>/dev/null || true))"
            fi
        done
        [ -z "$alive" ] && break
        sleep 0.1
    done
    [ -z "$alive" ] || fail "left 10 s after SIG$signal to the launcher:$alive"
done
start_run again
tmux send-keys -t "$session" Tab 6
await "Unit6 SN1006" 20
await "Reload" 20
tmux send-keys -t "$session" C-c
for _ in $(seq 150); do [ -f "$work/status-again" ] && break; sleep 0.1; done
[ "$(cat "$work/status-again" 2>/dev/null)" = 0 ] || fail "the run after the killed launchers did not end with 0"
echo "PASS"
