#!/usr/bin/env bash
# Installs the Debian packages needed to build and test Amber Moxel.
# Usage: scripts/deps.sh [build|test|llama]   (runs apt-get as root, or through sudo)
# "llama" is what scripts/llama-server.sh needs to fetch the llama.cpp source (after "build").
set -euo pipefail
what=${1:-test}

build_pkgs=(
  build-essential clang cmake ninja-build pkg-config ccache mold
  nlohmann-json3-dev libicu-dev libssl-dev libcurl4-openssl-dev
  libsecret-1-dev libglib2.0-dev libhunspell-dev hunspell-en-gb hunspell-en-us libarchive-dev
  liblink-grammar-dev link-grammar-dictionaries-en
  libjavascriptcoregtk-4.1-dev
  libatspi2.0-dev at-spi2-core libx11-dev libxtst-dev libxi-dev libxfixes-dev libfontconfig-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  unicode-data python3
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qt6-svg-dev qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtquick-layouts qml6-module-qt-labs-folderlistmodel
  # The emoji list, the tips and the cards draw emoji in Debian's colour emoji font.
  fonts-noto-color-emoji
)
test_pkgs=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  openssl curl dbus dbus-x11 gnome-keyring libglib2.0-bin
  xvfb xauth at-spi2-core xdotool xcompmgr libgtk-3-dev xdg-utils nodejs
  python3-numpy python3-yaml
  python3-pyatspi gsettings-desktop-schemas
  tesseract-ocr xterm pango1.0-tools
  # The Settings tab's login entry is checked with desktop-file-validate.
  desktop-file-utils
  # The Settings tab's lists of names are checked against Babel's list patterns.
  python3-babel
  # Status areas for the status icon's desktop suites: an XEmbed tray, a StatusNotifierItem watcher and host.
  trayer haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils
  # The icon's recolouring checked against ImageMagick; window icons read with xprop; npm for bezier-easing.
  imagemagick x11-utils npm
  # Extension help text checked against cmark; option signatures against jq.
  cmark jq
  # The share popover's copy read back from the X clipboard.
  xclip
  # clang's libFuzzer and sanitizer runtimes: the fuzzing targets are built and run by the tests.
  libclang-rt-14-dev
)
# The reach suite's applications and its window manager.
reach_pkgs=(
  openbox x11-utils mousepad gedit chromium featherpad gnome-text-editor kwrite firefox-esr
  kate ghostwriter geany
  libreoffice-writer libreoffice-calc libreoffice-gtk3
  xfce4-terminal qterminal
  abiword
)

llama_pkgs=(git npm)

pkgs=("${build_pkgs[@]}")
[ "$what" = test ] && pkgs+=("${test_pkgs[@]}" "${reach_pkgs[@]}")
[ "$what" = llama ] && pkgs=("${llama_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  # Node.js from another archive brings its own npm, which Debian's npm package conflicts with.
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
