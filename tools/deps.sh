#!/usr/bin/env bash
# Installs what building and testing KzEditor needs (Debian 12), when it is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
      qt6-base-dev libpugixml-dev zlib1g-dev libdevil-dev
      libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# pugixml is built here from Debian's source package, in its compact mode (nodes and
# attributes in a fraction of the default's memory: an open universe map holds one of
# each for every object). Without the source the build takes the installed library.
src_dir="$(cd "$(dirname "$0")/.." && pwd)/.deps"
if [ ! -f "$src_dir/pugixml/src/pugixml.cpp" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  list=/etc/apt/sources.list.d/kz-deb-src.sources
  if [ ! -f "$list" ]; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" \
      "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $SUDO tee "$list" >/dev/null
  fi
  rm -rf "$src_dir/pugixml-fetch" && mkdir -p "$src_dir/pugixml-fetch"
  if $SUDO apt-get update -qq -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0 &&
     (cd "$src_dir/pugixml-fetch" && apt-get source -qq --download-only pugixml >/dev/null 2>&1 &&
      dpkg-source -q -x ./pugixml_*.dsc unpacked >/dev/null 2>&1) &&
     [ -f "$src_dir/pugixml-fetch/unpacked/src/pugixml.cpp" ]; then
    rm -rf "$src_dir/pugixml" && mv "$src_dir/pugixml-fetch/unpacked" "$src_dir/pugixml"
  else
    echo "deps: pugixml's source could not be fetched; the installed library is used" >&2
  fi
  rm -rf "$src_dir/pugixml-fetch"
fi
