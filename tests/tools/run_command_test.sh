#!/usr/bin/env bash
# tools/run.sh driven in tmux at 80x24: six units at time scale 2 (unpaced: six paced units serve
# no scale above 1, which the run command refuses first), each idle screen by TAB and its
# digit, unit 3 by keypad mode, a sample placed with F2 and taken out again, one refused, two
# outputs named on the status line, the setup's report options walked without an error, the
# power cut with F3 (nine new processes, the old ones gone, the units reset), then Ctrl-C: done
# within 15 s with status 0, the outputs counted, and nothing left behind.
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
    "tools/run.sh --root $root --time-scale 2 --no-pace; echo \$? > $work/status; sleep 600"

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

# Outputs show on the status line with their tools/outputs numbers: the version key and the
# print screen each queue a transmission.
await "No output sent yet" 10
tmux send-keys -t "$session" C-v
await "Last output: transmission 1: " 30
await "Reload" 30
tmux send-keys -t "$session" C-d
await "Last output: transmission 2: " 30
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
pids=$(descendants "$pane")
tmux send-keys -t "$session" C-c
for _ in $(seq 150); do [ -f "$work/status" ] && break; sleep 0.1; done
[ -f "$work/status" ] || fail "not done within 15 s of Ctrl-C"
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status")"
# The kept sandbox's outputs are counted at the end.
screen | grep -qF "The run sent 2 output(s)." || fail "no count of the outputs at the end"
for pid in $pids; do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
    [ -z "$state" ] || [ "$state" = Z ] || fail "process $pid ($(cat /proc/$pid/comm)) left"
done
left=$(find "$root/dev" \( -type l -o -type p \) 2>/dev/null || true)
[ -z "$left" ] || fail "left in the sandbox: $left"
echo "PASS"
