#!/usr/bin/env python3
"""Draws the images of the resource sets (run by hand; its output is committed).

Plain Python, no imaging library: PNG through zlib, GIF with literal-only LZW.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def png(path, width, height, pixel):
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


def lzw_literal(indices):
    """Codes of 9 bits for an 8-bit palette, a clear code before the table would grow."""
    clear, end = 256, 257
    codes, since_clear = [clear], 0
    for i in indices:
        if since_clear == 254:
            codes.append(clear)
            since_clear = 0
        codes.append(i)
        since_clear += 1
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += 9
        while bits >= 8:
            out.append(acc & 0xff)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xff)
    blocks = b''.join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return b'\x08' + blocks + b'\x00'


def gif(path, width, height, palette, frames, delay_cs):
    palette = (palette + [(0, 0, 0)] * 256)[:256]
    data = b'GIF89a' + struct.pack('<HHBBB', width, height, 0xF7, 0, 0)
    data += b''.join(bytes(c) for c in palette)
    data += b'\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00'  # loop for ever
    for frame in frames:
        data += b'\x21\xf9\x04\x04' + struct.pack('<H', delay_cs) + b'\x00\x00'
        data += b'\x2c' + struct.pack('<HHHHB', 0, 0, width, height, 0)
        data += lzw_literal(frame)
    data += b'\x3b'
    with open(path, 'wb') as f:
        f.write(data)


def vault_icon(x, y, size=32):
    """A blue vault door with a light wheel."""
    c = (size - 1) / 2
    d = math.hypot(x - c, y - c)
    if x < 2 or y < 2 or x > size - 3 or y > size - 3:
        return (0, 0, 0, 0)
    if x < 4 or y < 4 or x > size - 5 or y > size - 5:
        return (30, 60, 110, 255)
    if abs(d - size * 0.28) < 1.2 or (d < size * 0.28 and (abs(x - c) < 0.8 or abs(y - c) < 0.8)):
        return (235, 240, 250, 255)
    return (60, 110, 180, 255)


def spinner_frames(size, count):
    palette = [(255, 255, 255)] + [(int(255 - 200 * k / 7), int(255 - 150 * k / 7), 255) for k in range(8)]
    frames = []
    c = (size - 1) / 2
    for f in range(count):
        pixels = []
        for y in range(size):
            for x in range(size):
                d = math.hypot(x - c, y - c)
                if size * 0.25 <= d <= size * 0.45:
                    angle = (math.atan2(y - c, x - c) / (2 * math.pi) * count - f) % count
                    pixels.append(1 + int(angle * 8 / count) % 8)
                else:
                    pixels.append(0)
        frames.append(pixels)
    return palette, frames


def main():
    main_set = os.path.join(ROOT, 'english')
    png(os.path.join(main_set, 'icons', '128.png'), 32, 32, vault_icon)
    palette, frames = spinner_frames(48, 12)
    gif(os.path.join(main_set, 'animations', '147.gif'), 48, 48, palette, frames, 8)
    util_set = os.path.join(ROOT, 'uiutil', 'english')
    # Resource images of the network tree: computer, share, folder, each 16 wide.
    colours = [(70, 110, 170, 255), (80, 150, 90, 255), (220, 180, 60, 255)]
    png(os.path.join(util_set, 'bitmaps', '102.png'), 48, 16,
        lambda x, y: colours[x // 16] if 2 <= x % 16 <= 13 and 3 <= y <= 12 else (0, 0, 0, 0))
    png(os.path.join(util_set, 'cursors', '103.png'), 32, 32, lambda x, y: vault_icon(x, y))


if __name__ == '__main__':
    main()
