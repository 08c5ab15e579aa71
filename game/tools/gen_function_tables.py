#!/usr/bin/env python3
"""Builds the game's function tables from the translated sources.

Scans every source file of the section folders (game/sectionN/...) for definitions of translated
functions, reads each section folder's runtime_routines.txt, and writes:
  - <out>/tvn2/game_functions.h: a declaration of every translated function;
  - <out>/section_tables.inc: the function table of every section and the section table.

A definition is a line that starts with
    void func_XXXXXXXX(std::uint8_t* rdram, GuestContext* ctx) {
(parameter names may be left out or commented out)
(optionally with the suffix _sN of its section), directly preceded by an optional annotation
line "// @size 0xNN" giving the routine's MIPS size. Files are written only when they change.
"""
import argparse
import os
import re
import sys

DEF_RE = re.compile(r"^void (func_([0-9A-F]{8})(?:_s([0-9]+))?)\(std::uint8_t\*[^,()]*, GuestContext\*[^,()]*\) \{")
SIZE_RE = re.compile(r"^// @size (0x[0-9A-Fa-f]+|[0-9]+)\s*$")
FOLDER_RE = re.compile(r"(?:^|[/\\])section([0-9]+)[/\\]")


def fail(where, text):
    sys.stderr.write(f"{where}: error: {text}\n")
    sys.exit(1)


def read_sections(path):
    sections = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 4:
                fail(f"{path}:{n}", "expected: index rom vram size")
            index, rom, vram, size = (int(v, 0) for v in line)
            sections[index] = {"rom": rom, "vram": vram, "size": size, "funcs": {}}
    if sorted(sections) != list(range(len(sections))):
        fail(path, "section indices must run 0, 1, 2, ...")
    return sections


def add(sections, section, name, vram, size, where):
    s = sections.get(section)
    if s is None:
        fail(where, f"{name}: there is no section {section}")
    if not s["vram"] <= vram < s["vram"] + s["size"]:
        fail(where, f"{name}: vram 0x{vram:08X} lies outside section {section}")
    if vram in s["funcs"]:
        fail(where, f"{name}: section {section} already has {s['funcs'][vram]['name']} at 0x{vram:08X}")
    s["funcs"][vram] = {"name": name, "size": size, "runtime": size is None}


def scan_source(sections, path):
    m = FOLDER_RE.search(path.replace("\\", "/"))
    if m is None:
        fail(path, "translated sources live in a folder named sectionN")
    section = int(m.group(1))
    found = []
    with open(path, encoding="utf-8") as f:
        previous = ""
        for n, line in enumerate(f, 1):
            d = DEF_RE.match(line)
            if d:
                name, hexdigits, suffix = d.group(1), d.group(2), d.group(3)
                if suffix is not None and int(suffix) != section:
                    fail(f"{path}:{n}", f"{name}: the suffix names another section than {section}")
                size_m = SIZE_RE.match(previous)
                size = int(size_m.group(1), 0) if size_m else 0
                vram = int(hexdigits, 16)
                if found and vram <= found[-1]:
                    fail(f"{path}:{n}", f"{name}: functions of a file go in ascending vram order")
                found.append(vram)
                add(sections, section, name, vram, size, f"{path}:{n}")
            previous = line


def read_runtime_routines(sections, path):
    section = int(FOLDER_RE.search(path.replace("\\", "/")).group(1))
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 2:
                fail(f"{path}:{n}", "expected: vram name")
            add(sections, section, line[1], int(line[0], 0), None, f"{path}:{n}")


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--sections", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("inputs", nargs="*")
    args = p.parse_args()

    sections = read_sections(args.sections)
    for path in sorted(args.inputs):
        if os.path.basename(path) == "runtime_routines.txt":
            read_runtime_routines(sections, path)
        else:
            scan_source(sections, path)

    names = {}
    for index, s in sections.items():
        for vram, f in s["funcs"].items():
            if f["name"] in names:
                fail(args.sections, f"{f['name']} is defined in sections {names[f['name']]} and {index}")
            names[f["name"]] = index

    header = [
        "// Generated from the translated sources by game/tools/gen_function_tables.py; do not edit.",
        "// Declarations of every translated game function, by section and vram.",
        "#pragma once",
        "",
        '#include "guestos/guest_context.h"',
        "",
        "#include <cstdint>",
        "",
    ]
    for index, s in sections.items():
        translated = [f for _, f in sorted(s["funcs"].items()) if not f["runtime"]]
        if translated:
            header.append(f"// section {index}")
            header += [f"void {f['name']}(std::uint8_t* rdram, GuestContext* ctx);" for f in translated]
            header.append("")

    inc = [
        "// Generated from the translated sources by game/tools/gen_function_tables.py; do not edit.",
        "// The function table of every section and the section table (included by section_table.cpp).",
        "",
    ]
    for index, s in sections.items():
        if not s["funcs"]:
            continue
        inc.append(f"const quorix::FunctionTableEntry section{index}_funcs[] = {{")
        for vram, f in sorted(s["funcs"].items()):
            inc.append(f"    {{{f['name']}, 0x{vram - s['vram']:X}u, 0x{(f['size'] or 0):X}u}},")
        inc.append("};")
        inc.append("")
    inc.append(f"quorix::SectionTableEntry sections[{len(sections)}] = {{")
    for index, s in sections.items():
        funcs = f"section{index}_funcs, std::size(section{index}_funcs)" if s["funcs"] else "nullptr, 0"
        inc.append(f"    {{0x{s['rom']:X}u, 0x{s['vram']:08X}u, 0x{s['size']:X}u, {funcs}, nullptr, 0, {index}}},")
    inc.append("};")
    inc.append("")

    write_if_changed(os.path.join(args.out, "tvn2", "game_functions.h"), "\n".join(header))
    write_if_changed(os.path.join(args.out, "section_tables.inc"), "\n".join(inc))


if __name__ == "__main__":
    main()
