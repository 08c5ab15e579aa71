"""A reader of C and C++ sources as text, shared by the repository's checks: files read as UTF-8
with the first bad byte named, comments and literals blanked with every offset kept, tokens, and
the #include lines with their line numbers.

It reads text, not programs: it does not run the preprocessor, so a name put together by token
pasting or given by a macro that the tree does not define is not seen.
"""

import functools
import re

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.inc', '.ipp')

# A comment, or a string or character literal (group `string`), in source order: a // inside a
# string is no comment, a " inside a comment opens no string. Raw strings R"x(...)x" are one
# literal.
_NOISE = re.compile(r'(?P<string>R"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)"'
                    r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')'
                    r'|//[^\n]*|/\*.*?\*/', re.S)
_DIRECTIVE = re.compile(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', re.M)
_TOKEN = re.compile(r'[A-Za-z_][A-Za-z0-9_]*|::|\S')
_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:([<"])([^>"\n]+)[>"]|([A-Za-z_][A-Za-z0-9_]*))',
                      re.MULTILINE)
# #define NAME <file.h> or "file.h": a header name that an #include NAME reads.
_HEADER_DEFINE = re.compile(r'^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([<"])([^>"\n]+)[>"]',
                            re.MULTILINE)


def read_text(path):
    """(the text of a file, None) when it is UTF-8; else (its text with the bad bytes replaced,
    (the line of the first, "byte 0x.. is not UTF-8")). Raises OSError when it cannot be read."""
    with open(path, 'rb') as handle:
        raw = handle.read()
    try:
        return raw.decode('utf-8'), None
    except UnicodeDecodeError as error:
        line = raw.count(b'\n', 0, error.start) + 1
        return raw.decode('utf-8', errors='replace'), (line, f'byte {raw[error.start]:#04x} is not UTF-8')


@functools.lru_cache(maxsize=None)
def blanked(text, keep_strings=False):
    """The text with its comments blanked, and its string and character literals too unless
    `keep_strings`; every offset and line stays where it was."""
    def blank(match):
        found = match.group(0)
        if keep_strings and match.group('string'):
            return found
        return ' ' * len(found) if '\n' not in found else re.sub(r'[^\n]', ' ', found)
    return _NOISE.sub(blank, text)


def tokens(text):
    """The tokens of the code: names, '::' and single characters; comments and preprocessor lines
    dropped, and each literal string read as '""'."""
    text = _NOISE.sub(lambda match: '""' if match.group(0)[:1] in '"R' else ' ', text)
    text = _DIRECTIVE.sub(' ', text)
    return _TOKEN.findall(text)


def includes(text):
    """(line, kind, name, macro, offset) of each #include outside comments: kind '<' or '"' with
    the header name, or the macro name of an `#include NAME` (kind and name None)."""
    code = blanked(text, keep_strings=True)
    number, counted = 1, 0
    for match in _INCLUDE.finditer(code):
        number += code.count('\n', counted, match.start())
        counted = match.start()
        kind, name, macro = match.groups()
        yield number, kind, name, macro, match.start()


def header_defines(text):
    """(macro, kind, header name) of each #define that gives a macro a header name, outside
    comments."""
    return _HEADER_DEFINE.findall(blanked(text, keep_strings=True))
