#!/usr/bin/env python3
"""Draws the setup program's window icon (icon 107) as a .ico file.

    make_icon.py <output.ico>
"""
import sys

from PIL import Image, ImageDraw


def main():
    size = 256
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((16, 16, size - 16, size - 16), radius=48, fill=(31, 42, 54, 255))
    draw.ellipse((64, 64, size - 64, size - 64), outline=(47, 122, 217, 255), width=22)
    draw.ellipse((112, 112, size - 112, size - 112), fill=(245, 245, 245, 255))
    image.save(sys.argv[1], sizes=[(16, 16), (32, 32), (48, 48), (256, 256)])


if __name__ == "__main__":
    main()
