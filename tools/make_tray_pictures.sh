#!/usr/bin/env bash
# Makes the user guide's pictures of the notification-area icon's menu and
# of a care notice (docs/images/tray-menu.png, tray-notice.png), under Wine
# with its own shell tray, in a bench of their own (build/win/wine-tray):
# the spider plant and the fern, grown for a week, the fern with too little
# water, and the control panel started hidden as at logon.
#
#   tools/make_tray_pictures.sh
#
# Environment: VG_NATIVE_DIR (build/native), VG_BUILD_DIR (build/win).
set -euo pipefail
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native_dir="${VG_NATIVE_DIR:-$source_dir/build/native}"
win_dir="${VG_BUILD_DIR:-$source_dir/build/win}"
artifacts="${VG_ARTIFACTS_DIR:-$(dirname "$win_dir")/test-artifacts}"
images="$source_dir/docs/images"
vgplant="$native_dir/bin/vgplant"
program="$win_dir/bin/vg_tray_pictures.exe"
convert_tool="$(if [ -x /usr/bin/convert ]; then echo /usr/bin/convert; else command -v convert; fi)"
for need in "$vgplant" "$program" "$native_dir/species/STARTER1.PLT" "$native_dir/species/FERN.PLT"; do
  [ -f "$need" ] || { echo "make_tray_pictures: no $need (build both trees)" >&2; exit 1; }
done
mkdir -p "$images" "$artifacts"

export VG_BUILD_DIR="$win_dir" VG_BENCH_DIR="$win_dir/wine-tray"
rm -f "$artifacts"/tray-menu.* "$artifacts"/tray-notice.*
bash "$source_dir/scripts/wine-bench" start >/dev/null
trap 'bash "$source_dir/scripts/wine-bench" stop >/dev/null' EXIT
data="$(. "$VG_BENCH_DIR/bench.env"; echo "$VG_DATA_DIR_UNIX")"
"$vgplant" grow "$native_dir/species/STARTER1.PLT" --ticks 10080 --seed 7 -o "$data/STARTER1.PLT" >/dev/null
"$vgplant" grow "$native_dir/species/FERN.PLT" --ticks 10080 --seed 7 -o "$data/FERN.PLT" >/dev/null
# The start list: two slots of 16 bytes, the rest zero.
{ printf 'STARTER1.PLT\0\0\0\0'; printf 'FERN.PLT\0\0\0\0\0\0\0\0'; head -c 480 /dev/zero; } >"$data/StartPlants.dcf"
windows() { echo "Z:${1//\//\\}"; }
rects="$(bash "$source_dir/scripts/wine-run" "$program" --plants 2 \
  --greeted "$(windows "$data/STARTER1.PLT")" --thirsty "$(windows "$data/FERN.PLT")" | tr -d '\r')" || true
bash "$source_dir/scripts/wine-bench" stop >/dev/null
trap - EXIT

# Cut each picture out of its screenshot, with a margin of desktop.
while read -r word name left top right bottom; do
  [ "$word" = picture ] || continue
  [ -f "$artifacts/$name.png" ] || continue
  left=$((left > 12 ? left - 12 : 0)); top=$((top > 12 ? top - 12 : 0))
  "$convert_tool" "$artifacts/$name.png" -crop "$((right - left + 12))x$((bottom - top + 12))+$left+$top" +repage \
    "$images/$name.png"
  echo "make_tray_pictures: $images/$name.png"
done <<<"$rects"
