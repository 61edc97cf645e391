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


MASK = (128, 0, 128, 255)  # the masked bitmaps' transparent colour


def page(x, y, band):
    """A document page with a folded corner and a coloured band."""
    if not (3 <= x <= 12 and 1 <= y <= 14):
        return MASK
    if x >= 10 and y <= 3 and x - 10 + 3 - y < 3:
        return MASK if x - 9 > y else (150, 150, 150, 255)
    if x in (3, 12) or y in (1, 14):
        return (90, 90, 90, 255)
    if band and 9 <= y <= 12 and 4 <= x <= 11:
        return band
    return (250, 250, 250, 255)


def folder(x, y, open_):
    if not (1 <= x <= 14 and 3 <= y <= 13):
        return MASK
    if y <= 4 and x > 7:
        return MASK
    edge = x in (1, 14) or y in (3, 13) or (y == 5 and x > 7)
    if open_ and y >= 7 and x <= 2 + (y - 7):
        return MASK
    return (150, 110, 20, 255) if edge else (240, 200, 80, 255)


def drive(x, y, light):
    if not (1 <= x <= 14 and 5 <= y <= 11):
        return MASK
    if x in (1, 14) or y in (5, 11):
        return (60, 60, 60, 255)
    if 11 <= x <= 12 and 8 <= y <= 9:
        return light
    return (190, 190, 190, 255)


def vault(x, y, colour):
    c = 7.5
    d = math.hypot(x - c, y - c)
    if d > 7:
        return MASK
    if d > 5.8:
        return (40, 40, 40, 255)
    if d < 2 or abs(x - c) < 0.8 or abs(y - c) < 0.8:
        return (240, 240, 240, 255)
    return colour


def overlay(x, y, k):
    """Small marks in the lower left corner: three kinds, four variants each."""
    if not (0 <= x <= 6 and 9 <= y <= 15):
        return MASK
    colours = [(30, 150, 60, 255), (200, 40, 40, 255), (40, 90, 200, 255), (230, 150, 20, 255)]
    colour = colours[(k - 1) % 4]
    shape = (k - 1) // 4
    if shape == 0 and (x - 3) ** 2 + (y - 12) ** 2 <= 9:
        return colour
    if shape == 1 and abs(x - 3) + abs(y - 12) <= 3:
        return colour
    if shape == 2 and 1 <= x <= 5 and 10 <= y <= 14:
        return colour
    return MASK


def monitor(x, y):
    """A screen on a foot: the desktop."""
    if 1 <= x <= 14 and 2 <= y <= 11:
        return (60, 60, 60, 255) if x in (1, 14) or y in (2, 11) else (90, 150, 220, 255)
    if (12 <= y <= 13 and 6 <= x <= 9) or (y == 14 and 4 <= x <= 11):
        return (60, 60, 60, 255)
    return MASK


def globe(x, y):
    """A globe: the network."""
    c = 7.5
    d = math.hypot(x - c, y - c)
    if d > 7:
        return MASK
    if d > 6 or abs(x - c) < 0.8 or abs(y - c) < 0.8 or abs(d - 3.5) < 0.5:
        return (30, 90, 150, 255)
    return (150, 200, 240, 255)


