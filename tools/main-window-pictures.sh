#!/bin/sh
# Starts a register server on a fresh database with the demonstration data
# (import, refresh, seeded records), signs in as a demonstration user and
# saves a PNG picture of the main window in every state the picture tool
# knows (tools/pictures/*States.cpp), on the offscreen platform.
#
#   tools/main-window-pictures.sh [BUILD_DIR] [OUTPUT_FOLDER] [STATE_PREFIX]
#
# Without OUTPUT_FOLDER the pictures go to BUILD_DIR/pictures/, which git ignores.
#
# The screen is 1280 x 800 at 96 dpi; the window fills it as on a desktop.
# PICTURES_LOGON and PICTURES_PASSWORD name another demonstration user.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
output=${2:-$build/pictures}
prefix=${3:-}
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
bin=$build/bin

. "$here/tools/local-server.sh"
start_local_server "$bin"

load_demo_data "$here" "$bin"
cd "$work"

printf '{ "screens": [ { "name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96 } ] }\n' \
  >"$work/screen.json"
mkdir -p "$output"
XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
  "$bin/register-pictures" "${PICTURES_LOGON:-ЭГБ1}" "${PICTURES_PASSWORD:-L76HZ54Y}" "$output" $prefix
