#!/bin/sh
# Writes one file of every export kind from a register server with the
# demonstration data, converts each to PDF with LibreOffice headless, and
# each PDF page to a PNG picture, to look at them as a user would.
#
#   tools/export-pdf.sh [BUILD_DIR] [OUTPUT_FOLDER]
#
# Installs libreoffice-calc-nogui (and poppler-utils for the pictures) from
# Debian when they are missing; ./run and ./test never need them.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
output=${2:-export-pdf}
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
bin=$build/bin

missing=
command -v soffice >/dev/null 2>&1 || missing="$missing libreoffice-calc-nogui"
command -v pdftoppm >/dev/null 2>&1 || missing="$missing poppler-utils"
if [ -n "$missing" ]; then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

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

rm -rf "$output"
mkdir -p "$output"
"$bin/register-exports" ЭОКБ 9MJDNFTX "$output"

# LibreOffice keeps its profile in the home folder; a fresh one per run.
HOME=$work soffice --headless --norestore --convert-to pdf --outdir "$output" "$output"/*.xlsx >/dev/null 2>&1
# The upload file: ";" between fields, '"' around them, Windows-1251 (34).
HOME=$work soffice --headless --norestore --infilter='Text - txt - csv (StarCalc):59,34,34' --convert-to pdf \
  --outdir "$output" "$output"/*.csv >/dev/null 2>&1
for pdf in "$output"/*.pdf; do
  pdftoppm -r 60 -png "$pdf" "${pdf%.pdf}"
done
ls "$output"
