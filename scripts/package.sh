#!/usr/bin/env bash
# Builds Vantrel's release into dist/, from the same builds the tests use:
#   dist/Vantrel-<version>-setup.exe     the 64-bit installer (vantrel_setup target)
#   dist/Vantrel-<version>-portable.zip  the programs of both bitnesses, the built-in
#                                        templates and the documents
# The version is the CMake project's. With VANTREL_SIGN_COMMAND set (a shell
# command in which %1 stands for the file, e.g. osslsigncode), the programs,
# the setup and its uninstaller are signed, and a failure to sign fails the
# whole run. A failed run leaves no release files behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/wine-env.sh
script_start

build="${VANTREL_BUILD_DIR:-$root/build}"
dist="$root/dist"
jobs=$(nproc)

# An earlier release must not pass for this run's when it fails.
rm -f "$dist"/Vantrel-*-setup.exe "$dist"/Vantrel-*-portable.zip

CURRENT_STEP="building the 64-bit programs and the setup in $build/win64"
target_arch win64
configure_windows_build "$build/win64"
# Made again whatever is up to date: the sign command is not among the
# build's inputs.
rm -f "$build/win64/release/"Vantrel-*-setup.exe
cmake --build "$build/win64" -j "$jobs" --target vantrel vantrelc vantrel_setup
version=$(sed -n 's/^#define VANTREL_VERSION_TEXT "\(.*\)"$/\1/p' "$build/win64/generated/vantrel_version.h")
[ -n "$version" ] || { echo "package.sh: no version in $build/win64/generated/vantrel_version.h" >&2; exit 1; }

# The 32-bit programs compile even on a machine that cannot run them.
CURRENT_STEP="building the 32-bit programs in $build/win32"
target_arch win32
configure_windows_build "$build/win32"
cmake --build "$build/win32" -j "$jobs" --target vantrel vantrelc

setup="Vantrel-$version-setup.exe"
zip="Vantrel-$version-portable.zip"
mkdir -p "$dist"

CURRENT_STEP="putting together the portable zip"
work=$(mktemp -d)
trap 'rm -rf "$work" "$dist/$zip.part"' EXIT
folder="$work/Vantrel-$version"
mkdir -p "$folder"
# The 64-bit programs, the built-in templates and the documents as the setup
# has them (signed when asked).
cp "$build/win64/release/stage/"{vantrel64.exe,vantrelc64.exe,README.txt,LICENSE.txt} "$folder/"
cp "$build/win64/release/stage/"{AddInTemplate.Reg,InventorAddinTemplate.nsi} "$folder/"
cp "$build/win64/release/stage/"{InventorAddinNetTemplate.nsi,InventorAddinTemplate.addin} "$folder/"
cp "$build/win32/vantrel.exe" "$build/win32/vantrelc.exe" "$folder/"
sign="${VANTREL_SIGN_COMMAND:-}"
if [ -n "${sign//[[:space:]]/}" ]; then
  for exe in vantrel.exe vantrelc.exe; do
    CURRENT_STEP="signing $exe with VANTREL_SIGN_COMMAND"
    sh -c "${sign//%1/$folder/$exe}"
  done
fi
(cd "$work" && zip -q -X -r "$dist/$zip.part" "Vantrel-$version")
mv "$dist/$zip.part" "$dist/$zip"
# Moved: the tests' build makes its own, unsigned, again.
mv "$build/win64/release/$setup" "$dist/$setup"

echo "package.sh: $dist/$setup"
echo "package.sh: $dist/$zip"
