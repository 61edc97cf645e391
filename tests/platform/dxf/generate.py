#!/usr/bin/python3
"""Writes the DXF drawings the drawing reader is checked against, with an
independent DXF library (Debian's python3-ezdxf), and what that library
reads back from them into expected.json.

Run once by hand from this folder when the drawings change; the build and
CI never run it, the drawings and expected.json are kept beside it.
"""
import json
import os
import re

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
TAGS = ("NUMBER", "DESCRIPTION", "REVISION")


def title_block(doc, name, tags=TAGS):
    block = doc.blocks.new(name=name)
    block.add_line((0, 0), (180, 0))
    for i, tag in enumerate(tags):
        block.add_attdef(tag, (5, 5 + 6 * i), dxfattribs={"height": 2.5})
    return block


def insert(space, name, values, at=(0, 0)):
    ref = space.add_blockref(name, at)
    for i, (tag, text) in enumerate(values.items()):
        ref.add_attrib(tag, text, (at[0] + 5, at[1] + 5 + 6 * i))
    return ref


def r12_cp1252():
    doc = ezdxf.new("R12")
    doc.header["$DWGCODEPAGE"] = "ANSI_1252"
    title_block(doc, "SCHRIFTFELD_GRÖSSE", ("BENENNUNG", "ZEICHNUNGSNR", "ÄNDERUNG"))
    msp = doc.modelspace()
    msp.add_circle((50, 50), 10)
    insert(msp, "SCHRIFTFELD_GRÖSSE",
           {"BENENNUNG": "Zahnrad Ø20 – Stahl", "ZEICHNUNGSNR": "Z-0815", "ÄNDERUNG": "Ω 3"})
    return doc


def r2000_layouts():
    doc = ezdxf.new("R2000")
    doc.header["$DWGCODEPAGE"] = "ANSI_1252"
    title_block(doc, "TITLE")
    doc.modelspace().add_line((0, 0), (100, 100))
    sheet1 = doc.layouts.get("Layout1")
    insert(sheet1, "TITLE", {"NUMBER": "D-100", "DESCRIPTION": "Sheet one", "REVISION": "A"})
    sheet2 = doc.layouts.new("Sheet2")
    insert(sheet2, "TITLE", {"NUMBER": "D-100", "DESCRIPTION": "Sheet two – détail", "REVISION": "A"})
    return doc


def r2004_cjk():
    doc = ezdxf.new("R2004")
    doc.encoding = "cp932"  # written out as $DWGCODEPAGE ANSI_932
    title_block(doc, "表題欄", ("図番", "品名", "REVISION"))
    insert(doc.modelspace(), "表題欄", {"図番": "ZB-12", "品名": "軸受ハウジング", "REVISION": "B"})
    return doc


def r2010_nested():
    doc = ezdxf.new("R2010")
    title_block(doc, "TITLE")
    frame = doc.blocks.new(name="FRAME_A3")
    frame.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
    insert(frame, "TITLE", {"NUMBER": "F-7", "DESCRIPTION": "Framed title", "REVISION": "C"}, (240, 0))
    # A block that inserts itself beside the title block it carries.
    loop = doc.blocks.new(name="LOOP")
    loop.add_blockref("LOOP", (10, 10))
    insert(loop, "TITLE", {"NUMBER": "L-1", "DESCRIPTION": "In a loop", "REVISION": "D"})
    msp = doc.modelspace()
    msp.add_blockref("FRAME_A3", (0, 0))
    msp.add_blockref("FRAME_A3", (500, 0))
    msp.add_blockref("LOOP", (0, 500))
    return doc


def r2018_xrefs():
    doc = ezdxf.new("R2018")
    title_block(doc, "TITLE_ÜBERSICHT", ("NUMBER", "BEZEICHNUNG"))
    insert(doc.modelspace(), "TITLE_ÜBERSICHT", {"NUMBER": "X-2018", "BEZEICHNUNG": "Übersicht ☂ 日本"})
    doc.add_xref_def("parts\\present.dxf", "PRESENT")
    doc.add_xref_def("missing\\gone.dxf", "GONE")
    doc.modelspace().add_blockref("PRESENT", (0, 0))
    return doc


def text(raw):
    """A string as read, with the escapes of characters beyond the code page resolved."""
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), raw)


def root_name(layout):
    if layout.is_modelspace:
        return "*Model_Space"
    return "*Paper_Space" if layout.block_record_name.lower() in ("*paper_space", "$paper_space") \
        else layout.block_record_name


def occurrences(doc, target):
    """Where the target block is inserted, following inserts through blocks."""
    found = []

    def visit(entity_space, location, path):
        for ref in entity_space.query("INSERT"):
            name = ref.dxf.name
            if name.lower() == target.lower():
                attributes = {}
                for attrib in ref.attribs:
                    attributes.setdefault(text(attrib.dxf.tag), text(attrib.dxf.text))
                found.append({"location": location, "attributes": attributes})
            elif name.lower() not in path and name in doc.blocks:
                visit(doc.blocks.get(name), location + [text(name)], path | {name.lower()})

    for layout in doc.layouts:
        visit(layout, [root_name(layout)], set())
    return sorted(found, key=lambda o: json.dumps(o, ensure_ascii=False, sort_keys=True))


def expected(doc, path):
    read = ezdxf.readfile(path)
    blocks = [b for b in read.blocks if not b.block.is_xref and not b.name.startswith("*")]
    title_blocks = [{"name": text(b.name), "tags": [text(e.dxf.tag) for e in b.query("ATTDEF")]}
                    for b in blocks if len(b.query("ATTDEF"))]
    return {
        "version": read.dxfversion,
        "codePage": read.header.get("$DWGCODEPAGE", ""),
        "titleBlocks": title_blocks,
        "occurrences": {text(b.name): occurrences(read, b.name) for b in blocks if len(b.query("ATTDEF"))},
        "xrefs": [{"name": b.name, "path": b.block.dxf.xref_path}
                  for b in read.blocks if b.block.is_xref],
    }


def main():
    drawings = {
        "r12_cp1252.dxf": r12_cp1252,
        "r2000_layouts.dxf": r2000_layouts,
        "r2004_cjk.dxf": r2004_cjk,
        "r2010_nested.dxf": r2010_nested,
        "r2018_xrefs.dxf": r2018_xrefs,
    }
    results = {}
    for name, build in drawings.items():
        path = os.path.join(HERE, name)
        doc = build()
        doc.saveas(path)
        results[name] = expected(doc, path)
    os.makedirs(os.path.join(HERE, "parts"), exist_ok=True)
    ezdxf.new("R2018").saveas(os.path.join(HERE, "parts", "present.dxf"))
    with open(os.path.join(HERE, "expected.json"), "w", encoding="utf-8") as out:
        json.dump(results, out, ensure_ascii=False, indent=1, sort_keys=True)
        out.write("\n")


if __name__ == "__main__":
    main()
