#!/usr/bin/env bash
# Makes the kit a vendor builds their setups from: build/kit/ and
# build/Installer-kit-<version>.zip. Everything in it runs on Windows as it
# is: the programs (stripped of debugging data), the default skin, the
# language files, a template product, the sample product and the
# documentation. Builds first when the build is missing or out of date.
#   bash tools/kit.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

fail() { printf 'kit: error: %s\n' "$*" >&2; exit 1; }

bash tools/build.sh x64 x86 >/dev/null || fail "the build failed (bash tools/build.sh x64 x86 says why)"

version="$(sed -n 's/^project(Installer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "no version in CMakeLists.txt"
x64="$root/build/x64"
x86="$root/build/x86"
kit="$root/build/kit"
zip_file="$root/build/Installer-kit-$version.zip"
packer_folder="$x64/tools/packer"
for needed in "$x64/app/Installer.exe" "$x86/app/Installer.exe" "$packer_folder/packer.exe" \
              "$x64/launcher/launcher.exe" "$packer_folder/Skin/Skin.icf" "$packer_folder/Languages" \
              "$x64/sample/payload/Installer/Configuration.icf"; do
  [ -e "$needed" ] || fail "$needed is missing: the build did not make it"
done
font_licence=/usr/share/doc/fonts-dejavu-core/copyright
[ -f "$font_licence" ] || fail "$font_licence is missing (Debian package fonts-dejavu-core): bash tools/bootstrap.sh"

rm -rf "$kit" "$zip_file"
mkdir -p "$kit/x86" "$kit/docs"

x86_64-w64-mingw32-strip -o "$kit/Installer.exe" "$x64/app/Installer.exe"
i686-w64-mingw32-strip -o "$kit/x86/Installer.exe" "$x86/app/Installer.exe"
x86_64-w64-mingw32-strip -o "$kit/packer.exe" "$packer_folder/packer.exe"
x86_64-w64-mingw32-strip -o "$kit/launcher.exe" "$x64/launcher/launcher.exe"

cp -r "$packer_folder/Skin" "$kit/Skin"
cp "$font_licence" "$kit/Skin/DejaVu-Licence.txt"
cp -r "$packer_folder/Languages" "$kit/Languages"
cp -r "$x64/sample/payload" "$kit/Sample"
cp docs/*.md "$kit/docs/"
cp docs/kit.md "$kit/README.md"
rm -f "$kit/docs/kit.md"

# The template product: what `packer.exe --new` makes of the example package.
# Reading a package makes Wine create its desktop window, which serves every
# later program of the prefix on the display it was made with: without a
# display of the caller's, the kit makes one for itself and ends the Wine
# session with it, so that no later run inherits a desktop without a screen.
. tools/wine-env.sh
own_display=0
if [ -z "${DISPLAY:-}" ]; then
  start_virtual_display
  own_display=1
fi
wine_start_session
work="$(mktemp -d)"
finish() {
  rm -rf "$work"
  if [ "$own_display" -eq 1 ]; then
    wine_end_session
    stop_virtual_display
  fi
}
trap finish EXIT
printf 'Example Product: replace this package with your own.\r\n' > "$work/ReadMe.txt"
cp samples/kit/Example.wxs "$work/"
(cd "$work" && wixl -o Example.msi Example.wxs) || fail "wixl could not build the example package"
# The packer runs from a copy of the kit in a folder of Wine's own, so that
# what it reads beside itself is what a vendor's copy holds.
(cd "$kit" && wine packer.exe --new Template --name "Example Product" --manufacturer "Example Vendor" \
   "Z:${work//\//\\}\\Example.msi" </dev/null >"$work/new.log" 2>&1) \
  || { cat "$work/new.log" >&2; fail "packer.exe --new could not make the template product"; }
[ -f "$kit/Template/Installer/Configuration.icf" ] || fail "the template product has no configuration"

(cd "$kit" && zip -qr -X "$zip_file" .)
printf 'kit: %s (%s files) and %s (%s bytes)\n' "$kit" "$(find "$kit" -type f | wc -l)" "$zip_file" \
  "$(stat -c %s "$zip_file")"
