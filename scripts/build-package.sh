#!/usr/bin/env bash
# Builds the Debian packages into <out>/package/: talvo (the host with the bundle of the settings
# profile TALVO_SETTINGS, default "production", the desktop entry, the icons and the AppStream
# metainfo) and talvo-local-services (talvo-services with a systemd user unit). Dependencies are
# read from the shared libraries by dpkg-shlibdeps. Also leaves the installer icons in
# <out>/package/icons/. usage: build-package.sh [OUT]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-out}
[[ "$out" = /* ]] || out="$repo/$out"
settings=${TALVO_SETTINGS:-production}
# A path is taken from where the command was run; a bare name is a profile in client/settings/.
if [[ "$settings" == */* && "$settings" != /* ]]; then settings="$PWD/$settings"; fi
pkg="$out/package"
cd "$repo"
source scripts/build-env.sh

version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' host/app/description.hpp)
arch=$(dpkg --print-architecture)
app_id=com.TALVO.mobile

rm -rf "$pkg"
mkdir -p "$pkg"
echo "package: interface bundle with settings $settings"
(cd client && TALVO_SETTINGS="$settings" TALVO_BUNDLE_OUT="$pkg/bundle" npm run --silent build)

configure_native "$out"
cmake -S . -B "$out" -DTALVO_PACKAGE_BUNDLE_DIR="$pkg/bundle" >/dev/null
cmake --build "$out" --target talvo-package talvo-services -- -j"$(build_jobs)"

echo "package: icons"
icons="$pkg/icons"
mkdir -p "$icons"
draw=packaging/icons/draw-icon.sh
for size in 16 32 48 128 256; do "$draw" "$size" "$icons/$size.png"; done
cp "$icons/32.png" "$icons/32x32.png"
cp "$icons/128.png" "$icons/128x128.png"
cp "$icons/256.png" "$icons/128x128@2x.png"
/usr/bin/convert "$icons/16.png" "$icons/32.png" "$icons/48.png" "$icons/256.png" "$icons/icon.ico"
png2icns "$icons/icon.icns" "$icons/16.png" "$icons/32.png" "$icons/48.png" "$icons/128.png" "$icons/256.png" >/dev/null

# Depends: of the given binaries, as dpkg-shlibdeps reads them (it wants a debian/control beside it).
depends() {
  local work="$pkg/shlibdeps"
  mkdir -p "$work/debian"
  printf 'Source: talvo\n\nPackage: talvo\nArchitecture: any\n' >"$work/debian/control"
  (cd "$work" && dpkg-shlibdeps -O "${@/#/-e}" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
}

# control PACKAGE ROOT DEPENDS DESCRIPTION...
control() {
  local name=$1 root=$2 deps=$3 summary=$4 long=$5
  mkdir -p "$root/DEBIAN"
  cat >"$root/DEBIAN/control" <<CONTROL
Package: $name
Version: $version
Architecture: $arch
Maintainer: TALVO <support@example.com>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $deps
Section: net
Priority: optional
Homepage: https://www.example.com/talvo
Description: $summary
$long
CONTROL
}

echo "package: talvo"
root="$pkg/root-talvo"
install -D -m 0755 "$out/host/package/talvo" "$root/usr/bin/talvo"
strip --strip-unneeded "$root/usr/bin/talvo"
install -d -m 0755 "$root/usr/share/talvo"
install -D -m 0644 "packaging/$app_id.desktop" "$root/usr/share/applications/$app_id.desktop"
install -D -m 0644 packaging/com.talvo.mobile.metainfo.xml "$root/usr/share/metainfo/com.talvo.mobile.metainfo.xml"
for size in 32 128 256; do
  install -D -m 0644 "$icons/$size.png" "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
install -D -m 0644 packaging/icons/talvo.svg "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
control talvo "$root" "$(depends "$root/usr/bin/talvo"), fonts-noto-color-emoji" "secure family vault and conversations (desktop client)" \
  " TALVO keeps files, password entries and notes in a private vault and lets a person talk
 with family and trusted contacts. This is its desktop window."
dpkg-deb --build --root-owner-group "$root" "$pkg/talvo_${version}_${arch}.deb" >/dev/null

echo "package: talvo-local-services"
root="$pkg/root-services"
install -D -m 0755 "$out/services/talvo-services" "$root/usr/bin/talvo-services"
strip --strip-unneeded "$root/usr/bin/talvo-services"
install -D -m 0644 packaging/talvo-services.service "$root/usr/lib/systemd/user/talvo-services.service"
control talvo-local-services "$root" "$(depends "$root/usr/bin/talvo-services")" \
  "local implementation of the TALVO services (loopback only)" \
  " talvo-services answers every service the TALVO client uses on 127.0.0.1, for people who run
 them on their own computer. Start it for your user with: systemctl --user enable --now talvo-services"
dpkg-deb --build --root-owner-group "$root" "$pkg/talvo-local-services_${version}_${arch}.deb" >/dev/null

ls -1 "$pkg"/*.deb
