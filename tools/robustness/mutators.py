"""Seeded ways of damaging the setup's inputs. Every function takes a
random.Random and the input, and returns (the damaged input, a short
description of what was done) so that a finding can be read and repeated."""
import base64
import hashlib
import random
import struct
import urllib.parse
import zlib

# Values that are numbers to a reader only at first sight, or numbers that
# no field can hold.
BAD_NUMBERS = ["99999999999999999999", "-2147483649", "2147483648", "4294967296", "-1", "-0", "+", "-",
               "0x1F", "1e9", "\u0663\u0660", "12abc", " 7", "007", "", "NaN", "1.5", "9" * 300]
# Values of the wrong kind for whatever key they land in.
WRONG_TYPES = ["abc", "{not-a-guid}", "{" + "F" * 60 + "}", "PKG", "PKG-1", "PKG99999999999", ",,,;;;",
               "%s%s%s%s%n%d", "%", "\\\\?\\", "..\\..\\..\\x", "1.2.3.4.5.6.7", "255,255", "999,-5,abc",
               "\u00e9\u00e8\u4e2d\u6587", "\ud800", "\x00", "\t", "\"", "=", "[GENERAL]", "//"]


def _random_text(rng, length):
    alphabet = "ABCxyz0123456789 .,;:-_\\/%=[]{}\"'\t\u00e9\u4e2d"
    return "".join(rng.choice(alphabet) for _ in range(length))


# ---------------------------------------------------------------- bytes


def flip_bits(rng, data):
    data = bytearray(data)
    count = rng.choice([1, 1, 2, 4, 16])
    places = sorted(rng.randrange(len(data)) for _ in range(count))
    for place in places:
        data[place] ^= 1 << rng.randrange(8)
    return bytes(data), f"flip {count} bit(s) at {places[:4]}{'...' if count > 4 else ''}"


