#!/usr/bin/env python3
"""Turns a UTF-8 language file into a C++ fragment holding its UTF-16 bytes.

The setup program carries the sample's English language file this way, so
the texts it falls back on are the very bytes the payload's English file is
built from and are read by the same parser at run time.
"""
import argparse
import pathlib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the UTF-8 language file")
    parser.add_argument("--out", required=True, help="the C++ fragment to write")
    parser.add_argument("--name", required=True, help="the array's name")
    args = parser.parse_args()

    # The same conversion as the payload's assembly: CR LF line ends, UTF-16LE
    # with a byte-order mark.
    text = pathlib.Path(args.source).read_text(encoding="utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
    data = b"\xff\xfe" + text.encode("utf-16-le")
    lines = []
    for start in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[start:start + 16]) + ",")
    fragment = (
        "// Generated from %s by tools/texts/embed_language_file.py; do not edit.\n"
        "static const unsigned char %s[] = {\n%s\n};\n"
        % (pathlib.Path(args.source).name, args.name, "\n".join(lines))
    )
    out = pathlib.Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    if not out.exists() or out.read_text() != fragment:
        out.write_text(fragment)


if __name__ == "__main__":
    main()
