#!/usr/bin/env bash
# The Debian packages: built by make package's script, unpacked into a scratch root with dpkg -x, and
# checked there: the desktop entry and the metainfo validate, every icon is in place, the
# dependencies were read from the libraries, and the unpacked talvo starts under Xvfb at the sign-in
# screen of its embedded bundle (the window test of the embedded bundle, run on the unpacked binary).
# usage: 70-package.sh [OUT]
# test-all: heavy
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-out}
[[ "$out" = /* ]] || out="$repo/$out"
artifacts="$out/package-test"
pkg="$out/package"
app_id=com.TALVO.mobile
passed=0 failed=0

check() {  # check NAME COMMAND...: one test
  local name=$1; shift
  if "$@" >"$artifacts/$name.log" 2>&1; then
    echo "ok: $name"; passed=$((passed + 1))
  else
    echo "failure: package: $name"; sed 's/^/    /' "$artifacts/$name.log" | tail -n 20; failed=$((failed + 1))
  fi
}

rm -rf "$artifacts"
mkdir -p "$artifacts"
if ! "$repo/scripts/build-package.sh" "$out" >"$artifacts/build.log" 2>&1; then
  tail -n 40 "$artifacts/build.log"
  echo "failure: package: make package failed (log: $artifacts/build.log)"
  echo "0 passed, 1 failed"
  exit 1
fi
root="$artifacts/root"
mkdir -p "$root"
for deb in "$pkg"/talvo_*.deb "$pkg"/talvo-local-services_*.deb; do dpkg -x "$deb" "$root"; done

icons_present() {
  local missing=0
  for file in usr/share/icons/hicolor/{32x32,128x128,256x256}/apps/$app_id.png usr/share/icons/hicolor/scalable/apps/$app_id.svg; do
    [[ -s "$root/$file" ]] || { echo "missing $file"; missing=1; }
  done
  for size in 32 128 256; do
    identify -format '%wx%h\n' "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" | grep -qx "${size}x${size}" ||
      { echo "the ${size}x${size} icon is another size"; missing=1; }
  done
  for file in 32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico; do
    [[ -s "$pkg/icons/$file" ]] || { echo "missing installer icon $file"; missing=1; }
  done
  identify -format '%wx%h\n' "$pkg/icons/128x128@2x.png" | grep -qx 256x256 || { echo "128x128@2x is not 256 pixels"; missing=1; }
  return "$missing"
}
depends_read() {
  dpkg-deb -f "$pkg"/talvo_*.deb Depends | tee /dev/stderr | grep -q 'libwebkit2gtk-4.1-0' &&
    dpkg-deb -f "$pkg"/talvo-local-services_*.deb Depends | tee /dev/stderr | grep -q 'libc6'
}
contents() {
  [[ -x "$root/usr/bin/talvo" && -x "$root/usr/bin/talvo-services" && -d "$root/usr/share/talvo" ]] &&
    grep -q '^ExecStart=/usr/bin/talvo-services' "$root/usr/lib/systemd/user/talvo-services.service" &&
    grep -qx "StartupWMClass=$app_id" "$root/usr/share/applications/$app_id.desktop"
}
window() {
  if [[ ! -d "$repo/tests/e2e/host/node_modules" ]]; then
    (cd "$repo/tests/e2e/host" && npm ci --no-audit --no-fund --loglevel=error </dev/null) || return 1
  fi
  TALVO_HOST_BIN="$root/usr/bin/talvo" TALVO_ARTIFACTS="$artifacts" \
    node --test --test-reporter=spec "$repo/tests/e2e/host-app/embedded.test.mjs" </dev/null
}

check desktop-entry-validates desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
check metainfo-validates appstreamcli validate --no-net "$root/usr/share/metainfo/com.talvo.mobile.metainfo.xml"
check icons-present icons_present
check depends-from-libraries depends_read
check contents-installed contents
check installed-window-signs-in window
echo "$passed passed, $failed failed"
((failed == 0))
