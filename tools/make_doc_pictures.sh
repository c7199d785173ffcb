#!/usr/bin/env bash
# Makes the pictures of the user guide (docs/images/*.png):
#  - the plants, drawn natively by vgplant from the compiled species: a new
#    plant and the same one a week later, and a flowering species;
#  - the dialogs, taken under Wine by vg_doc_pictures.exe in a bench of its
#    own (build/win/wine-pictures) from the programs of the Windows build:
#    welcome box, the plant dialog's pages, the plant on the desktop with its
#    dialog, the control panel.
# Pictures that cannot be made keep their previous file (or stay absent);
# the guide shows only pictures that exist (tools/check_doc.py checks it).
#
#   tools/make_doc_pictures.sh [plants|dialogs|all]
#
# Environment: VG_NATIVE_DIR (build/native), VG_BUILD_DIR (build/win),
# VG_GROWN_PLANT (a grown .PLT for the dialogs; default: the spider plant,
# fern or the first species, grown for a week).
set -euo pipefail
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native_dir="${VG_NATIVE_DIR:-$source_dir/build/native}"
win_dir="${VG_BUILD_DIR:-$source_dir/build/win}"
# Where the bench saves screenshots: beside the Windows build folder.
artifacts="${VG_ARTIFACTS_DIR:-$(dirname "$win_dir")/test-artifacts}"
images="$source_dir/docs/images"
species="$native_dir/species"
vgplant="$native_dir/bin/vgplant"
what="${1:-all}"
mkdir -p "$images" "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# First of the named species that was compiled, else any.
pick_species() {
  local name
  for name in "$@"; do
    [ -f "$species/$name.PLT" ] && { echo "$species/$name.PLT"; return; }
  done
  ls "$species"/*.PLT 2>/dev/null | head -1
}

render() { # PLANT TICKS OUT.png
  "$vgplant" grow "$1" --ticks "$2" --seed 7 -o "$work/grown.PLT" >/dev/null
  "$vgplant" render "$work/grown.PLT" --screen 1024x768 --png "$3" --background 3A6EA5 >/dev/null
}

plants() {
  [ -x "$vgplant" ] || { echo "make_doc_pictures: no $vgplant (build the native tree)" >&2; return 1; }
  local young flowering
  young="$(pick_species FERN STARTER1)"
  flowering="$(pick_species ANTHURIUM)"
  [ -n "$young" ] || { echo "make_doc_pictures: no compiled species in $species" >&2; return 1; }
  render "$young" 0 "$images/plant-new.png"
  render "$young" 10080 "$images/plant-week.png"
  render "$flowering" 10080 "$images/plant-flowering.png"
  echo "make_doc_pictures: plant pictures from $(basename "$young") and $(basename "$flowering")"
}

dialogs() {
  local program="$win_dir/bin/vg_doc_pictures.exe"
  [ -f "$program" ] || { echo "make_doc_pictures: no $program (build the Windows tree)" >&2; return 1; }
  local plant="${VG_GROWN_PLANT:-}"
  if [ -z "$plant" ]; then
    local source
    source="$(pick_species STARTER1 FERN)"
    [ -n "$source" ] || { echo "make_doc_pictures: no compiled species" >&2; return 1; }
    plant="$work/$(basename "$source")"
    "$vgplant" grow "$source" --ticks 10080 --seed 7 -o "$plant" >/dev/null
  fi
  export VG_BUILD_DIR="$win_dir" VG_BENCH_DIR="$win_dir/wine-pictures"
  rm -f "$artifacts"/doc-*.png "$artifacts"/doc-*.bmp
  bash "$source_dir/scripts/wine-bench" start >/dev/null
  local data
  data="$(. "$VG_BENCH_DIR/bench.env"; echo "$VG_DATA_DIR_UNIX")"
  cp "$plant" "$data/"
  local status=0
  bash "$source_dir/scripts/wine-run" "$program" "Z:${data//\//\\}\\$(basename "$plant")" || status=$?
  bash "$source_dir/scripts/wine-bench" stop >/dev/null
  local name
  for name in welcome dialog-care dialog-options dialog-info desktop-dialog control-panel; do
    if [ -f "$artifacts/doc-$name.png" ]; then
      cp "$artifacts/doc-$name.png" "$images/$name.png"
    fi
  done
  echo "make_doc_pictures: dialog pictures in $images ($status missing)"
}

case "$what" in
  plants) plants ;;
  dialogs) dialogs ;;
  all) plants; dialogs ;;
  *) echo "usage: tools/make_doc_pictures.sh [plants|dialogs|all]" >&2; exit 2 ;;
esac