def truncate(rng, data):
    at = rng.choice([0, 1, 2, 3, rng.randrange(len(data) + 1), len(data) // 2, max(0, len(data) - 1)])
    return data[:at], f"truncate to {at} of {len(data)} bytes"


def insert_bytes(rng, data):
    at = rng.randrange(len(data) + 1)
    count = rng.choice([1, 2, 7, 100, 4096])
    junk = bytes(rng.randrange(256) for _ in range(count))
    return data[:at] + junk + data[at:], f"insert {count} byte(s) at {at}"


def delete_bytes(rng, data):
    if not data:
        return data, "delete nothing (empty)"
    at = rng.randrange(len(data))
    count = min(len(data) - at, rng.choice([1, 2, 7, 100, 4096]))
    return data[:at] + data[at + count:], f"delete {count} byte(s) at {at}"


def overwrite_bytes(rng, data):
    if not data:
        return data, "overwrite nothing (empty)"
    at = rng.randrange(len(data))
    count = min(len(data) - at, rng.choice([4, 8, 32, 512]))
    fill = rng.choice([b"\x00", b"\xff", None])
    junk = fill * count if fill else bytes(rng.randrange(256) for _ in range(count))
    return data[:at] + junk + data[at + count:], f"overwrite {count} byte(s) at {at} with {fill!r}"


def duplicate_bytes(rng, data):
    if not data:
        return data, "duplicate nothing (empty)"
    at = rng.randrange(len(data))
    count = min(len(data) - at, rng.choice([16, 256, 4096]))
    return data[:at + count] + data[at:at + count] + data[at + count:], f"duplicate {count} byte(s) at {at}"


BYTE_MUTATIONS = [flip_bits, truncate, insert_bytes, delete_bytes, overwrite_bytes, duplicate_bytes]


def damage_bytes(rng, data):
    return rng.choice(BYTE_MUTATIONS)(rng, data)


# ---------------------------------------------------------------- 7z archive

# The 7z start header: signature (6), version (2), start header CRC (4),
# next header offset (8), next header size (8), next header CRC (4).


def archive_header_field(rng, data):
    """Damages one field of the 7z start header, sometimes with a fixed-up
    CRC so that the reader trusts the damaged numbers."""
    if len(data) < 32:
        return truncate(rng, data)
    data = bytearray(data)
    field = rng.choice(["offset", "size", "version", "crc"])
    if field == "offset":
        value = rng.choice([0, 1, len(data), 2 ** 31, 2 ** 63 - 1, 2 ** 64 - 1])
        struct.pack_into("<Q", data, 12, value)
    elif field == "size":
        value = rng.choice([0, 1, 2 ** 31, 2 ** 63 - 1, 2 ** 64 - 1])
        struct.pack_into("<Q", data, 20, value)
    elif field == "version":
        value = rng.randrange(256)
        data[7] = value
    else:
        value = rng.randrange(2 ** 32)
        struct.pack_into("<I", data, 28, value)
    fixed = rng.random() < 0.7
    if fixed:
        struct.pack_into("<I", data, 8, zlib.crc32(bytes(data[12:32])) & 0xFFFFFFFF)
    return bytes(data), f"7z start header {field} := {value}{' (CRC fixed)' if fixed else ''}"


def archive_tail(rng, data):
    """Damages the archive's header database at the end of the file."""
    if len(data) < 64:
        return flip_bits(rng, data)
    data = bytearray(data)
    offset, size = struct.unpack_from("<QQ", data, 12)
    start = 32 + offset
    if start >= len(data) or size == 0:
        return flip_bits(rng, bytes(data))
    place = start + rng.randrange(min(size, len(data) - start))
    data[place] = rng.randrange(256)
    # Keep the header CRC right so the damaged database is parsed.
    end = min(len(data), start + size)
    struct.pack_into("<I", data, 28, zlib.crc32(bytes(data[start:end])) & 0xFFFFFFFF)
    struct.pack_into("<I", data, 8, zlib.crc32(bytes(data[12:32])) & 0xFFFFFFFF)
    return bytes(data), f"7z header database byte at {place} := {data[place]} (CRCs fixed)"


ARCHIVE_MUTATIONS = BYTE_MUTATIONS + [archive_header_field, archive_tail, archive_tail]


def damage_archive(rng, data):
    return rng.choice(ARCHIVE_MUTATIONS)(rng, data)


# ---------------------------------------------------------------- PNG


def _chunks(data):
    chunks, at = [], 8
    while at + 12 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        chunks.append((at, length, kind))
        at += 12 + length
    return chunks


def _set_chunk(data, at, kind, body):
    """Replaces the chunk at `at` with a well-formed one (right CRC)."""
    length = struct.unpack_from(">I", data, at)[0]
    chunk = struct.pack(">I", len(body)) + kind + body
    chunk += struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return data[:at] + chunk + data[at + 12 + length:]


def png_header(rng, data):
    """A well-formed IHDR with numbers the decoder must refuse or survive."""
    chunks = _chunks(data)
    if not chunks or chunks[0][2] != b"IHDR":
        return flip_bits(rng, data)
    at, _, _ = chunks[0]
    width, height, depth, colour, compression, filtering, interlace = struct.unpack_from(">IIBBBBB", data, at + 8)
    field = rng.choice(["size", "size", "depth", "colour", "methods", "interlace"])
    if field == "size":
        width, height = rng.choice([(0, height), (width, 0), (0x7FFFFFFF, 0x7FFFFFFF), (65535, 65535),
                                    (width * 64, height), (1, 1), (width, height + 1)])
    elif field == "depth":
        depth = rng.choice([0, 3, 7, 16, 255])
    elif field == "colour":
        colour = rng.choice([1, 3, 5, 7, 255])
    elif field == "methods":
        compression, filtering = rng.randrange(256), rng.randrange(256)
    else:
        interlace = rng.choice([1, 2, 255])
    body = struct.pack(">IIBBBBB", width, height, depth, colour, compression, filtering, interlace)
    return _set_chunk(data, at, b"IHDR", body), \
        f"IHDR {width}x{height} depth {depth} colour {colour} methods {compression},{filtering} interlace {interlace}"


def png_chunk(rng, data):
    """Damages the body of one chunk but gives it a right CRC, so the
    damage reaches the decoder (a palette, the compressed data)."""
    chunks = [c for c in _chunks(data) if c[1] > 0]
    if not chunks:
        return flip_bits(rng, data)
    at, length, kind = rng.choice(chunks)
    body = bytearray(data[at + 8:at + 8 + length])
    how = rng.choice(["flip", "cut", "zero", "grow"])
    if how == "flip":
        for _ in range(rng.choice([1, 4, 32])):
            body[rng.randrange(len(body))] ^= 1 << rng.randrange(8)
    elif how == "cut":
        body = body[:rng.randrange(len(body))]
    elif how == "zero":
        body = bytearray(len(body))
    else:
        body += bytes(rng.randrange(256) for _ in range(rng.choice([1, 1000])))
    return _set_chunk(data, at, kind, bytes(body)), f"{kind.decode('latin-1')} chunk {how} (CRC fixed)"


def png_not_png(rng, data):
    other = rng.choice([b"", b"\x89PNG\r\n\x1a\n", b"GIF89a" + bytes(100), b"\x00" * 5000])
    return other, f"replaced by {len(other)} bytes of something else"


PNG_MUTATIONS = BYTE_MUTATIONS + [png_header, png_header, png_chunk, png_chunk, png_not_png]


def damage_png(rng, data):
    return rng.choice(PNG_MUTATIONS)(rng, data)


# ---------------------------------------------------------------- text files
#
# Configuration.icf, Skin.icf and the language files are UTF-16 text with a
# byte-order mark; autorun.inf is 8-bit text. Text mutations work on lines.


def _key_lines(lines):
    return [i for i, line in enumerate(lines) if "=" in line and not line.startswith(("//", "[", ";"))]


def _entry_lines(lines):
    """Lines of a table file (an ID, a tab, a text)."""
    return [i for i, line in enumerate(lines) if line[:1].isdigit()]


def duplicate_line(rng, lines):
    i = rng.randrange(len(lines))
    j = rng.randrange(len(lines) + 1)
    return lines[:j] + [lines[i]] + lines[j:], f"line {i + 1} copied before line {j + 1}"


def remove_line(rng, lines):
    i = rng.randrange(len(lines))
    return lines[:i] + lines[i + 1:], f"line {i + 1} removed ({lines[i][:40]!r})"


def swap_lines(rng, lines):
    i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
    lines = list(lines)
    lines[i], lines[j] = lines[j], lines[i]
    return lines, f"lines {i + 1} and {j + 1} swapped"


def _value_line(rng, lines):
    candidates = _key_lines(lines) or _entry_lines(lines)
    return rng.choice(candidates) if candidates else None


def _split(line):
    """(head including the separator, value) of a key line or a table entry."""
    for separator in ("=", "\t"):
        if separator in line:
            head, _, value = line.partition(separator)
            return head + separator, value
    return line, ""


def set_value(rng, lines, value, what):
    i = _value_line(rng, lines)
    if i is None:
        return duplicate_line(rng, lines)
    head, old = _split(lines[i])
    lines = list(lines)
    lines[i] = head + value
    return lines, f"line {i + 1} {head.strip()!r}: {old[:30]!r} -> {what}"


def overlong_value(rng, lines):
    length = rng.choice([259, 260, 300, 2047, 2048, 5000, 70000])
    return set_value(rng, lines, _random_text(rng, length), f"{length} characters")


def wrong_type(rng, lines):
    value = rng.choice(WRONG_TYPES)
    return set_value(rng, lines, value, repr(value))


def bad_number(rng, lines):
    value = rng.choice(BAD_NUMBERS)
    return set_value(rng, lines, value, repr(value[:40]))


def empty_value(rng, lines):
    return set_value(rng, lines, "", "empty")


def duplicate_key(rng, lines):
    """The same key again somewhere else with another value."""
    candidates = _key_lines(lines) or _entry_lines(lines)
    if not candidates:
        return duplicate_line(rng, lines)
    i = rng.choice(candidates)
    head, _ = _split(lines[i])
    value = rng.choice(WRONG_TYPES + BAD_NUMBERS + [_random_text(rng, 12)])
    j = rng.randrange(len(lines) + 1)
    return lines[:j] + [head + value] + lines[j:], f"key {head.strip()!r} again before line {j + 1} as {value[:30]!r}"


def remove_key(rng, lines):
    candidates = _key_lines(lines) or _entry_lines(lines)
    if not candidates:
        return remove_line(rng, lines)
    i = rng.choice(candidates)
    return lines[:i] + lines[i + 1:], f"key line {i + 1} removed ({lines[i][:40]!r})"


def bad_header(rng, lines):
    headers = [i for i, line in enumerate(lines) if line.startswith("[")]
    header = rng.choice(["[PKG99999999999]", "[PKG-1]", "[VARIANT1-99]", "[VARIANT99-1]", "[", "[]", "[PKG0]",
                         "[GENERAL", "[ GENERAL ]", "[installer]", "[" + "A" * 300 + "]", "[PKG1]", "[_INTERNAL]"])
    lines = list(lines)
    if headers and rng.random() < 0.6:
        i = rng.choice(headers)
        old, lines[i] = lines[i], header
        return lines, f"header line {i + 1} {old!r} -> {header[:40]!r}"
    j = rng.randrange(len(lines) + 1)
    return lines[:j] + [header] + lines[j:], f"header {header[:40]!r} inserted before line {j + 1}"


def many_lines(rng, lines):
    count = rng.choice([1000, 20000])
    i = rng.randrange(len(lines))
    return lines + [lines[i]] * count, f"line {i + 1} repeated {count} times at the end"


LINE_MUTATIONS = [duplicate_line, remove_line, swap_lines, overlong_value, wrong_type, bad_number, empty_value,
                  duplicate_key, remove_key, bad_header, many_lines]


def utf16_text(data):
    return data[2:].decode("utf-16-le", "surrogatepass") if data[:2] == b"\xff\xfe" else data.decode("utf-16-le")


def encode_utf16(text, newline="\r\n"):
    return b"\xff\xfe" + text.replace("\r\n", "\n").replace("\n", newline).encode("utf-16-le", "surrogatepass")


# Encodings the setup reads as well as UTF-16 LE with its mark: a file in one
# of them must give the same run (a silent one installs).
READABLE_ENCODINGS = ("no-bom", "utf-8", "utf-8-bom", "utf-16-be")


def wrong_encoding(rng, text):
    """The same text in another encoding or with other line ends: one the
    setup also reads (READABLE_ENCODINGS), or one that damages the text."""
    how = rng.choice(["no-bom", "utf-8", "utf-8-bom", "utf-16-be", "odd-byte", "lf", "cr", "nul", "latin-1"])
    body = text.replace("\r\n", "\n")
    if how == "no-bom":
        data = body.encode("utf-16-le", "surrogatepass")
    elif how == "utf-8":
        data = body.encode("utf-8", "surrogatepass")
    elif how == "utf-8-bom":
        data = b"\xef\xbb\xbf" + body.encode("utf-8", "surrogatepass")
    elif how == "utf-16-be":
        data = b"\xfe\xff" + body.encode("utf-16-be", "surrogatepass")
    elif how == "odd-byte":
        data = encode_utf16(body) + b"\x41"
    elif how == "lf":
        data = encode_utf16(body, "\n")
    elif how == "cr":
        data = encode_utf16(body, "\r")
    elif how == "nul":
        data = encode_utf16(body.replace("=", "=\x00", 3))
    else:
        data = body.encode("latin-1", "replace")
    return data, f"encoded as {how}" + (" (readable)" if how in READABLE_ENCODINGS else "")


def damage_utf16_file(rng, data):
    """One damage of a UTF-16 text file: by lines, by encoding or by bytes."""
    kind = rng.random()
    text = utf16_text(data)
    if kind < 0.6:
        lines = text.replace("\r\n", "\n").split("\n")
        lines, what = rng.choice(LINE_MUTATIONS)(rng, lines)
        return encode_utf16("\n".join(lines)), what
    if kind < 0.75:
        return wrong_encoding(rng, text)
    return damage_bytes(rng, data)


def damage_8bit_file(rng, data):
    """The same for an 8-bit text file (the launcher's autorun.inf)."""
    kind = rng.random()
    if kind < 0.7:
        text = data.decode("utf-8", "surrogateescape")
        lines = text.replace("\r\n", "\n").split("\n")
        lines, what = rng.choice(LINE_MUTATIONS)(rng, lines)
        return "\n".join(lines).encode("utf-8", "surrogateescape"), what
    if kind < 0.8:
        how = rng.choice(["utf-16", "crlf", "cr", "nul", "no-newline"])
        text = data.decode("utf-8", "replace")
        if how == "utf-16":
            # The launcher reads UTF-16 with its mark as well: the same settings.
            return text.encode("utf-16"), "encoded as UTF-16 (readable)"
        if how == "crlf":
            return text.replace("\n", "\r\n").encode(), "CR LF line ends"
        if how == "cr":
            return text.replace("\n", "\r").encode(), "CR line ends"
        if how == "nul":
            return text.replace("=", "=\x00").encode(), "NUL after every ="
        return text.replace("\n", " ").encode(), "one line"
    return damage_bytes(rng, data)


# ---------------------------------------------------------------- command line


def damage_command_line(rng, line):
    """One damage of a setup command line (options and values)."""
    how = rng.choice(["char", "char", "quote", "overlong", "values", "many", "number", "type", "duplicate", "cut",
                      "unicode"])
    if how == "char" and line:
        at = rng.randrange(len(line))
        new = rng.choice(["", "\"", "/", "=", ";", "\\", " ", "\t", chr(rng.randrange(32, 127)), "\u00e9"])
        return line[:at] + new + line[at + 1:], f"character {at} {line[at]!r} -> {new!r}"
    if how == "quote" and "\"" in line:
        places = [i for i, c in enumerate(line) if c == "\""]
        at = rng.choice(places)
        return line[:at] + line[at + 1:], f"quote at {at} removed"
    if how == "overlong":
        length = rng.choice([2047, 2048, 5000, 30000])
        return line + f' /MSI_CUSTOM_OPTIONS="{"A" * length}"', f"option value of {length} characters"
    if how == "values":
        count = rng.choice([10, 11, 12, 100])
        return line + ' /EXCLUDE="' + ";".join(f"P{i}" for i in range(count)) + '"', f"{count} values"
    if how == "many":
        count = rng.choice([100, 1000])
        return line + ' /LOG="ON"' * count, f"{count} more options"
    if how == "number":
        value = rng.choice(BAD_NUMBERS)
        return line + f' /LANG="{value[:2000]}"', f"LANG {value[:30]!r}"
    if how == "type":
        option = rng.choice(["SILENT", "LANG", "LOG", "TARGET", "EXCLUDE", "PATCH", "REINSTALLMODE", "DISABLE",
                             "MSI_CUSTOM_OPTIONS", "MAINTENANCE", "S", "O", "RM", "P", "T", "E", "D"])
        value = rng.choice(WRONG_TYPES + [""])
        return line + f' /{option}="{value}"', f"{option} {value!r}"
    if how == "duplicate":
        return line + " " + line, "whole line twice"
    if how == "cut" and line:
        at = rng.randrange(len(line))
        return line[:at], f"cut after {at} characters"
    value = "".join(chr(rng.choice([0x4E2D, 0x0661, 0x00DF, 0x0130, 0xFB01, 0x1E9E, 0xD7FF])) for _ in range(8))
    return line + f' /TARGET="{value}"', f"TARGET {value!r}"


# Paths that are no plain folder: network shares, devices, the device
# namespace. None of them reaches drive Z: (the Linux root); the ones that
# name drive C: stay in its temporary folder (the volume itself, \\.\C:, is
# named only to options that read a file: below it lies the drive's root).
SPECIAL_PATHS = [
    "\\\\server\\share\\Orbilink", "\\\\server\\share", "\\\\server", "\\\\?\\UNC\\server\\share\\x",
    "\\\\127.0.0.1\\C$\\target", "\\\\localhost\\share\\update.msp", "\\\\server\\share\\..\\..\\x",
    "CON", "NUL", "COM1", "AUX", "PRN", "LPT1.txt", "nul.msp", "con\\target", "target\\NUL", "CONIN$",
    "\\\\.\\pipe\\x", "\\\\.\\NUL", "\\\\.\\C:\\users\\root\\Temp\\target", "\\\\.\\COM1", "\\\\.\\pipe\\", "\\\\.\\",
    "\\\\?\\C:\\users\\root\\Temp\\target", "\\\\?\\C:\\users\\root\\Temp\\..\\Temp\\x",
    "\\\\?\\C:\\users\\root\\Temp\\x.", "\\\\?\\GLOBALROOT\\Device\\Null", "\\\\?\\", "\\??\\C:\\users\\root\\Temp\\x",
]
PATH_OPTIONS = ["TARGET", "UNPACK", "PATCH", "MERGE", "T", "U"]
READ_ONLY_PATHS = ["\\\\.\\C:", "\\\\.\\PIPE\\..\\C:"]


def special_path_line(rng, silent_prefix):
    """A command line whose path-taking option names a share, a device or
    a device-namespace path."""
    option = rng.choice(PATH_OPTIONS)
    path = rng.choice(SPECIAL_PATHS + (READ_ONLY_PATHS if option in ("PATCH", "MERGE") else []))
    if rng.random() < 0.2:
        path = path.replace("\\", "/")
    if option in ("UNPACK", "U"):
        line = f'/{option}="{path}"'
    else:
        line = f'{silent_prefix} /{option}="{path}"'
    return line, f"{option} {path!r}"


# ---------------------------------------------------------------- licence (RTF)


def _rtf_body(rng, data):
    text = data.decode("latin-1")
    how = rng.choice(["open", "close", "deep", "word", "number", "bin", "unicode", "pict", "plain"])
    if how == "open":
        at = rng.randrange(len(text) + 1)
        return text[:at] + "{" * rng.choice([1, 10, 1000]) + text[at:], f"opening braces at {at}"
    if how == "close":
        braces = [i for i, c in enumerate(text) if c == "}"]
        if not braces:
            return text + "}}}}", "closing braces at the end"
        count = rng.choice([1, len(braces)])
        cut = set(rng.sample(braces, count))
        return "".join(c for i, c in enumerate(text) if i not in cut), f"{count} closing brace(s) removed"
    if how == "deep":
        depth = rng.choice([200, 5000, 100000])
        at = text.find("\\par")
        at = at if at >= 0 else len(text) // 2
        return text[:at] + "{\\b " * depth + "x" + "}" * depth + text[at:], f"groups nested {depth} deep"
    if how == "word":
        length = rng.choice([32, 300, 70000])
        at = rng.randrange(len(text) + 1)
        return text[:at] + "\\" + "a" * length + " " + text[at:], f"control word of {length} letters"
    if how == "number":
        word = rng.choice(["fs", "f", "cf", "li", "fi", "sa", "u", "ansicpg", "deff", "uc", "tx", "cellx", "colortbl"])
        value = rng.choice(["99999999999999999999", "-2147483649", "2147483648", "-1", "0", "-0", "65536"])
        at = text.find("\\pard")
        at = at if at >= 0 else rng.randrange(len(text) + 1)
        return text[:at] + f"\\{word}{value} " + text[at:], f"\\{word}{value} before \\pard"
    if how == "bin":
        count = rng.choice(["2147483647", "-1", "99999999999", "1000000"])
        at = rng.randrange(len(text) + 1)
        return text[:at] + f"{{\\bin{count} x}}" + text[at:], f"\\bin{count} at {at}"
    if how == "unicode":
        value = rng.choice(["-32769", "65535", "55296", "56320", "1114112", "0"])
        return text.replace("\\par", f"\\u{value}?\\par", 3), f"\\u{value} in the first paragraphs"
    if how == "pict":
        data = rng.choice(["zz", "0", "89504e470d0a1a0a" + "ff" * 64, ""])
        size = rng.choice(["99999", "-5", "0"])
        at = text.find("\\par")
        at = at if at >= 0 else len(text)
        return text[:at] + f"{{\\pict\\pngblip\\picw{size}\\pich{size} {data}}}" + text[at:], \
            f"picture of size {size} with {len(data)} hex digits"
    return text.replace("{\\rtf1", "{\\rtf9", 1) if rng.random() < 0.5 else "not rich text at all\r\n" * 3, \
        "not a rich text header"


def damage_rtf(rng, data):
    """One damage of a rich text licence: its groups, control words and
    numbers, or its bytes."""
    if rng.random() < 0.65:
        text, what = _rtf_body(rng, data)
        return text.encode("latin-1", "replace"), what
    return damage_bytes(rng, data)


# ---------------------------------------------------------------- font (TrueType)


def _font_tables(data):
    """{tag: (record offset, table offset, table length)} of an sfnt file."""
    if len(data) < 12:
        return {}
    count = struct.unpack_from(">H", data, 4)[0]
    tables = {}
    for i in range(count):
        at = 12 + 16 * i
        if at + 16 > len(data):
            break
        tag, _, offset, length = struct.unpack_from(">4sIII", data, at)
        tables[tag.decode("latin-1")] = (at, offset, length)
    return tables


def font_directory(rng, data):
    """A table record or the table count with numbers that point nowhere."""
    tables = _font_tables(data)
    if not tables:
        return truncate(rng, data)
    data = bytearray(data)
    if rng.random() < 0.2:
        value = rng.choice([0, 1, 0xFFFF, len(tables) + 1])
        struct.pack_into(">H", data, 4, value)
        return bytes(data), f"table count := {value}"
    tag = rng.choice(sorted(tables))
    at, offset, length = tables[tag]
    field = rng.choice(["offset", "length", "both"])
    value = rng.choice([0, 1, len(data), len(data) - 2, 0x7FFFFFFF, 0xFFFFFFFF, offset + 1])
    if field in ("offset", "both"):
        struct.pack_into(">I", data, at + 8, value)
    if field in ("length", "both"):
        struct.pack_into(">I", data, at + 12, rng.choice([0, 1, 0xFFFFFFFF, length * 2, length - 1]) & 0xFFFFFFFF)
    return bytes(data), f"table {tag!r} record {field} changed (offset {value})"


def font_table(rng, data):
    """Bytes inside one table (the checksums are not fixed: readers ignore them)."""
    tables = {t: v for t, v in _font_tables(data).items() if v[2] > 0 and v[1] + v[2] <= len(data)}
    if not tables:
        return flip_bits(rng, data)
    tag = rng.choice(sorted(tables))
    _, offset, length = tables[tag]
    data = bytearray(data)
    how = rng.choice(["flip", "zero", "ff"])
    count = min(length, rng.choice([1, 8, 64, 4096]))
    start = offset + rng.randrange(length - count + 1)
    for place in range(start, start + count):
        data[place] = {"flip": data[place] ^ (1 << rng.randrange(8)), "zero": 0, "ff": 0xFF}[how]
    return bytes(data), f"table {tag!r}: {how} {count} byte(s) at {start}"


FONT_MUTATIONS = BYTE_MUTATIONS + [font_directory, font_directory, font_table, font_table, font_table]


def damage_font(rng, data):
    return rng.choice(FONT_MUTATIONS)(rng, data)


# ---------------------------------------------------------------- transform


def damage_transform(rng, package):
    """The content of a transform file (.mst) for a package whose database
    is `package`. There is no real transform to start from: the damage is
    a file that is not one (a database, damaged or not, junk, nothing)."""
    how = rng.choice(["database", "damaged database", "damaged database", "empty", "junk", "header only"])
    if how == "database":
        return package, "the package's own database"
    if how == "damaged database":
        data, what = damage_bytes(rng, package)
        return data, f"the package's database, {what}"
    if how == "empty":
        return b"", "empty"
    if how == "junk":
        return bytes(rng.randrange(256) for _ in range(4096)), "4096 random bytes"
    return package[:512], "the database's first 512 bytes"


# ---------------------------------------------------------------- web update server


class Answer:
    """One answer of the web update server. `length` is the Content-Length
    announced (None: the body's own, False: none); the status line waits
    `stall` seconds; the body goes out in `pieces` ((number of bytes, seconds
    of pause after them), ...), the rest of it at once; then the connection
    closes."""

    def __init__(self, body=b"", status=200, length=None, headers=(), stall=0.0, pieces=()):
        self.body = body
        self.status = status
        self.length = length
        self.headers = tuple(headers)
        self.stall = stall
        self.pieces = tuple(pieces)

    def longest_wait(self, timeout):
        """The longest a client that gives up after `timeout` seconds
        without a byte can spend on this answer."""
        spent = 0.0
        for wait in (self.stall,) + tuple(pause for _, pause in self.pieces):
            if wait > timeout:
                return spent + timeout
            spent += wait
        return spent


class ServerAnswers:
    """What the web update server says in one case: {path: Answer} (other
    paths get a 404), and texts one of which the setup's verdict on the
    update should contain (none: any refusal will do)."""

    def __init__(self, routes, expect=()):
        self.routes = routes
        self.expect = tuple(expect)


def _digest(data):
    return hashlib.sha256(data).hexdigest()


def _digest_file(rng, data):
    """A well-formed digest file for `data`, in one of the forms tools write."""
    digest = _digest(data)
    form = rng.choice(["name", "name", "bare", "newline", "upper", "crlf", "leading blanks"])
    text = {"name": f"{digest}  Setup.exe\n", "bare": digest, "newline": digest + "\n",
            "upper": digest.upper() + " *Setup.exe\n", "crlf": f"{digest}  Setup.exe\r\n",
            "leading blanks": f" \t\n{digest}\tSetup.exe"}[form]
    return text.encode(), f"digest file ({form})"


def _garbage_digest(rng, data):
    """(text, what, the verdict it should lead to) of a digest file that is
    not one."""
    digest = _digest(data)
    how = rng.choice(["empty", "blank", "63 digits", "65 digits", "0x", "not hex", "name first", "utf-16", "base64",
                      "binary", "html", "oversized", "nul after"])
    not_one = "is not a SHA-256 digest"
    if how == "empty":
        return b"", how, not_one
    if how == "blank":
        return b" \r\n\t\n", how, not_one
    if how == "63 digits":
        return digest[:63].encode() + b"\n", how, not_one
    if how == "65 digits":
        return (digest + "0").encode(), how, not_one
    if how == "0x":
        return ("0x" + digest).encode(), how, not_one
    if how == "not hex":
        at = rng.randrange(64)
        return (digest[:at] + rng.choice("gG-xz ") + digest[at + 1:]).encode(), f"{how} at {at}", not_one
    if how == "name first":
        return f"Setup.exe  {digest}\n".encode(), how, not_one
    if how == "utf-16":
        return digest.encode("utf-16"), how, not_one
    if how == "base64":
        return base64.b64encode(bytes.fromhex(digest)) + b"\n", how, not_one
    if how == "binary":
        return bytes(rng.randrange(256) for _ in range(rng.choice([1, 32, 64, 100]))), how, not_one
    if how == "html":
        return b"<html><body><h1>Welcome</h1></body></html>", how, not_one
    if how == "oversized":
        # A digest file is a line; one of many kilobytes is refused unread.
        return ((digest + "\n") * 100).encode(), how, "no SHA-256 digest beside it"
    return digest.encode() + b"\0", how, not_one


def _announced(answer):
    if answer.length is False:
        return "no Content-Length"
    if answer.length is None:
        return f"{len(answer.body)} bytes"
    return f"{len(answer.body)} of {answer.length} announced bytes"


def damage_server(rng, setup, archive_at, address, timeout, signed=False):
    """The web update server's answers for the setup at `address` (an
    https:// or http:// URL) and the digest beside it, none of which is a
    newer setup: (ServerAnswers, what). `setup` is the sample setup, its
    archive starting at `archive_at`; `timeout` the seconds the setup waits
    for the server. A `signed` sample (signed by the vendor) asks for no
    digest and checks the signature before the version: what would be a
    digest's verdict is then the version's or the signature's."""
    parts = urllib.parse.urlsplit(address)
    path, digest_path = parts.path, parts.path + ".sha256"
    how = rng.choice(["truncated", "wrong digest", "garbage digest", "huge", "stall", "trickle", "status", "redirect",
                      "random", "same", "damaged archive"])
    same = "the setup on the server is version"
    not_setup = "not a setup with a main package version"
    not_signed = "not signed by this setup's signer"
    routes = {}
    expect = ()

    def publish(body, answer=None):
        text, what = _digest_file(rng, body)
        routes[path] = answer or Answer(body)
        routes[digest_path] = Answer(text)
        return what

    if how == "truncated":
        cut = rng.choice([0, 1, 100, 4096, archive_at - 1, archive_at + 1000, len(setup) // 2, len(setup) - 1])
        what = publish(setup, Answer(setup[:cut], length=len(setup)))
        what = f"the sample cut: {_announced(routes[path])}, then closed; {what} of the whole"
        expect = ("the download broke off",)
    elif how == "wrong digest":
        body, whose = rng.choice([(setup, "the sample"),
                                  (setup[:-1] + bytes([setup[-1] ^ 1]), "the sample, last bit flipped")])
        digest = _digest(setup)
        text, published = rng.choice([
            (digest[:-1] + ("0" if digest[-1] != "0" else "1"), "the sample's with its last digit changed"),
            (_digest(setup[:-1]), "of the sample without its last byte"), ("0" * 64, "64 zeros"),
            (_digest(b""), "of an empty file"), (digest, "the sample's")])
        if body == setup and text == digest:
            text, published = _digest(setup + b"\0"), "of the sample with a byte more"
        routes[path] = Answer(body)
        routes[digest_path] = Answer(f"{text}  Setup.exe\n".encode())
        what = f"{whose}; digest {published}"
        # A signed sample's last byte is padding after the signature, which
        # the signature does not cover: flipped, it may still verify.
        expect = ((same,) if body == setup else (not_signed, same)) if signed else ("its SHA-256 digest",)
    elif how == "garbage digest":
        text, kind, verdict = _garbage_digest(rng, setup)
        routes[path] = Answer(setup)
        routes[digest_path] = Answer(text)
        what = f"the sample; digest file {kind} ({len(text)} bytes)"
        expect = (same,) if signed else (verdict,)
    elif how == "huge":
        length = rng.choice([2 ** 31 + 1, 3 << 30, 2 ** 32, 2 ** 40, 2 ** 63, 2 ** 64 - 1, 10 ** 20])
        body = rng.choice([b"", b"MZ", setup[:65536]])
        what = publish(body, Answer(body, length=length))
        what = f"Content-Length {length} with {len(body)} bytes; {what}"
        # A length at the end of what 64 bits hold may count as none: the
        # body then ends with the connection.
        expect = ("larger than",) if length <= 2 ** 63 else ()
    elif how == "stall":
        seconds = rng.choice([timeout + 1, timeout + 3, 3 * timeout, 40])
        where = rng.choice(["before the answer", "in the body", "before the digest"])
        if where == "before the answer":
            what = publish(setup, Answer(setup, stall=seconds))
        elif where == "in the body":
            at = rng.choice([1, 4096, archive_at, len(setup) // 2])
            what = publish(setup, Answer(setup, pieces=[(at, seconds)]))
            where = f"after {at} of {len(setup)} bytes"
        else:
            what = publish(setup)
            routes[digest_path].stall = seconds
        what = f"the sample, the server stalls {seconds} s {where}; {what}"
        expect = (same,) if signed and where == "before the digest" else (f"no answer within {timeout} seconds",)
    elif how == "trickle":
        which = rng.choice(["the whole setup", "the setup's start, then a stall", "the digest"])
        pause = rng.uniform(0.5, 0.8 * timeout)
        if which == "the whole setup":
            count = rng.choice([3, 4, 6])
            size = len(setup) // count + 1
            what = publish(setup, Answer(setup, pieces=[(size, pause)] * (count - 1)))
            expect = (same,)
        elif which == "the setup's start, then a stall":
            count = rng.choice([2, 3, 5])
            # The stall comes before the last byte.
            size = min(rng.choice([1, 1024, 65536]), len(setup) // (count + 2))
            what = publish(setup, Answer(setup, pieces=[(size, pause)] * count + [(size, 2 * timeout + 5)]))
            which = f"{count + 1} pieces of {size} bytes of the setup, then a stall of {2 * timeout + 5} s"
            expect = (f"no answer within {timeout} seconds",)
        else:
            what = publish(setup)
            text = routes[digest_path].body
            count = rng.choice([2, 3, 4])
            routes[digest_path].pieces = [(len(text) // count + 1, pause)] * (count - 1)
            expect = (same,)
        what = f"the server trickles {which}, {pause:.1f} s between pieces; {what}"
    elif how == "status":
        status = rng.choice([404, 500, 403, 503, 204, 410, 418, 300])
        page = f"<html><body>{status}</body></html>".encode()
        if rng.random() < 0.6:
            routes[path] = Answer(b"" if status == 204 else page, status=status)
            what = f"Setup.exe answers {status}"
            expect = (f"the server answered {status}",)
        else:
            routes[path] = Answer(setup)
            routes[digest_path] = Answer(b"" if status == 204 else page, status=status)
            what = f"the sample; its digest answers {status}"
            expect = (same,) if signed else (f"no SHA-256 digest beside it (the server answered {status}",)
    elif how == "redirect":
        status = rng.choice([301, 302, 307, 308])
        where = rng.choice(["itself", "a loop of two", "a closed port", "a missing file", "nowhere (no Location)",
                            "an unusable address", "the sample elsewhere", "the digest to itself"])
        other = path.rsplit("/", 1)[0] + "/current/Setup.exe"
        if where == "itself":
            routes[path] = Answer(status=status, headers=[("Location", rng.choice([path, address]))])
        elif where == "a loop of two":
            routes[path] = Answer(status=status, headers=[("Location", other)])
            routes[other] = Answer(status=status, headers=[("Location", path)])
        elif where == "a closed port":
            routes[path] = Answer(status=status, headers=[("Location", f"http://{parts.hostname}:1{path}")])
            expect = ("the server cannot be reached",)
        elif where == "a missing file":
            routes[path] = Answer(status=status, headers=[("Location", other)])
            expect = ("the server answered 404",)
        elif where == "nowhere (no Location)":
            routes[path] = Answer(status=status)
            expect = (f"the server answered {status}",)
        elif where == "an unusable address":
            unusable = ["http://[", f"ftp://{parts.hostname}/Setup.exe", f"https://{parts.netloc}{path}", "://",
                        "\\\\server\\x"]
            routes[path] = Answer(status=status, headers=[("Location", rng.choice(unusable))])
        elif where == "the sample elsewhere":
            routes[other] = Answer(setup)
            routes[path] = Answer(status=status, headers=[("Location", other)])
            routes[digest_path] = Answer(_digest_file(rng, setup)[0])
            expect = (same,)
        else:
            routes[path] = Answer(setup)
            routes[digest_path] = Answer(status=status, headers=[("Location", digest_path)])
            expect = (same,) if signed else ("no SHA-256 digest beside it",)
        location = next((value for answer in routes.values() for name, value in answer.headers
                         if name == "Location"), None)
        # Not every client follows every kind of redirect: one that does
        # not reports the redirect's own status.
        expect += (f"the server answered {status}",) if expect else ()
        what = f"{status} redirect to {where}" + (f" ({location})" if location else "")
    elif how == "random":
        size = rng.choice([1, 2, 64, 4096, 100000, 1 << 20])
        junk = rng.randbytes(size)
        body, kind = rng.choice([(junk, "random bytes"), (b"MZ" + junk, "MZ and random bytes"),
                                 (setup[:archive_at] + junk, "the sample's program with random bytes as its archive")])
        if rng.random() < 0.8:
            what = publish(body)
            expect = (not_setup,)
        else:
            routes[path] = Answer(body)
            what = "no digest file"
            expect = ("no SHA-256 digest beside it (the server answered 404",)
        if signed:
            expect = (not_signed,)
        what = f"{kind} ({len(body)} bytes); {what}"
    elif how == "same":
        length = rng.choice([None, None, False])
        what = publish(setup, Answer(setup, length=length))
        what = f"the sample itself ({_announced(routes[path])}); {what}"
        expect = (same,)
    else:
        archive, damage = damage_archive(rng, setup[archive_at:])
        body = setup[:archive_at] + archive
        what = publish(body)
        what = f"the sample, archive damaged: {damage}; {what}"
        # The damage may miss the configuration: then it is the same version.
        # Below a signature it breaks the signature, unless it leaves the
        # signed bytes alone (bytes added after the signature).
        expect = (not_setup, same) + ((not_signed,) if signed else ())
    return ServerAnswers(routes, expect), f"{how}: {what}"
