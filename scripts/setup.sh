# Sourced by ./run and ./test: installs the Debian packages the build needs
# when any is missing, then configures and builds into build/ (or, for the
# sanitizer run, into build-sanitize/).

REQUIRED_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libx11-dev qt6-translations-l10n
  libcurl4-openssl-dev nlohmann-json3-dev libpugixml-dev libicu-dev
  libsqlite3-dev libboost-dev libssl-dev zlib1g-dev
  libminizip-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3-openpyxl
  fonts-wine fonts-paratype fonts-dejavu-core
  xvfb xauth curl locales
)

install_missing_packages() {
  local missing=()
  for p in "${REQUIRED_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y --no-install-recommends "${missing[@]}" ||
      { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
  fi
}

# ccache, when installed, makes a build of unchanged sources nearly free, also
# from another checkout on the same machine (paths are taken relative to it).
compiler_launcher() {
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  fi
}

build_project() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $(compiler_launcher)
  cmake --build build -j"$(nproc)"
}

# AddressSanitizer and UndefinedBehaviorSanitizer, stopping at the first report
# of either. Unoptimised, the build takes about 40% less compile time than at
# -O1, more than the slower tests give back; -g1 gives the reports their file
# and line.
SANITIZE_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The instrumentation makes GCC 12 see uninitialised members inside std::regex.
SANITIZE_WARNINGS="-Wno-maybe-uninitialized"

build_sanitized() {
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Sanitize $(compiler_launcher) \
    -DCMAKE_CXX_FLAGS_SANITIZE="-O0 -g1 $SANITIZE_FLAGS $SANITIZE_WARNINGS" \
    -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="$SANITIZE_FLAGS" \
    -DCMAKE_SHARED_LINKER_FLAGS_SANITIZE="$SANITIZE_FLAGS"
  cmake --build build-sanitize -j"$(nproc)"
}

# Every process of the run, the server and maintenance children included,
# aborts on its first report and prints it to its standard error, where the
# test that started it looks for it.
export_sanitizer_options() {
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
}
