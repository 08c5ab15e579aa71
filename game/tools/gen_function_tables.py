#!/usr/bin/env python3
"""Builds the game's function tables from the translated sources.

Scans every source file of the section folders (game/sectionN/file.cpp, or
game/sectionN/<subject>/file.cpp one subject folder down) for definitions of translated functions,
reads each section folder's runtime_routines.txt, and writes:
  - <out>/tvn2/game_functions.h: a declaration of every translated function;
  - <out>/section_tables.inc: the function table of every section and the section table.

A definition is a line that starts with
    void func_XXXXXXXX(std::uint8_t* rdram, GuestContext* ctx) {
(parameter names may be left out or commented out)
(optionally with the suffix _sN of its section), directly preceded by an optional annotation
line "// @size 0xNN" giving the routine's MIPS size. Files are written only when they change.

The reading is strict, so that no translated function links without being in its table: the
build fails, naming file and line, for a line that begins a func_ definition in any other form,
an "@size" annotation that is malformed or not directly above a definition, a name defined
twice, and a func_ definition in a game source given with --check (sources outside the section
folders, and headers), which the tables never see.
"""
import argparse
import os
import re
import sys

DEF_RE = re.compile(r"^void (func_([0-9A-F]{8})(?:_s([0-9]+))?)\(std::uint8_t\*[^,()]*, GuestContext\*[^,()]*\) \{")
SIZE_RE = re.compile(r"^// @size (0x[0-9A-Fa-f]+|[0-9]+)\s*$")
# A section folder: the folder that holds a file, or the one above its subject folder, names the
# file's section (the nearest of the two; a folder further up may be named sectionN too).
FOLDER_RE = re.compile(r"^section([0-9]+)$")
# Any line that begins to define (or declare) a function named func_...: a return type, then the
# name and its parameter list. Calls have no type before the name, and "return f(...)" is a call.
CANDIDATE_RE = re.compile(r"^\s*(?!(?:return|else|co_return|throw|case|default)\b)[A-Za-z_\[][\w:<>\s\"\[\]]*?[\s*&]func_\w*\s*\(")
# A further definition after a statement or a body on the same line: "...} void func_...(".
LATER_DEFINITION_RE = re.compile(
    r"[;{}]\s*(?!(?:return|else|co_return|throw|case|default|do)\b)(?:\[\[[^\]]*\]\]\s*)?(?:[A-Za-z_][\w:<>]*[\s*&]+)+func_\w*\s*\(")
# A line that starts with the name: the rest of a definition whose return type stands on the line before.
NAME_FIRST_RE = re.compile(r"^\s*func_\w*\s*\(")
# A line that holds nothing but a return type (words, "::", "*", "&", attributes).
TYPE_ONLY_RE = re.compile(r"^\s*(?!(?:return|else|co_return|throw|case|default|do|goto)\b)(?:\[\[[^\]]*\]\]\s*)?[A-Za-z_][\w:<>\s*&]*$")
BLOCK_COMMENT_RE = re.compile(r"/\*.*?\*/")
# A declaration on one line; it registers nothing and needs no table entry.
DECLARATION_RE = re.compile(r"\)\s*(?:noexcept\s*)?;\s*(?://.*)?$")
ANNOTATION_RE = re.compile(r"^\s*//\s*@size\b")


def fail(where, text):
    sys.stderr.write(f"{where}: error: {text}\n")
    sys.exit(1)


def number(text, where):
    try:
        return int(text, 0)
    except ValueError:
        fail(where, f"\"{text}\" is not a number")


def read_sections(path):
    sections = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 4:
                fail(f"{path}:{n}", "expected: index rom vram size")
            index, rom, vram, size = (number(v, f"{path}:{n}") for v in line)
            sections[index] = {"rom": rom, "vram": vram, "size": size, "funcs": {}}
    if sorted(sections) != list(range(len(sections))):
        fail(path, "section indices must run 0, 1, 2, ...")
    return sections


def add(sections, names, section, name, vram, size, where):
    s = sections.get(section)
    if s is None:
        fail(where, f"{name}: there is no section {section}")
    if not s["vram"] <= vram < s["vram"] + s["size"]:
        fail(where, f"{name}: vram 0x{vram:08X} lies outside section {section}")
    if name in names:
        fail(where, f"{name} is defined twice; it is also at {names[name]}")
    if vram in s["funcs"]:
        other = s["funcs"][vram]
        fail(where, f"{name}: section {section} already has {other['name']} at 0x{vram:08X} ({other['where']})")
    names[name] = where
    s["funcs"][vram] = {"name": name, "size": size, "runtime": size is None, "where": where}


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except (OSError, UnicodeDecodeError) as e:
        fail(path, f"cannot be read: {e}")


def candidate_name(line):
    m = re.search(r"func_\w*", line)
    return m.group(0) if m else "func_"


