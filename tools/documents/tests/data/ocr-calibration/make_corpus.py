#!/usr/bin/python3
# The calibration corpus of the recognition confidence (README.md): lines of
# Dutch text with names and amounts, printed at several sizes and degraded by
# blur, noise and JPEG compression. Deterministic (fixed seed).
import io
import json
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont

random.seed(7)
lines = [
    "Factuur 2024-117 van Jansen Installatie B.V.",
    "Totaal te betalen: 482,50 euro voor 15 maart",
    "Meterstand 04812 kWh, klantnummer 7730941",
    "Mevrouw De Vries, Kerkstraat 21, 3512 AB Utrecht",
    "Het voorschot wordt verhoogd naar 137 euro per maand.",
    "Rekening NL91 ABNA 0417 1643 00 ten name van P. Bakker",
]
font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
truth = {}
n = 0
for size in (12, 16, 22, 30):
    for degrade in ("clean", "blur", "noise", "jpeg"):
        text = "\n".join(random.sample(lines, 3))
        font = ImageFont.truetype(font_path, size)
        w = int(size * 30)
        h = int(size * 5)
        img = Image.new("L", (w, h), 255)
        d = ImageDraw.Draw(img)
        d.multiline_text((size // 2, size // 2), text, fill=0, font=font, spacing=size // 3)
        if degrade == "blur":
            img = img.filter(ImageFilter.GaussianBlur(radius=size / 9))
        elif degrade == "noise":
            px = img.load()
            for y in range(h):
                for x in range(w):
                    if random.random() < 0.03:
                        px[x, y] = random.choice((0, 255))
        elif degrade == "jpeg":
            buf = io.BytesIO()
            img.save(buf, "JPEG", quality=5)
            img = Image.open(io.BytesIO(buf.getvalue())).convert("L")
        name = "c%02d-%d-%s.png" % (n, size, degrade)
        img.save(name, optimize=True)
        truth[name] = text
        n += 1
with open("truth.json", "w") as f:
    json.dump(truth, f, ensure_ascii=False, indent=1)
