"""Test pictures made with Pillow, and Pillow's own decoding of them.

    python3 mmspics.py DIR

writes into DIR: p.png (100 x 60), p.jpg (120 x 80), wide.gif (321 x 200),
strip.gif (321 x 24, small enough for a message),
cut.gif (a GIF without its trailer byte), and p.png.rgb / p.jpg.rgb, the
RGB bytes Pillow decodes from p.png and p.jpg.
"""
import sys

from PIL import Image, ImageDraw


def picture(w, h):
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 7 + y * 3) % 256, (x * 2 + y * 11) % 256, ((x ^ y) * 5) % 256)
    ImageDraw.Draw(im).ellipse((5, 5, w - 6, h - 6), outline=(255, 0, 0), width=2)
    return im


def main(out):
    picture(100, 60).save(out + "/p.png")
    picture(120, 80).save(out + "/p.jpg", quality=90)
    picture(321, 200).save(out + "/wide.gif")
    picture(321, 24).save(out + "/strip.gif")
    picture(40, 30).save(out + "/whole.gif")
    with open(out + "/whole.gif", "rb") as f:
        data = f.read()
    with open(out + "/cut.gif", "wb") as f:
        f.write(data[:-1])
    for name in ("p.png", "p.jpg"):
        with open(out + "/" + name + ".rgb", "wb") as f:
            f.write(Image.open(out + "/" + name).convert("RGB").tobytes())


if __name__ == "__main__":
    main(sys.argv[1])
