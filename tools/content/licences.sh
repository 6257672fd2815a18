#!/usr/bin/env bash
# Copies the interface fonts with their licence and writes LICENSES.md (licences.mjs),
# which says where every shipped asset comes from, who made it and under which terms.
set -euo pipefail
repo=$1
out=$2
dejavu=/usr/share/fonts/truetype/dejavu

mkdir -p "$out/fonts"
cp "$dejavu/DejaVuSans.ttf" "$dejavu/DejaVuSans-Bold.ttf" "$out/fonts/"
# Debian's copyright file, then the fonts' own licence as the font carries it (name
# record 13), which also covers the glyphs DejaVu took from the Arev fonts.
{
  cat /usr/share/doc/fonts-dejavu-core/copyright
  printf '\n\nThe licence embedded in DejaVuSans.ttf:\n\n'
  python3 - "$dejavu/DejaVuSans.ttf" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
for i in range(struct.unpack(">H", data[4:6])[0]):
    tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
    if tag == b"name":
        _, count, strings = struct.unpack(">HHH", data[offset:offset + 6])
        for j in range(count):
            platform, _, _, name_id, length, at = struct.unpack(
                ">HHHHHH", data[offset + 6 + 12 * j:offset + 18 + 12 * j])
            if name_id == 13 and platform == 3:
                start = offset + strings + at
                sys.stdout.write(data[start:start + length].decode("utf-16-be") + "\n")
                sys.exit(0)
sys.exit("no licence record in " + sys.argv[1])
PY
} >"$out/fonts/LICENSE"

node "$repo/tools/content/licences.mjs" "$repo" "$out"