def file_image(index, x, y):
    bands = {22: None, 24: (200, 120, 40, 255), 25: (60, 120, 200, 255), 26: (60, 170, 90, 255),
             27: (140, 80, 180, 255), 28: (170, 170, 60, 255), 29: (70, 70, 70, 255),
             39: (200, 60, 60, 255), 40: (230, 130, 130, 255)}
    if 1 <= index <= 12:
        return overlay(x, y, index)
    if index == 20:
        return vault(x, y, (60, 150, 70, 255))
    if index == 21:
        return vault(x, y, (170, 60, 60, 255))
    if index in (23, 54):
        return vault(x, y, (60, 110, 180, 255) if index == 23 else (120, 120, 160, 255))
    # The local tree's roots: computer, desktop, documents, network, default folder.
    if index == 18:
        return drive(x, y, (40, 200, 40, 255))
    if index == 41:
        return monitor(x, y)
    if index == 42:
        pixel = folder(x, y, False)
        return (250, 250, 250, 255) if pixel != MASK and 7 <= y <= 11 and 5 <= x <= 10 else pixel
    if index == 43:
        return globe(x, y)
    if index in (30, 48):
        return folder(x, y, False)
    if index == 31:
        return folder(x, y, True)
    if index == 44:
        return drive(x, y, (40, 200, 40, 255))
    if index == 45:
        return drive(x, y, (230, 170, 30, 255))
    if index == 46:
        c = 7.5
        d = math.hypot(x - c, y - c)
        return MASK if d > 7 or d < 1.5 else ((180, 180, 220, 255) if d > 2.5 else (90, 90, 90, 255))
    if index in bands:
        return page(x, y, bands[index])
    return page(x, y, (200, 200, 200, 255))


def local_tree_image(index, x, y):
    if 1 <= index <= 5:
        return overlay(x, y, index)
    if index == 6:
        return vault(x, y, (60, 110, 180, 255))
    return page(x, y, (200, 200, 200, 255))


