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
  NETSHARE_RTT_US=$rtt NETSHARE_MBPS=100 NETSHARE_LOG=$log "$work/netshare" "$back" "$mnt" -f &
  pid=$!
  for _ in $(seq 50); do mountpoint -q "$mnt" && break; sleep 0.1; done
  NETSHARE_PID=$pid NETSHARE_LOG=$log "$bench" "$mnt" "share${rtt}us"
  fusermount3 -u "$mnt"
  wait $pid 2>/dev/null || true
done
