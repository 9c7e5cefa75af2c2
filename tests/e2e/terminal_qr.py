#!/usr/bin/env python3
"""Turns the QR code a headless receiver printed (Unicode half blocks, light modules drawn) back
into a picture that a QR reader can scan: terminal_qr.py LOG OUT.png"""
import sys

from PIL import Image

FULL, UPPER, LOWER = "\u2588", "\u2580", "\u2584"
lines = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8")]
code = [line for line in lines if line and set(line) <= {FULL, UPPER, LOWER, " "} and FULL in line]
if not code:
    sys.exit("no QR code in the log")
width = len(code[0])
image = Image.new("L", (width, len(code) * 2), 0)
for row, line in enumerate(code):
    for x, c in enumerate(line):
        image.putpixel((x, row * 2), 255 if c in (FULL, UPPER) else 0)
        image.putpixel((x, row * 2 + 1), 255 if c in (FULL, LOWER) else 0)
image.resize((width * 6, len(code) * 12), Image.NEAREST).save(sys.argv[2])
