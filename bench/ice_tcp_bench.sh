#!/usr/bin/env bash
# Media over ICE-TCP through the relay port against ICE over UDP, on loopback in a private network
# namespace (needs root for unshare and nftables). Prints both paths' figures and TCP/UDP ratios.
# Usage: bench/ice_tcp_bench.sh [RUNS (default 1)] [WINDOW_SECONDS (default 20)]
# Environment: BUILD (default build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
[ "$(id -u)" = 0 ] || { echo "needs root (unshare -n, nft)" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
exec unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$build/bench/ice_tcp_bench" "$@"
