#!/bin/sh
# Writes one file of every export kind from a register server with the
# demonstration data, converts each to PDF with LibreOffice headless, and
# each PDF page to a PNG picture, to look at them as a user would, and
# prints how large the printed words come out (tools/print-sizes.py).
#
#   tools/export-pdf.sh [BUILD_DIR] [OUTPUT_FOLDER]
#
# Installs libreoffice-calc-nogui (and poppler-utils for the pictures and the
# sizes) from Debian when they are missing; ./run and ./test never need them.
# The templates' Arial is drawn in Liberation Sans and the workbooks' default
# Calibri, which sets the unit of the column widths, in Carlito: both have
# the widths of the fonts the readers' Windows draws. They are unpacked from
# Debian's fonts-liberation2 and fonts-crosextra-carlito into the build folder
# and shown to LibreOffice alone, so that no other program of the machine
# changes its fonts.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
output=${2:-$build/export-pdf}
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

fonts=$build/export-fonts
for package in fonts-liberation2 fonts-crosextra-carlito; do
  [ -f "$fonts/$package.unpacked" ] && continue
  mkdir -p "$fonts"
  if (cd "$fonts" && apt-get download "$package" >/dev/null 2>&1 && dpkg-deb -x "$package"_*.deb .); then
    touch "$fonts/$package.unpacked"
  else
    echo "export-pdf: no $package; its font is drawn in the machine's substitute" >&2
  fi
done
cat >"$fonts/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$fonts/usr/share/fonts</dir>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <cachedir>$fonts/cache</cachedir>
</fontconfig>
EOF
export FONTCONFIG_FILE="$fonts/fonts.conf"

. "$here/tools/local-server.sh"
start_local_server "$bin"

load_demo_data "$here" "$bin"
cd "$work"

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
python3 "$here/tools/print-sizes.py" "$output"
