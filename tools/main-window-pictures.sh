#!/bin/sh
# Starts a register server on a fresh database with the demonstration data
# (import, refresh, seeded records), signs in as a demonstration user and
# saves a PNG picture of the main window in every state the picture tool
# knows (tools/pictures/*States.cpp), on the offscreen platform.
#
#   tools/main-window-pictures.sh [BUILD_DIR] [OUTPUT_FOLDER] [STATE_PREFIX]
#
# The screen is 1280 x 800 at 96 dpi; the window fills it as on a desktop.
# PICTURES_LOGON and PICTURES_PASSWORD name another demonstration user.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
output=${2:-pictures}
prefix=${3:-}
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
bin=$build/bin

work=$(mktemp -d)
chmod 700 "$work"
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$bin/register-server" --db "$work/register.db3" --host 127.0.0.1 --port 0 \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
port=
for _ in $(seq 50); do
  port=$(sed -n 's/.*listening on .*:\([0-9]*\).*/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

printf '<?xml version="1.0" encoding="utf-8"?>\r\n<config>\r\n\t<connection>\r\n\t\t<ip>127.0.0.1</ip>\r\n\t\t<port>%s</port>\r\n\t\t<mo_id>0</mo_id>\r\n\t</connection>\r\n</config>\r\n' \
  "$port" >"$work/config.xml"

mkdir -p "$bin/data"
for file in logins.csv MO.csv zakupka.csv reason.csv vendors.csv ls.csv; do cp "$here/demo/$file" "$bin/data/"; done
cd "$work"
"$bin/register-admin" import >/dev/null
"$bin/register-admin" refresh >/dev/null
"$bin/register-admin" seed-demo >/dev/null

printf '{ "screens": [ { "name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96 } ] }\n' \
  >"$work/screen.json"
mkdir -p "$output"
XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
  "$bin/register-pictures" "${PICTURES_LOGON:-ЭГБ1}" "${PICTURES_PASSWORD:-L76HZ54Y}" "$output" $prefix
