#!/usr/bin/env bash
# Runs makensis on the installer script with the folders of one build:
#   build-installer.sh MAKENSIS SCRIPT OUTPUT BIN_DIR DOCS_DIR PLANTS_DIR SPECIES_SOURCES
# Without the young plants there is nothing to plant: the installer is not
# built (and a stale one removed), with a note on how to get them.
set -euo pipefail
makensis="$1" script="$2" output="$3" bin_dir="$4" docs_dir="$5" species_dir="$6" sources="$7"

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

log="${output%.exe}.log"
if ! "$makensis" -V2 -NOCD \
    "-DVG_BIN_DIR=$bin_dir" "-DVG_DOCS_DIR=$docs_dir" "-DVG_SPECIES_DIR=$species_dir" \
    "-DVG_FILE_LIST=$list" "-DVG_OUTPUT=$output" "$script" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
echo "installer: $output (${#plants[@]} plants)"