def strip_block_comments(line):
    return BLOCK_COMMENT_RE.sub(" ", line)


def is_unread_definition(line, next_line=""):
    """True for a line that begins a func_ definition the table reader would not see: a candidate in
    another form (comments between its words included), or a lone return type whose next line starts
    with the name and is no call."""
    code = strip_block_comments(line)
    if CANDIDATE_RE.match(code) is not None and DECLARATION_RE.search(code) is None:
        return True
    rest = strip_block_comments(next_line)
    return (TYPE_ONLY_RE.match(code) is not None and NAME_FIRST_RE.match(rest) is not None
            and DECLARATION_RE.search(rest) is None)


def has_later_definition(text):
    """True when a definition follows a statement or a body on the same line."""
    return LATER_DEFINITION_RE.search(strip_block_comments(text)) is not None


def section_of(path):
    """The section of a file in sectionN/ or in sectionN/<subject>/; None for any other place."""
    folders = path.replace("\\", "/").split("/")[:-1]
    for folder in reversed(folders[-2:]):
        m = FOLDER_RE.match(folder)
        if m is not None:
            return int(m.group(1))
    return None


def scan_source(sections, names, path):
    section = section_of(path)
    if section is None:
        fail(path, "translated sources live in a folder named sectionN or in a subject folder inside it")
    found = []
    annotation = None  # (line number, size) of a size annotation waiting for its definition
    lines = read_lines(path)
    for n, line in enumerate(lines, 1):
        next_line = lines[n] if n < len(lines) else ""
        d = DEF_RE.match(line)
        if annotation is not None and d is None:
            fail(f"{path}:{annotation[0]}", "a \"// @size\" line must stand directly above its func_ definition")
        if ANNOTATION_RE.match(line):
            size_m = SIZE_RE.match(line)
            if size_m is None:
                fail(f"{path}:{n}", "malformed size annotation; the form is \"// @size 0xNN\"")
            annotation = (n, int(size_m.group(1), 0))
            continue
        if d and has_later_definition(line[d.end() - 1:]):
            fail(f"{path}:{n}", f"{d.group(1)}: not in the form the function tables are read from; a second "
                 "definition follows on its line, and each definition stands on a line of its own")
        if d:
            name, hexdigits, suffix = d.group(1), d.group(2), d.group(3)
            if suffix is not None and int(suffix) != section:
                fail(f"{path}:{n}", f"{name}: the suffix names another section than {section}")
            size = annotation[1] if annotation else 0
            annotation = None
            vram = int(hexdigits, 16)
            if found and vram <= found[-1]:
                fail(f"{path}:{n}", f"{name}: functions of a file go in ascending vram order")
            found.append(vram)
            add(sections, names, section, name, vram, size, f"{path}:{n}")
        elif is_unread_definition(line, next_line) or has_later_definition(line):
            fail(f"{path}:{n}", f"{candidate_name(line + ' ' + next_line)}: not in the form the function tables are read from; a "
                 "definition is one line \"void func_XXXXXXXX(std::uint8_t* rdram, GuestContext* ctx) {\"")
    if annotation is not None:
        fail(f"{path}:{annotation[0]}", "a \"// @size\" line must stand directly above its func_ definition")


def check_other_source(path):
    """A game source outside the tables' reach (not a section's .cpp) may declare but not define."""
    lines = read_lines(path)
    for n, line in enumerate(lines, 1):
        next_line = lines[n] if n < len(lines) else ""
        if DEF_RE.match(line) or is_unread_definition(line, next_line) or has_later_definition(line):
            fail(f"{path}:{n}", f"{candidate_name(line + ' ' + next_line)}: a translated function is defined only in a section "
                 "folder's .cpp file, where its table entry is made")


def read_runtime_routines(sections, names, path):
    section = section_of(path)
    if section is None:
        fail(path, "a runtime routine list lives in a folder named sectionN or in a subject folder inside it")
    for n, line in enumerate(read_lines(path), 1):
        line = line.split("#", 1)[0].split()
        if not line:
            continue
        if len(line) != 2:
            fail(f"{path}:{n}", "expected: vram name")
        add(sections, names, section, line[1], number(line[0], f"{path}:{n}"), None, f"{path}:{n}")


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
    p.add_argument("--check", action="append", default=[], metavar="FILE",
                   help="a game source outside the tables (may not define func_ functions)")
    p.add_argument("inputs", nargs="*")
    args = p.parse_args()

    sections = read_sections(args.sections)
    names = {}
    for path in sorted(args.inputs):
        if os.path.basename(path) == "runtime_routines.txt":
            read_runtime_routines(sections, names, path)
        else:
            scan_source(sections, names, path)
    for path in sorted(args.check):
        check_other_source(path)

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
