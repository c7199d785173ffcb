#!/usr/bin/env bash
# Looks at the user guide in a real browser: headless Chromium renders
# docs/Verdigrove.htm as a full page and, cropped from it, the view at each
# anchor the programs open (PlantCare, PlantOptions, PlantInfo,
# Troubleshooting), into the artifacts folder:
#   guide-full.png, guide-PlantCare.png, ...
#
#   tools/doc_screenshots.sh [GUIDE.htm] [ARTIFACTS_DIR]
#
# The anchors' positions come from the same browser: a copy of the guide
# with a script that writes each anchor's offset into the page, read back
# with --dump-dom. Fails when the browser cannot render, an anchor has no
# position, or a picture is not loaded.
set -euo pipefail
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
guide="${1:-$source_dir/docs/Verdigrove.htm}"
artifacts="${2:-$source_dir/build/test-artifacts}"
width=1000
view_height=760
anchors=(PlantCare PlantOptions PlantInfo Troubleshooting)

browser=""
for b in chromium chromium-browser google-chrome; do
  if command -v "$b" >/dev/null; then browser="$b"; break; fi
done
[ -n "$browser" ] || { echo "doc_screenshots: no Chromium found" >&2; exit 77; }
convert_tool=/usr/bin/convert
[ -x "$convert_tool" ] || convert_tool="$(command -v convert)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
guide_dir="$(cd "$(dirname "$guide")" && pwd)"
cp -r "$guide_dir/." "$work/"
probe="$work/probe.htm"
# The probe: the guide with a script that lists the page height, each
# anchor's top and the pictures that did not load.
python3 - "$guide" "$probe" "${anchors[@]}" <<'PY'
import sys
guide, probe, anchors = sys.argv[1], sys.argv[2], sys.argv[3:]
text = open(guide, encoding="utf-8").read()
script = """<script>
window.addEventListener('load', function () {
  var out = ['height ' + document.documentElement.scrollHeight];
  %s.forEach(function (id) {
    var e = document.getElementById(id);
    out.push('anchor ' + id + ' ' + (e ? Math.round(e.getBoundingClientRect().top + window.scrollY) : -1));
  });
  Array.prototype.forEach.call(document.images, function (img) {
    if (!img.complete || img.naturalWidth === 0) out.push('broken ' + img.getAttribute('src'));
  });
  var pre = document.createElement('pre');
  pre.id = 'probe-result';
  pre.textContent = out.join('\\n');
  document.body.appendChild(pre);
});
</script>""" % repr(anchors).replace("'", '"')
open(probe, "w", encoding="utf-8").write(text.replace("</body>", script + "</body>"))
PY

run_browser() {
  "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" --virtual-time-budget=5000 "$@" 2>/dev/null
}

run_browser --window-size=$width,$view_height --dump-dom "file://$probe" >"$work/dom.htm"
result="$(sed -n '/<pre id="probe-result">/,/<\/pre>/p' "$work/dom.htm" | sed 's/<[^>]*>//g')"
[ -n "$result" ] || { echo "doc_screenshots: the browser rendered nothing" >&2; exit 1; }
height="$(awk '$1 == "height" {print $2}' <<<"$result")"
status=0
if grep -q '^broken ' <<<"$result"; then
  echo "doc_screenshots: pictures not shown: $(awk '$1 == "broken" {print $2}' <<<"$result" | tr '\n' ' ')" >&2
  status=1
fi

# The whole page, then the view at each anchor, cropped from it.
run_browser --window-size=$width,"$height" --screenshot="$work/full.png" "file://$guide_dir/$(basename "$guide")" >/dev/null
cp "$work/full.png" "$artifacts/guide-full.png"
for id in "${anchors[@]}"; do
  top="$(awk -v id="$id" '$1 == "anchor" && $2 == id {print $3}' <<<"$result")"
  if [ -z "$top" ] || [ "$top" -lt 0 ]; then
    echo "doc_screenshots: anchor $id has no position" >&2
    status=1
    continue
  fi
  # The browser puts an anchor at the top of the view unless the page ends first.
  if [ $((top + view_height)) -gt "$height" ]; then top=$((height - view_height)); fi
  [ "$top" -ge 0 ] || top=0
  "$convert_tool" "$work/full.png" -crop "${width}x${view_height}+0+${top}" +repage "$artifacts/guide-$id.png"
done
echo "doc_screenshots: $artifacts/guide-full.png (${width}x$height) and ${#anchors[@]} anchor views"
exit $status
