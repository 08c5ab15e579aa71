"""A reader of C and C++ sources as text, shared by the repository's checks: files read as UTF-8
with the first bad byte named, comments and literals blanked with every offset kept, tokens, the
#include lines with their line numbers, and the scopes (namespaces, classes, enums) with the names
declared in them.

It reads text, not programs: it does not run the preprocessor, so a name put together by token
pasting or given by a macro that the tree does not define is not seen.
"""

import functools
import re

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.inc', '.ipp')
# Said of a file of the tree that is not UTF-8.
NOT_UTF8 = '; the check reads the tree\'s files as UTF-8'

# A comment, or a string or character literal (group `string`), in source order: a // inside a
# string is no comment, a " inside a comment opens no string. Raw strings R"x(...)x" are one
# literal. A number (group `number`) is matched so that the digit separators in it
# (`0x8000'0000`) open no character literal; it is kept as it stands.
_NOISE = re.compile(r'(?P<number>(?<![\w.])\.?[0-9](?:[eEpP][-+]|\'(?=\w)|[\w.])*)'
                    r'|(?P<string>R"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)"'
                    r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')'
                    r'|//[^\n]*|/\*.*?\*/', re.S)
_DIRECTIVE = re.compile(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', re.M)
# A literal string reads as the one token '""'.
_TOKEN = re.compile(r'[A-Za-z_][A-Za-z0-9_]*|::|""|\S')
_REGION_TOKEN = re.compile(r'[A-Za-z_][A-Za-z0-9_]*|::|""|[{};()=<,]')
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
        if match.group('number') or (keep_strings and match.group('string')):
            return found
        return ' ' * len(found) if '\n' not in found else re.sub(r'[^\n]', ' ', found)
    return _NOISE.sub(blank, text)


def tokens(text):
    """The tokens of the code: names, '::' and single characters; comments and preprocessor lines
    dropped, and each literal string read as '""'."""
    return [token for token, _ in tokens_at(text)]


@functools.lru_cache(maxsize=None)
def _code(text):
    """The text with its comments, character literals and preprocessor lines blanked and each
    string literal read as '""' and blanks; every offset and line stays where it was."""
    def literal(match):
        found = match.group(0)
        if match.group('number'):
            return found
        kept = '""' if match.group('string') and found[:1] in '"R' else ''
        return kept + re.sub(r'[^\n]', ' ', found[len(kept):])
    text = _NOISE.sub(literal, text)
    return _DIRECTIVE.sub(lambda match: re.sub(r'[^\n]', ' ', match.group(0)), text)


def tokens_at(text):
    """(token, offset) of each token of the code, as `tokens` reads them, with the offset in the
    text where it stands."""
    return [(match.group(0), match.start()) for match in _TOKEN.finditer(_code(text))]


def comments(text):
    """(offset, body) of each comment: the text after its // or between its /* and */."""
    for match in _NOISE.finditer(text):
        found = match.group(0)
        if found.startswith('//'):
            yield match.start(), found[2:]
        elif found.startswith('/*'):
            yield match.start(), found[2:-2]


_NAMESPACE_ALIAS = re.compile(r'\bnamespace\s+([A-Za-z_]\w*)\s*=\s*(?:::)?([A-Za-z_][\w:]*)\s*;')
_USING_DIRECTIVE = re.compile(r'\busing\s+namespace\s+(?:::)?([A-Za-z_][\w:]*)\s*;')


def namespace_aliases(text):
    """(offset, alias, target as written, leading :: dropped) of each `namespace a = b::c;`
    outside comments and strings."""
    return [(m.start(), m.group(1), m.group(2)) for m in _NAMESPACE_ALIAS.finditer(blanked(text))]


def using_directives(text):
    """(offset, namespace as written, leading :: dropped) of each `using namespace a::b;`."""
    return [(m.start(), m.group(1)) for m in _USING_DIRECTIVE.finditer(blanked(text))]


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


# ---- Scopes: namespaces, classes and enums, and the names declared in them ----------------------

def add_scopes(tokens, scopes, qualified):
    """Adds to scopes {qualified scope: names declared in it} what one C/C++ file declares, and
    to qualified each (scope, A::B, f) said in a scope (resolve_qualified places them).

    A scope is a namespace (`namespace a {`, `namespace a::b {`), a class, struct or union, or an
    enum; anonymous namespaces, anonymous classes and `extern "C"` blocks add to the scope around
    them. Every name said at a scope's own level (not in a function body or an initialiser) is
    taken as declared there, and `A::f` said there declares f in the A that scope sees."""
    stack = [((), True)]   # (qualified scope, whether names said in the block are declared in it)
    pending = None          # the scope the next '{' opens
    count = len(tokens)
    i = 0
    while i < count:
        token = tokens[i]
        scope, declares = stack[-1]
        if token == '{':
            stack.append(pending if pending is not None else (scope, False))
            pending = None
        elif token == '}':
            if len(stack) > 1:
                stack.pop()
            pending = None
        elif token == ';':
            pending = None
        elif not declares:
            pass
        elif token == 'namespace':
            j, names = i + 1, []
            while j < count and (re.match(r'[A-Za-z_]', tokens[j]) or tokens[j] == '::'):
                if tokens[j] not in ('::', 'inline'):
                    names.append(tokens[j])
                j += 1
            if j < count and tokens[j] == '{':
                inner = scope
                for name in names:
                    scopes.setdefault(inner, set()).add(name)
                    inner = inner + (name,)
                scopes.setdefault(inner, set())
                pending = (inner, True)
                i = j - 1
        elif token in ('class', 'struct', 'union', 'enum'):
            j = i + 1
            if j < count and tokens[j] in ('class', 'struct'):
                j += 1
            name = tokens[j] if j < count and re.match(r'[A-Za-z_]', tokens[j]) else None
            after = tokens[j + 1] if name and j + 1 < count else (tokens[j] if j < count else '')
            if name is None and after == '{':
                pending = (scope, True)   # an anonymous class: its members are the scope's
            elif name and after in ('{', ':', 'final', '<'):
                # Scan to the '{' of the body, or a ';' when it was only a declaration.
                k = j + 1
                while k < count and tokens[k] not in ('{', ';', '(', ')', '='):
                    k += 1
                if k < count and tokens[k] == '{':
                    scopes.setdefault(scope, set()).add(name)
                    scopes.setdefault(scope + (name,), set())
                    pending = (scope + (name,), True)
                    if token == 'enum' and tokens[i + 1] not in ('class', 'struct'):
                        pending = (scope + (name,), 'enum')
                    i = k - 1
        elif token == 'extern' and i + 2 < count and tokens[i + 1] == '""' and tokens[i + 2] == '{':
            pending = (scope, True)
            i += 1
        elif re.match(r'[A-Za-z_]', token):
            # A qualified name said here (A::B::f) declares f in A::B of this scope.
            j, names = i, [token]
            while j + 2 < count and tokens[j + 1] == '::' and re.match(r'~?[A-Za-z_]', tokens[j + 2]):
                names.append(tokens[j + 2])
                j += 2
            if len(names) > 1:
                qualified.append((scope, tuple(names[:-1]), names[-1]))
            else:
                scopes.setdefault(scope, set()).add(token)
            if declares == 'enum':
                scopes.setdefault(scope[:-1], set()).add(names[-1])   # a plain enum's values are its scope's too
            i = j
        i += 1


def resolve_qualified(scopes, qualified):
    """Adds f of each A::B::f to the scope A::B that the scope it was said in sees (its own
    A::B, else its parents' as C++ looks names up); a qualifier naming no scope adds nothing."""
    for scope, qualifier, name in qualified:
        for candidate in (scope[:depth] + qualifier for depth in range(len(scope), -1, -1)):
            if candidate in scopes:
                scopes[candidate].add(name)
                break


# ---- Regions: the braces of a file, each with what it opens ---------------------------------------

class Region:
    """The text between a '{' and its '}': a namespace's body (`names` the names it opens, () for
    an anonymous one), a class's, struct's or union's (`names` its name), an enum's, an
    `extern "C"` block, or any other block (a function's body, an initialiser). `start` is the
    offset of the '{', `end` that of the '}' (the text's length when it is never closed);
    `parent` is the region around it, None at the file's level."""

    def __init__(self, kind, names, start, parent):
        self.kind, self.names, self.start, self.end, self.parent = kind, names, start, None, parent

    def namespaces(self):
        """The names of the named namespaces around and of this region, outermost first."""
        names, region = [], self
        while region is not None:
            if region.kind == 'namespace':
                names[:0] = region.names
            region = region.parent
        return names

    def __repr__(self):
        return f'Region({self.kind}, {"::".join(self.names)}, {self.start}-{self.end})'


def regions(text):
    """The regions of a C/C++ text, in the order their '{' stand, read as add_scopes reads them:
    `namespace a::b {` opens a namespace region of names (a, b), `struct S : B {` a class region,
    `enum class E : int {` an enum region, `extern "C" {` an extern region; every other '{' a
    block."""
    found, stack, pending = [], [], None
    # Only the names and the marks that open, close or end a declaration tell a region.
    items = [(match.group(0), match.start()) for match in _REGION_TOKEN.finditer(_code(text))]
    count = len(items)
    i = 0
    while i < count:
        token, offset = items[i]
        if token == '{':
            kind, names = pending if pending else ('block', ())
            region = Region(kind, names, offset, stack[-1] if stack else None)
            found.append(region)
            stack.append(region)
            pending = None
        elif token == '}':
            if stack:
                stack.pop().end = offset
            pending = None
        elif token == ';':
            pending = None
        elif token == 'namespace':
            j, names = i + 1, []
            while j < count and (re.match(r'[A-Za-z_]', items[j][0]) or items[j][0] == '::'):
                if items[j][0] not in ('::', 'inline'):
                    names.append(items[j][0])
                j += 1
            if j < count and items[j][0] == '{':
                pending = ('namespace', tuple(names))
                i = j - 1
        elif token in ('class', 'struct', 'union', 'enum') and not (i and items[i - 1][0] in ('enum', '<', ',')):
            # (`enum class`'s class, and a template's `class T` parameter, open nothing)
            j = i + 1
            if token == 'enum' and j < count and items[j][0] in ('class', 'struct'):
                j += 1
            name = items[j][0] if j < count and re.match(r'[A-Za-z_]', items[j][0]) else None
            # Scan to the '{' of the body; a ';', '(', ')' or '=' first makes it no definition
            # (a declaration, an elaborated type in a parameter or a variable's type).
            k = j + 1 if name else j
            while k < count and items[k][0] not in ('{', ';', '(', ')', '='):
                k += 1
            if k < count and items[k][0] == '{':
                pending = ('enum' if token == 'enum' else 'class', (name,) if name else ())
                i = k - 1
        elif token == 'extern' and i + 2 < count and items[i + 1][0] == '""' and items[i + 2][0] == '{':
            pending = ('extern', ())
            i += 1
        i += 1
    for region in stack:
        region.end = len(text)
    return found
