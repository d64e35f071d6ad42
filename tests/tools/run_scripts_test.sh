#!/usr/bin/env bash
# tools/run.sh with two units driven in tmux, and pc8537's script commands as a new user would
# try them: fill_and_wait on unit 1 followed to its external wait (the panel shows the remote
# operation while the watch is connected), its log and first block, continue and done; then
# long_wait suspended, resumed and cancelled; then Ctrl-C ends the run with status 0.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v tmux >/dev/null || { source tools/prerequisites.sh; need_packages tmux; }

work=$(mktemp -d /tmp/quorvel8537-scripttest.XXXXXX)
session=q8537-scripttest-$$
root=$work/root
export TMUX_TMPDIR=$work
pc8537=${QUORVEL_BUILD_DIR:-build}/tools/pc8537
watcher=""
fail() { echo "FAIL: $*"; tmux capture-pane -p -t "$session" 2>/dev/null || true; exit 1; }
finish() {
    [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
    tmux kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

tmux new-session -d -s "$session" -x 80 -y 24 "tools/run.sh --root $root --units 2; echo \$? > $work/status; sleep 600"
screen() { tmux capture-pane -p -t "$session"; }
await() {
    for _ in $(seq $(( $2 * 10 ))); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "no \"$1\" within $2 s"
}
pc() { "$pc8537" --root "$root" "$@"; }
# Asks for slot 0's status until it shows the text (at most $2 s).
await_status() {
    for _ in $(seq "$2"); do
        pc script status 0 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 1
    done
    fail "slot 0's status never showed \"$1\": $(pc script status 0 2>&1)"
}

await "Reload" 300
# The link may come up a little after the idle screen.
sent=""
for _ in $(seq 6); do sent=$(pc script run 0 tools/scripts/fill_and_wait.txt 2>&1) && break; sent=""; sleep 1; done
[ -n "$sent" ] || fail "script run failed"
"$pc8537" --root "$root" script watch 0 > "$work/watch" 2>&1 &
watcher=$!
await "Remote Operation" 20
for _ in $(seq 180); do grep -qF "external wait active" "$work/watch" && break; sleep 1; done
grep -qF "external wait active" "$work/watch" || fail "no external wait: $(cat "$work/watch")"
kill -INT "$watcher"
wait "$watcher" || true
watcher=""
for name in Step PressureWaitStart PressureWaitEnd PressureStable; do
    grep -qF "$name" "$work/watch" || fail "watch printed no $name: $(cat "$work/watch")"
done
log=$(pc script log 0)
echo "$log" | grep -qF "PressureStable" || fail "log: $log"
block=$(pc script block 0 0 0)
echo "$block" | head -1 | grep -qF "table 0 block 0: 2 signals" || fail "block: $block"
pc script continue 0 >/dev/null
await_status "state done" 30
pc script done 0 >/dev/null
await_status "state idle" 10
# A long wait: held, going on again, cancelled (the terminating part runs).
pc script run 0 tools/scripts/long_wait.txt >/dev/null
await_status "state running, step 1" 10
pc script suspend 0 >/dev/null
await_status "(suspended)" 10
pc script resume 0 >/dev/null
pc script cancel 0 >/dev/null
await_status "state cancelled" 30
pc script log 0 | grep -qF "Cancel" || fail "no Cancel in the log"
pc script done 0 >/dev/null
await_status "state idle" 10
# Back to local: the idle screen, then Ctrl-C ends the run.
await "Reload" 30
tmux send-keys -t "$session" C-c
for _ in $(seq 150); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "run ended with status $(cat "$work/status" 2>/dev/null)"
echo "script commands: ok"
