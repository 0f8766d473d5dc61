#!/bin/bash
# server_load against two register-server programs, side by side in one run:
# the runs alternate so that both meet the same load of the machine.
#   bench/server_load_compare.sh BEFORE_SERVER AFTER_SERVER [ROUNDS] [server_load arguments...]
# e.g. bench/server_load_compare.sh /tmp/base/build/bin/register-server build/bin/register-server 3
set -euo pipefail
before=${1:?the register-server to compare against}
after=${2:?the register-server to measure}
rounds=${3:-3}
shift 3 || shift $#
load=${SERVER_LOAD:-$(dirname "$0")/../build/bin/server_load}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# "requests per second", "errors" and "missing" of both crowds, one line per run.
summarise() {
  awk '/^new connection/ {m="fresh"} /^kept-alive/ {m="kept"} /^a read and a list/ {m=""}
       m && /requests per second/ {r[m]=$4} m && /errors/ {e[m]=$2} m && /missing/ {l[m]=$5}
       END {printf "%10.0f %6d %6d %10.0f %6d %6d\n", r["fresh"], e["fresh"], l["fresh"], r["kept"], e["kept"], l["kept"]}' "$1"
}

printf "%-8s %-6s %10s %6s %6s %10s %6s %6s\n" server round "fresh/s" errors lost "kept/s" errors lost
for ((i = 1; i <= rounds; i++)); do
  for side in before after; do
    program=$before
    [ "$side" = after ] && program=$after
    REGISTER_SERVER=$program "$load" "$@" >"$out/$side.$i" 2>&1 || true
    printf "%-8s %-6s %s\n" "$side" "$i" "$(summarise "$out/$side.$i")"
  done
done | tee "$out/table"
awk 'NR > 1 {n[$1]++; f[$1]+=$3; k[$1]+=$6; e[$1]+=$4+$5+$7+$8}
     END {printf "mean     before %10.0f fresh/s %10.0f kept/s (errors+lost %d)\n", f["before"]/n["before"], k["before"]/n["before"], e["before"];
          printf "mean     after  %10.0f fresh/s %10.0f kept/s (errors+lost %d)\n", f["after"]/n["after"], k["after"]/n["after"], e["after"];
          printf "after/before    %10.3f         %10.3f\n", (f["after"]/n["after"])/(f["before"]/n["before"]), (k["after"]/n["after"])/(k["before"]/n["before"])}' "$out/table"
