#!/usr/bin/env bash
# The share benchmark: builds tools/netshare, prepares a program folder (5,000 reports, 5,000
# clients), and runs bench_share on the local disk and through the simulated share at 0.5 ms and
# 2 ms round trip (100 MB/s, no caching), printing time and requests per action.
#   bench/share.sh [BUILD_DIR]   (a build with -DCAMPIONIX_BENCH=ON; default build/bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
bench="$build/bench/bench_share"
[ -x "$bench" ] || { echo "bench_share is not built in $build (cmake -DCAMPIONIX_BENCH=ON)"; exit 1; }
work=$(mktemp -d)
trap 'for m in "$work"/mnt*; do fusermount3 -u "$m" 2>/dev/null || true; done; rm -rf "$work"' EXIT
mkdir -p "$work/local"
export QT_QPA_PLATFORM=offscreen
"$bench" --prepare "$work/local"
cp "$root/build/test/Campionix/unins000.dll" "$work/local/" 2>/dev/null || true
"$bench" "$work/local" local

if [ ! -e /dev/fuse ] || ! pkg-config --exists fuse3; then
  echo "share: skipped (no /dev/fuse or no libfuse3-dev: the simulated share cannot be mounted here)"
  exit 0
fi
gcc -O2 -Wall -o "$work/netshare" "$root/tools/netshare/netshare.c" $(pkg-config --cflags --libs fuse3) -lpthread
for rtt in 500 2000; do
  back="$work/back$rtt" mnt="$work/mnt$rtt" log="$work/ns$rtt.log"
  mkdir -p "$back" "$mnt"
  cp -a "$work/local/." "$back/"
  # The archives as they were before the local run changed them.
  "$bench" --prepare "$back"
  NETSHARE_RTT_US=$rtt NETSHARE_MBPS=100 NETSHARE_LOG=$log NETSHARE_TRACE="$work/trace$rtt" \
    "$work/netshare" "$back" "$mnt" -f &
  pid=$!
  for _ in $(seq 50); do mountpoint -q "$mnt" && break; sleep 0.1; done
  NETSHARE_PID=$pid NETSHARE_LOG=$log "$bench" "$mnt" "share${rtt}us"
  fusermount3 -u "$mnt"
  wait $pid 2>/dev/null || true
  # How long the saves held the archive's exclusive lock: from the request that took it to the one
  # that let it go, for each pair of lock requests with a report card (13,494 bytes) written between.
  held=$(awk '
    $2 == "setlk" { if (!open) { open = 1; start = $1; card = 0 } else { open = 0; if (card) printf "%.1f\n", ($1 - start) / 1e6 } }
    $2 == "write" && $3 == 13494 && open { card = 1 }' "$work/trace$rtt" | sort -n)
  if [ -n "$held" ]; then
    n=$(echo "$held" | wc -l)
    printf '%-8s exclusive lock held by a save: median %s ms, longest %s ms (%d saves)\n' "share${rtt}us" \
      "$(echo "$held" | sed -n "$(((n + 1) / 2))p")" "$(echo "$held" | tail -1)" "$n"
  fi
done
