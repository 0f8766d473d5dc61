# Sourced by ./run and ./test: installs the Debian packages the build needs
# when any is missing, then configures and builds into build/.

REQUIRED_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libx11-dev
  libcurl4-openssl-dev nlohmann-json3-dev libpugixml-dev libicu-dev
  libsqlite3-dev libboost-dev libssl-dev zlib1g-dev
  libminizip-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3-openpyxl
  fonts-wine fonts-paratype fonts-dejavu-core
  xvfb xauth curl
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

build_project() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j"$(nproc)"
}
