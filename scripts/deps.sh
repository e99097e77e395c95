# Sourced by scripts/run, scripts/test, scripts/package, scripts/help-screenshots, scripts/windows
# and scripts/clean-room: installs the Debian packages the build needs (or those the clean room
# needs on its host), only those that are missing, so a second run is quick, and configures a build.
PELLOX_PACKAGES=(
  build-essential cmake pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libssl-dev libzip-dev nlohmann-json3-dev libchm-dev fp-utils librsvg2-bin
  xvfb xauth xdotool openbox x11-utils imagemagick socat ser2net openssl python3
  dbus at-spi2-core python3-pyatspi
  fonts-liberation fonts-urw-base35 qt6-translations-l10n
  desktop-file-utils appstream shared-mime-info man-db file dpkg-dev lintian devscripts inotify-tools xdg-utils
)

# The Windows build (scripts/windows), on top of PELLOX_PACKAGES: MinGW-w64 and its libraries,
# what builds Qt, libzip and OpenSSL for Windows from Debian's source packages, Wine that runs the
# programs, and what makes and signs the installer.
PELLOX_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  dpkg-dev ninja-build perl googletest wine wine64 nsis osslsigncode
)

# The clean room's tool, on the host only: the root it makes gets PELLOX_PACKAGES.
PELLOX_HOST_PACKAGES=(mmdebstrap)

pellox_install_deps() { pellox_install_packages "${PELLOX_PACKAGES[@]}"; }

pellox_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures a preset quietly; when that fails its whole output is shown, since the line
# that names a missing package is on standard output.
pellox_configure() {
  local out
  if ! out=$(cmake --preset "$@" 2>&1); then
    printf '%s\n' "$out" >&2
    return 1
  fi
}
