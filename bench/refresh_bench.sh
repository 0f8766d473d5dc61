#!/usr/bin/env bash
# Times `register-admin refresh` of a 30,000-drug, 5,000-supplier register on
# a fresh server, then a second refresh (every row an update).
# Builds nothing: it uses the programs of an existing build.
#
#   bench/refresh_bench.sh [BUILD_DIR]      (default: build)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
bin="$build/bin"
for program in register-server register-admin; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build first" >&2; exit 1; }
done

work="$(mktemp -d /tmp/refresh-bench-XXXXXX)"
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the tool, so that its data/ folder is ours and not the build's.
cp "$bin/register-admin" "$work/"
python3 "$here/gen_register.py" "$work/data"

"$bin/register-server" --db "$work/register.db3" --host 127.0.0.1 --port 0 >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q "listening on" "$work/server.out" 2>/dev/null && break
  sleep 0.05
done
port="$(sed -n 's/.*listening on .*:\([0-9]*\).*/\1/p' "$work/server.out" | head -n 1)"
[[ -n "$port" ]] || { echo "the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
printf '<config><connection><ip>127.0.0.1</ip><port>%s</port><mo_id>0</mo_id></connection></config>\n' "$port" \
  >"$work/config.xml"

cd "$work"
for run in "fresh server" "second refresh"; do
  echo "== $run"
  start=$(date +%s.%N)
  /usr/bin/time -f "register-admin cpu: user %U s, system %S s" ./register-admin refresh
  end=$(date +%s.%N)
  printf 'wall time: %.2f s\n' "$(echo "$end - $start" | bc)"
done
