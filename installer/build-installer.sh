#!/usr/bin/env bash
# Runs makensis on the installer script with the folders of one build:
#   build-installer.sh MAKENSIS SCRIPT OUTPUT BIN_DIR DOCS_DIR PLANTS_DIR SPECIES_SOURCES
#                      KIND OTHER_BIN_DIR
# KIND is 32 or 64, the build's; OTHER_BIN_DIR the bin folder of the other
# build. The 32-bit build's setup program (a 32-bit program, for every
# Windows) ships its programs and, when the 64-bit build has made them,
# the 64-bit ones, which it installs on 64-bit Windows. The 64-bit build's
# is a 64-bit setup program with the 64-bit programs only (for machines
# that run no 32-bit programs).
# The programs are shipped without their debug information, which is kept
# beside the build in installer/ship<KIND>/<program>.debug.
# Without the young plants there is nothing to plant: the installer is not
# built (and a stale one removed), with a note on how to get them.
set -euo pipefail
makensis="$1" script="$2" output="$3" bin_dir="$4" docs_dir="$5" species_dir="$6" sources="$7"
kind="${8:-32}" other_bin="${9:-}"
programs=(VGServer.exe Verdigrove.exe Wallglint.dll WallglintSurface.exe)

# Copies the programs of a bin folder into ship<kind>/, the debug
# information split off into .debug files; prints the folder.
ship() {
  local from="$1" k="$2" tool dir p
  if [ "$k" = 64 ]; then tool=x86_64-w64-mingw32-objcopy; else tool=i686-w64-mingw32-objcopy; fi
  dir="$(dirname "$output")/../installer/ship$k"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  for p in "${programs[@]}"; do
    cp -f "$from/$p" "$dir/$p"
    "$tool" --only-keep-debug "$dir/$p" "$dir/$p.debug"
    "$tool" --strip-all --add-gnu-debuglink="$dir/$p.debug" "$dir/$p"
  done
  echo "$dir"
}

has_programs() {
  local p
  [ -n "$1" ] || return 1
  for p in "${programs[@]}"; do [ -f "$1/$p" ] || return 1; done
}

shopt -s nullglob
plants=("$species_dir"/*.PLT)
if [ ${#plants[@]} -eq 0 ]; then
  echo "installer: no young plants in $species_dir; build the native tree first" \
    "(cmake --build build/native) or set VG_PLANTS_DIR. No installer built." >&2
  rm -f "$output"
  exit 0
fi

# The guide's pictures and the species sources, file by file, so that the
# uninstaller deletes exactly these and nothing else of those folders.
list="${output%.exe}-files.nsh"
{
  echo "; Made by build-installer.sh: the files of the images and docs\\species folders."
  echo '!macro INSTALL_LISTED_FILES'
  echo '  SetOutPath "$INSTDIR\images"'
  for f in "$docs_dir"/images/*.png; do echo "  File \"$f\""; done
  echo '  SetOutPath "$INSTDIR\docs\species"'
  for f in "$sources"/*.json "$sources"/*.png; do echo "  File \"$f\""; done
  echo '!macroend'
  echo '!macro UNINSTALL_LISTED_FILES'
  for f in "$docs_dir"/images/*.png; do echo "  Delete \"\$INSTDIR\\images\\$(basename "$f")\""; done
  for f in "$sources"/*.json "$sources"/*.png; do
    echo "  Delete \"\$INSTDIR\\docs\\species\\$(basename "$f")\""
  done
  echo '!macroend'
} >"$list"

defines=()
shipped=""
if [ "$kind" = 64 ]; then
  defines+=("-DVG_BIN64_DIR=$(ship "$bin_dir" 64)" -DVG_SETUP64)
  shipped="64-bit programs"
else
  defines+=("-DVG_BIN32_DIR=$(ship "$bin_dir" 32)")
  shipped="32-bit programs"
  if has_programs "$other_bin" && file -b "$other_bin/VGServer.exe" | grep -q '^PE32+'; then
    defines+=("-DVG_BIN64_DIR=$(ship "$other_bin" 64)")
    shipped="32-bit and 64-bit programs"
  else
    echo "installer: no 64-bit programs in ${other_bin:-the 64-bit build}; the setup program ships the 32-bit ones only" >&2
  fi
fi

log="${output%.exe}.log"
if ! "$makensis" -V2 -NOCD "${defines[@]}" \
    "-DVG_DOCS_DIR=$docs_dir" "-DVG_SPECIES_DIR=$species_dir" \
    "-DVG_FILE_LIST=$list" "-DVG_OUTPUT=$output" "$script" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
echo "installer: $output (${#plants[@]} plants, $shipped)"
