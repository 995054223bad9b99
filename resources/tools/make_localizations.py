#!/usr/bin/env python3
"""Packs the localization sources into the archive that the program embeds.

Sources: <root>/<code>/<page>.txt, UTF-8, one "key = value" pair a line; blank lines and lines
starting with "#" are skipped. In values, "\\r", "\\n", "\\t" and "\\\\" stand for CR, LF, tab and a
backslash; blanks around the key and the value are trimmed.

Archive: zip, deflated entries, no extra fields, fixed time stamps (the output is reproducible):
  <code>.locbin         empty language marker
  <code>/<page>.locbin  the page's pairs: int32 length + UTF-16LE key, int32 length + UTF-16LE value
Every language must carry every page of the reference language "en" with the same keys in the
same order; anything else fails the build.
"""
import os
import struct
import sys
import zipfile

REFERENCE = "en"
ESCAPES = {"r": "\r", "n": "\n", "t": "\t", "\\": "\\"}


def unescape(text, where):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text) or text[i + 1] not in ESCAPES:
                raise SystemExit(f"{where}: unknown escape in {text!r}")
            out.append(ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_page(path):
    pairs = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if "=" not in line:
                raise SystemExit(f"{path}:{number}: expected 'key = value'")
            key, value = line.split("=", 1)
            key = key.strip()
            if not key:
                raise SystemExit(f"{path}:{number}: empty key")
            if any(k == key for k, _ in pairs):
                raise SystemExit(f"{path}:{number}: duplicate key {key!r}")
            pairs.append((key, unescape(value.strip(), f"{path}:{number}")))
    return pairs


def encode_page(pairs):
    data = bytearray()
    for key, value in pairs:
        for text in (key, value):
            raw = text.encode("utf-16-le")
            data += struct.pack("<i", len(raw) // 2) + raw
    return bytes(data)


def main(root, output):
    languages = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
    if REFERENCE not in languages:
        raise SystemExit(f"{root}: the reference language '{REFERENCE}' is missing")
    pages = {}
    for code in languages:
        if len(code) != 2 or not code.islower():
            raise SystemExit(f"{root}/{code}: a language folder is named by its two-letter lower-case code")
        folder = os.path.join(root, code)
        pages[code] = {os.path.splitext(n)[0]: read_page(os.path.join(folder, n))
                       for n in sorted(os.listdir(folder)) if n.endswith(".txt")}

    reference = pages[REFERENCE]
    for code in languages:
        if sorted(pages[code]) != sorted(reference):
            raise SystemExit(f"{code}: pages {sorted(pages[code])} differ from {sorted(reference)}")
        for page, pairs in reference.items():
            keys = [k for k, _ in pages[code][page]]
            expected = [k for k, _ in pairs]
            if keys != expected:
                raise SystemExit(f"{code}/{page}: keys {keys} differ from the reference order {expected}")

    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + ".tmp"
    with zipfile.ZipFile(temporary, "w") as archive:
        def add(name, data):
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
        for code in languages:
            add(f"{code}.locbin", b"")
            for page in sorted(reference, key=str.lower):
                add(f"{code}/{page}.locbin", encode_page(pages[code][page]))
    os.replace(temporary, output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit("usage: make_localizations.py SOURCE_ROOT OUTPUT_ZIP")
    main(sys.argv[1], sys.argv[2])
