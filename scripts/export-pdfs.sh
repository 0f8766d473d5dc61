#!/usr/bin/env bash
# Writes one file of every export through the export tests, converts each
# workbook to PDF with LibreOffice (installed here when missing) and leaves
# them in the folder given (default: build/export-samples) to be looked at.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/export-samples}")"
if ! command -v soffice >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends libreoffice-calc-nogui
fi
cmake --build build --target export_upload_tests export_lists_tests export_comparison_tests export_statistics_tests
rm -rf "$out" && mkdir -p "$out"
EXPORT_SAMPLES_DIR="$out" ctest --test-dir build -R "^(UploadTest|DrugListTest|AllMOListTest|ComparisonTest|StatisticsTest|RecordCountTest)\." -j4 >/dev/null
cd "$out"
for f in *.xlsx; do
  soffice --headless --convert-to pdf --outdir "$out" "$f" >/dev/null 2>&1
done
ls -1 "$out"
