#!/usr/bin/env bash
# Installs everything Sorvan needs to build, run and test on Debian 12 (run as root). Idempotent.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format ccache
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n qt6-multimedia-dev libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libjpeg62-turbo-dev libtiff-dev libv4l-dev libsane-dev sane-utils libavformat-dev
  libavcodec-dev libswscale-dev libdcmtk-dev orthanc libexiv2-dev exiv2 libevdev-dev libudev-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  xvfb xauth x11-utils imagemagick
  lintian appstream desktop-file-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # firebird3.0-server is here only for its server binary, which the reconnection tests run as a
  # private process on a port of their own; orthanc likewise for the DICOM archive the sending tests and
  # the demo start on ports of their own. Their packages would start and enable system services (ports
  # 3050, 4242 and 8042, the machine-wide lock folder owned by the firebird account): a policy that forbids
  # starting services while we install, then each fresh service disabled (one installed before is left
  # as it was).
  fresh_services=()
  [[ " ${missing[*]} " == *" firebird3.0-server "* ]] && fresh_services+=(firebird3.0)
  [[ " ${missing[*]} " == *" orthanc "* ]] && fresh_services+=(orthanc)
  policy=
  if [ ${#fresh_services[@]} -gt 0 ] && [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod 755 "$policy"
    trap 'rm -f "$policy"' EXIT
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  if [ -n "$policy" ]; then
    rm -f "$policy"
    trap - EXIT
  fi
  for service in "${fresh_services[@]}"; do
    if [ -d /run/systemd/system ]; then
      systemctl disable --now "$service.service" >/dev/null 2>&1 || true
    else
      systemctl disable "$service.service" >/dev/null 2>&1 || true
    fi
    update-rc.d "$service" disable >/dev/null 2>&1 || true
  done
fi