def strip(count, image):
    return lambda x, y: image(x // 16, x % 16, y)


def person(x, y, colour):
    if (x - 7.5) ** 2 + (y - 4.5) ** 2 <= 9:
        return (240, 200, 160, 255)
    if 10 <= y <= 15 and abs(x - 7.5) <= (y - 8):
        return colour
    return MASK


def small_image(index, x, y):
    """Users, groups and status marks of the pages' lists."""
    if index == 0:
        return person(x, y, (60, 110, 180, 255))
    if index == 1:
        left = person(x + 3, y, (60, 150, 70, 255))
        return left if left != MASK else person(x - 3, y, (60, 110, 180, 255))
    if index == 2:
        return person(x, y, (200, 120, 40, 255))
    if index == 3:  # check
        return (30, 150, 60, 255) if (y == 12 - abs(x - 6) and 3 <= x <= 13) or (y == 13 - abs(x - 6) and 3 <= x <= 13) else MASK
    if index == 4:  # cross
        return (200, 40, 40, 255) if 3 <= x <= 12 and (abs(x - y) <= 0 or abs(x + y - 15) <= 0) else MASK
    return vault(x, y, (60, 110, 180, 255))


def marker(colour, shape):
    def draw(x, y):
        if shape == 'arrow-up':
            return colour if (y >= 3 and abs(x - 7.5) <= y - 3 and y <= 8) or (8 < y <= 13 and 6 <= x <= 9) else MASK
        if shape == 'arrow-down':
            return colour if (y <= 12 and abs(x - 7.5) <= 12 - y and y >= 7) or (2 <= y < 7 and 6 <= x <= 9) else MASK
        if shape == 'lock':
            if 7 <= y <= 13 and 3 <= x <= 12:
                return colour
            if 2 <= y < 7 and x in (5, 6, 9, 10) or (y in (2, 3) and 5 <= x <= 10):
                return (90, 90, 90, 255)
            return MASK
        return colour if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 30 else MASK
    return draw


def draw_bitmaps(main_set):
    bitmaps = os.path.join(main_set, 'bitmaps')
    os.makedirs(bitmaps, exist_ok=True)
    png(os.path.join(bitmaps, '102.png'), 16 * 56, 16, lambda x, y: file_image(x // 16, x % 16, y))
    # The local tree's own images, loaded before 102 so that 102's images
    # fall on the tree's fixed numbers: a page, five overlay marks, a vault.
    png(os.path.join(bitmaps, '184.png'), 16 * 7, 16, lambda x, y: local_tree_image(x // 16, x % 16, y))
    png(os.path.join(bitmaps, '132.png'), 16 * 6, 16, lambda x, y: small_image(x // 16, x % 16, y))
    png(os.path.join(bitmaps, '118.png'), 16, 16, marker((60, 150, 70, 255), 'arrow-up'))
    png(os.path.join(bitmaps, '119.png'), 16, 16, marker((60, 110, 180, 255), 'arrow-down'))
    png(os.path.join(bitmaps, '167.png'), 16, 16, marker((230, 170, 30, 255), 'lock'))
    png(os.path.join(bitmaps, '168.png'), 16, 16, marker((170, 60, 60, 255), 'dot'))
    # The bulk load's kind buttons: a new document, a vault document, another file.
    # They sit on a button face, so their background is transparent.
    for name, colour in (('178', (60, 150, 70, 255)), ('179', (60, 110, 180, 255)), ('183', (140, 140, 140, 255))):
        dot = marker(colour, 'dot')
        png(os.path.join(bitmaps, name + '.png'), 16, 16,
            lambda x, y, dot=dot: (0, 0, 0, 0) if dot(x, y) == MASK else dot(x, y))
    # The about dialog's picture, on white: the dialog draws white as transparent.
    png(os.path.join(bitmaps, '129.png'), 48, 48, about_picture)
    # The popup preview's pictures: no preview, and the server out of reach.
    png(os.path.join(bitmaps, '190.png'), 96, 96, preview_picture(None))
    png(os.path.join(bitmaps, '191.png'), 96, 96, preview_picture((190, 50, 50, 255)))


def preview_picture(cross):
    """A blank sheet with a folded corner on grey, crossed out when given a colour."""
    def draw(x, y):
        if cross and 24 <= x <= 72 and 24 <= y <= 72 and (abs(x - y) <= 2 or abs(x + y - 96) <= 2):
            return cross
        inside = 20 <= x <= 76 and 12 <= y <= 84
        fold = x - 60 > y - 12
        if inside and not fold:
            edge = x in (20, 76) or y in (12, 84) or x - 60 == y - 12
            return (110, 110, 120, 255) if edge else (250, 250, 250, 255)
        return (206, 206, 218, 255)
    return draw


def about_picture(x, y):
    pixel = vault_icon(x, y, 48)
    return (255, 255, 255, 255) if pixel[3] == 0 else pixel


def main():
    main_set = os.path.join(ROOT, 'english')
    draw_bitmaps(main_set)
    png(os.path.join(main_set, 'icons', '128.png'), 32, 32, vault_icon)
    palette, frames = spinner_frames(48, 12)
    gif(os.path.join(main_set, 'animations', '147.gif'), 48, 48, palette, frames, 8)
    util_set = os.path.join(ROOT, 'uiutil', 'english')
    # Resource images of the network tree, on green for transparent: any
    # other resource, a network, a domain or workgroup, a computer.
    green = (0, 255, 0, 255)

    def net_image(index, x, y):
        if index == 1:
            pixel = globe(x, y)
        elif index == 2:
            pixel = folder(x, y, False)
        elif index == 3:
            pixel = monitor(x, y)
        else:
            pixel = drive(x, y, (40, 200, 40, 255))
        return green if pixel == MASK else pixel
    png(os.path.join(util_set, 'bitmaps', '102.png'), 64, 16, lambda x, y: net_image(x // 16, x % 16, y))
    # The wait animation: fifteen frames of a turning ring, 16 pixels each.
    def wait_frame(frame, x, y):
        c = 7.5
        d = math.hypot(x - c, y - c)
        if not 3.5 <= d <= 7.2:
            return (0, 0, 0, 0)
        step = int((math.atan2(y - c, x - c) / (2 * math.pi) * 15 - frame) % 15)
        shade = 60 + 12 * step
        return (shade, min(255, shade + 50), 230, 255)
    png(os.path.join(util_set, 'cursors', '103.png'), 16 * 15, 16, lambda x, y: wait_frame(x // 16, x % 16, y))

if __name__ == '__main__':
    main()
