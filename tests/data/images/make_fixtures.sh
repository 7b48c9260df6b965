#!/bin/sh
# Rebuilds the small test images and the DDS files made from them.
# Source pictures are written as PAM by the embedded Python, then turned into
# PNG, TGA and JPEG, and into DDS files by ImageMagick's DDS writer (a
# third-party writer, so the reader is checked against files it did not make).
# Run from anywhere: sh tests/data/images/make_fixtures.sh
set -e
here=$(cd "$(dirname "$0")" && pwd)
dds=$here/../dds
im=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp" <<'PY'
import sys
out = sys.argv[1]

def pam(name, w, h, px, alpha):
    depth = 4 if alpha else 3
    tup = "RGB_ALPHA" if alpha else "RGB"
    with open(f"{out}/{name}.pam", "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH {depth}\nMAXVAL 255\nTUPLTYPE {tup}\nENDHDR\n".encode())
        for y in range(h):
            for x in range(w):
                p = px(x, y)
                f.write(bytes(p[:depth]))

# ramp16: each 4-row band is a ramp from black to one colour (grey, red,
# green, blue), a different step on each row, so every 4x4 block is exact in
# DXT and any vertical flip (of block rows or rows inside blocks) shows.
# The alpha variant gives row y%4 the alpha 255, 204, 153, 102 (exact in DXT3).
steps = [0, 85, 170, 255]
bands = [(1, 1, 1), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
alphas = [255, 204, 153, 102]
def ramp(x, y):
    v = steps[y % 4]
    b = bands[y // 4]
    return (b[0] * v, b[1] * v, b[2] * v, alphas[y % 4])
pam("ramp16", 16, 16, ramp, False)
pam("ramp16a", 16, 16, ramp, True)

# odd6x5: rows of 18 bytes when stored as 24-bit pixels (not a multiple of 4).
def odd(x, y):
    return (40 * x + 10, 50 * y + 5, (x * 7 + y * 13) % 256, 255)
pam("odd6x5", 6, 5, odd, False)

# alpha_cases: the pixels the brightness-to-alpha rule is checked on.
cases = [(0, 0, 0), (1, 1, 1), (2, 2, 2), (3, 3, 3), (255, 255, 255), (10, 20, 30),
         (0, 0, 1), (128, 64, 32)]
pam("alpha_cases", len(cases), 1, lambda x, y: cases[x] + (255,), False)

# grid48x32: 3 x 2 frames of 16 x 16, frame n in colour n; the top half of a
# frame is full colour, the bottom half half as bright (shows orientation).
cols = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 0, 255), (0, 255, 255)]
def grid(x, y):
    n = (y // 16) * 3 + x // 16
    c = cols[n]
    if y % 16 >= 8:
        c = tuple(v // 2 for v in c)
    return c + (255,)
pam("grid48x32", 48, 32, grid, False)
PY

cd "$tmp"
for n in ramp16 odd6x5 alpha_cases grid48x32; do $im $n.pam PNG24:"$here/$n.png"; done
$im ramp16a.pam PNG32:"$here/ramp16a.png"
$im ramp16.pam TGA:"$here/ramp16.tga"
$im alpha_cases.pam TGA:"$here/alpha_cases.tga"
$im ramp16.pam -quality 95 JPEG:"$here/ramp16.jpg"

w() { $im "$here/$1" -define dds:compression=$2 -define dds:mipmaps=$3 DDS:"$dds/$4"; }
w ramp16.png dxt1 0 ramp16_dxt1.dds
w ramp16a.png dxt5 0 ramp16a_dxt5.dds
w ramp16.png none 0 ramp16_bgr.dds
w ramp16a.png none 0 ramp16a_bgra.dds
w odd6x5.png none 0 odd6x5_bgr.dds
w ramp16.png dxt1 4 ramp16_dxt1_mips.dds
w ramp16a.png dxt5 4 ramp16a_dxt5_mips.dds
w ramp16a.png none 4 ramp16a_bgra_mips.dds
w grid48x32.png dxt1 0 grid48x32_dxt1.dds
w grid48x32.png none 0 grid48x32_bgr.dds

# The DDS writer has no DXT3: the DXT3 file is the DXT5 file with each block's
# alpha half replaced by explicit 4-bit alpha rows (the colour halves of the
# two formats are laid out alike). Row y of ramp16a has alpha 255, 204, 153,
# 102 for y % 4 = 0..3, each exact in 4 bits.
python3 - "$dds/ramp16a_dxt5.dds" "$dds/ramp16a_dxt3.dds" <<'PY'
import sys
d = bytearray(open(sys.argv[1], "rb").read())
d[84:88] = b"DXT3"
alphas = [255, 204, 153, 102]
for off in range(128, len(d), 16):
    for r in range(4):
        a = alphas[r] // 17
        row = a | a << 4 | a << 8 | a << 12
        d[off + 2 * r] = row & 0xFF
        d[off + 2 * r + 1] = row >> 8
open(sys.argv[2], "wb").write(bytes(d))
PY
