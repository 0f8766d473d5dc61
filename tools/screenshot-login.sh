#!/bin/sh
# Starts a register server on a fresh database and the client under a virtual
# X display, and saves a picture of the screen while the login window is up.
#
#   tools/screenshot-login.sh [BUILD_DIR] [OUTPUT] [DPI]
#
# OUTPUT is a .png file or a folder (login.png in it); without it the picture
# goes to BUILD_DIR/pictures/, which git ignores like the whole build folder.
#
# Needs xvfb-run, xwd (x11-apps) and xwdtopnm/pnmtopng (netpbm).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
output=${2:-$build/pictures}
dpi=${3:-96}
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
case $output in *.png) ;; *) output=$output/login.png ;; esac
mkdir -p "$(dirname "$output")"

for tool in xvfb-run xwd xwdtopnm pnmtopng; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

. "$here/tools/local-server.sh"
start_local_server "$build/bin"

# The version option as the client writes it, in the client's own locale.
(cd "$work" && "$build/bin/register-admin" version >/dev/null)

cat >"$work/shoot.sh" <<EOF
cd "$work"
# Qt reads the screen's pixels per inch from the X resources, which a bare
# Xvfb does not set, and would otherwise scale the whole window itself; so
# the DPI is handed over directly and the window scales its size on its own.
XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb QT_FONT_DPI=$dpi QT_ENABLE_HIGHDPI_SCALING=0 \
  "$build/bin/register-client" 2>/dev/null &
client=\$!
# The connection, the version check and the fade-in take about a second.
sleep 3
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$output"
kill \$client
EOF
xvfb-run -a -s "-screen 0 1280x800x24 -dpi $dpi" sh "$work/shoot.sh"
echo "saved $output"
