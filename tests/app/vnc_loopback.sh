#!/usr/bin/env bash
# Without a display, scripts/screen runs the program on a VNC screen: nothing of it
# (program, X server, VNC server) may listen on an address other than the loopback.
# Usage: vnc_loopback.sh <scripts/screen> <program>
set -euo pipefail
screen=$1
program=$2
for tool in Xvfb x11vnc ss; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps installs it)"; exit 1; }
done
[ -x "$program" ] || { echo "FAIL: no program at $program"; exit 1; }

out=$(mktemp)
cd "$(dirname "$program")"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$screen" "$program" >"$out" 2>&1 &
leader=$!
finish() {
  kill -TERM "$leader" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$leader" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$leader" 2>/dev/null || true
  rm -f "$out"
}
trap finish EXIT

# The script and every process under it.
family() {
  ps -e -o pid=,ppid= | awk -v root="$leader" '
    { parent[$1] = $2 }
    END { for (p in parent) { q = p; while (q != "" && q != root && q in parent && q != 1) q = parent[q];
                              if (q == root) print p } print root }'
}

port=""
for _ in $(seq 300); do
  kill -0 "$leader" 2>/dev/null || { echo "FAIL: scripts/screen ended:"; cat "$out"; exit 1; }
  port=$(sed -n 's/.*VNC screen at localhost:\([0-9]*\).*/\1/p' "$out")
  if [ -n "$port" ] && pgrep -P "$leader" -f "$(basename "$program")" >/dev/null; then break; fi
  port=""
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: no VNC screen announced:"; cat "$out"; exit 1; }
grep -q "ssh -L 5900:localhost:$port " "$out" || { echo "FAIL: no SSH tunnel in the line:"; cat "$out"; exit 1; }
sleep 1 # the program is up; give it the time to open whatever it would open

pids=$(family)
sockets=$(ss -H -ltunp)
vnc_on_loopback=0
status=0
while read -r netid state recvq sendq local peer users; do
  for pid in $pids; do
    case "$users" in *"pid=$pid,"*) ;; *) continue ;; esac
    case "$local" in
      127.*|"[::1]":*) [ "${local##*:}" = "$port" ] && vnc_on_loopback=1 ;;
      *) echo "FAIL: listening on $local ($netid): $users"; status=1 ;;
    esac
  done
done <<<"$sockets"
[ "$vnc_on_loopback" = 1 ] || { echo "FAIL: nothing listens on 127.0.0.1:$port"; echo "$sockets"; status=1; }
[ "$status" = 0 ] && echo "OK: the VNC screen listens on the loopback address only (port $port)"
exit "$status"
