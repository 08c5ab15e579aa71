"""Runs a tree's CMake files far enough to know its targets, the sources each compiles, the items
each links and the folders each takes as include folders, with the file and line that gives each,
for scripts/check-layers.

It is a small evaluator of its own: variables, lists, globs, functions and macros, foreach, and
every branch of every if and while (so that a use on any platform is seen); add_subdirectory and
include of the tree's own files. It runs no outside CMake code (find modules, a system copy of
GoogleTest) and knows of CMake's own variables only the source folders and CMAKE_DL_LIBS. What it
cannot read (a generator expression whose value it cannot tell, a variable it does not know in a
link, a library given through link options, link_libraries) it lists in `unreadable`.
"""

import glob
import os
import re

from cmake_text import cmake_commands, nest
from cpp_text import NOT_UTF8, read_text

INCLUDE_KEYWORDS = ('PUBLIC', 'PRIVATE', 'INTERFACE', 'SYSTEM', 'BEFORE', 'AFTER')
LINK_KEYWORDS = ('PUBLIC', 'PRIVATE', 'INTERFACE', 'LINK_PUBLIC', 'LINK_PRIVATE', 'LINK_INTERFACE_LIBRARIES',
                 'debug', 'optimized', 'general')

CONDITIONS = {'BOOL', 'NOT', 'AND', 'OR', 'CONFIG', 'PLATFORM_ID', 'STREQUAL', 'EQUAL', 'IN_LIST', 'TARGET_EXISTS',
              'VERSION_LESS', 'VERSION_GREATER', 'VERSION_EQUAL', 'VERSION_LESS_EQUAL', 'VERSION_GREATER_EQUAL',
              'C_COMPILER_ID', 'CXX_COMPILER_ID', 'COMPILE_LANGUAGE', 'LINK_LANGUAGE', 'CXX_COMPILER_VERSION',
              'C_COMPILER_VERSION', 'COMPILE_LANG_AND_ID', 'LINK_LANG_AND_ID', 'DEVICE_LINK', 'HOST_LINK'}


def generator_items(text):
    """The link items a generator expression can stand for, on every branch: `$<$<PLATFORM_ID:
    Windows>:ws2_32>` is ws2_32, `$<IF:c,a,b>` is a and b, `$<LINK_ONLY:x>` is x. None when the
    text holds an expression whose value the check cannot tell (`$<TARGET_PROPERTY:...>`)."""
    def parse(i, stop):
        """(the values of the text from i up to a character of stop, where it ended)."""
        values, literal = [''], ''
        while i < len(text) and text[i] not in stop:
            if text.startswith('$<', i):
                inner, i = expression(i + 2)
                if inner is None:
                    return None, i
                values = [value + literal + part for value in values for part in inner]
                literal = ''
            else:
                literal += text[i]
                i += 1
        return [value + literal for value in values], i

    def expression(i):
        head, i = parse(i, ':>')
        if head is None or i >= len(text):
            return None, i
        if text[i] == '>':
            return (['0', '1'] if head == ['CONFIG'] else None), i + 1
        body, i = parse(i + 1, '>')
        if body is None or i >= len(text):
            return None, i
        i += 1
        kind = head[0] if len(head) == 1 else None
        if kind in CONDITIONS:
            return ['0', '1'], i   # a condition: both of its values
        if kind in ('LINK_ONLY', 'BUILD_INTERFACE', 'BUILD_LOCAL_INTERFACE', 'TARGET_NAME'):
            return body, i
        if kind == 'INSTALL_INTERFACE':
            return [''], i
        if kind in ('IF', 'LINK_LIBRARY', 'LINK_GROUP'):
            return [part for value in body for part in value.split(',')[1:]], i
        if all(value in ('0', '1') for value in head):   # $<condition:item>, on every branch
            return body, i
        return None, i

    values, end = parse(0, '')
    if values is None:
        return None
    return list(dict.fromkeys(value for value in values if value and value not in ('0', '1')))


# A file that a link option links: a library or an object.
LINKED_FILE = re.compile(r'\.(?:a|so(?:\.[0-9.]+)?|lib|o|obj|dll|dylib)$')
# The compile flags of all of a folder's targets, whose -I... give them include folders.
FLAGS_VARIABLE = re.compile(r'CMAKE_(?:C|CXX)_FLAGS(?:_[A-Z]+)?')


def sources_named(items):
    """The source files of a property call's list: those before its DIRECTORY and TARGET_DIRECTORY."""
    ends = [items.index(key) for key in ('DIRECTORY', 'TARGET_DIRECTORY') if key in items]
    return items[:min(ends)] if ends else items


class Target:
    def __init__(self, name, site, written, definer_dir, imported):
        self.name, self.site, self.written = name, site, written
        self.definer_dir, self.imported = definer_dir, imported
        self.sources = []   # tree paths, in order


class Evaluator:
    """Runs the CMake files far enough to know the targets, their sources and their links."""

    def __init__(self, root):
        self.root = root
        self.parsed = {}
        self.functions = {}
        self.targets = {}
        self.links = []      # (target name, item, site)
        self.aliases = {}    # alias name -> the target it names
        self.compiles = []   # (target name, tree path, site)
        self.include_dirs = []  # (target name, tree path, site)
        self.folder_includes = [[]]  # per folder being read: the include folders its targets take
        self.source_includes = []  # (tree path of a source, tree path of a folder, site)
        self.flag_sites = {}  # CMAKE_CXX_FLAGS and its kin: where each was last set
        self.scopes = [{}]
        self.frames = []     # call sites of the user functions being run
        self.read = set()
        self.depth = 0
        self.reading = []    # the folders and files being read, outermost first
        self.unreadable = []  # (site, message): what the check cannot follow

    # -- values
    def get(self, name):
        return self.scopes[-1].get(name)

    def set(self, name, value, parent=False):
        (self.scopes[-2] if parent and len(self.scopes) > 1 else self.scopes[-1])[name] = value

    def expand(self, text):
        pattern = re.compile(r'\$\{([A-Za-z0-9_.+\-/]*)\}')
        for _ in range(16):
            changed = False

            def replace(match):
                nonlocal changed
                value = self.get(match.group(1))
                if value is None:
                    return match.group(0)
                changed = True
                return value
            new = pattern.sub(replace, text)
            if not changed:
                break
            text = new
        return text

    def arguments(self, args):
        out = []
        for text, quoted in args:
            value = self.expand(text)
            if quoted:
                out.append(value)
            else:
                out.extend(part for part in value.split(';') if part != '')
        return out

    def rel(self, path):
        """A tree path for an absolute or source-dir-relative file name, else None."""
        if '${' in path or '$<' in path or '$ENV' in path:
            return None
        if not os.path.isabs(path):
            path = os.path.join(self.get('CMAKE_CURRENT_SOURCE_DIR') or self.root, path)
        path = os.path.normpath(path)
        if not path.startswith(self.root + os.sep):
            return None
        return os.path.relpath(path, self.root)

    def site(self, command):
        if self.frames:
            return self.frames[0]
        return (self.current_file, command.line)

    # -- files and blocks
    def run_file(self, path, command=None):
        rel = os.path.relpath(path, self.root)
        if rel in self.reading:
            site = self.site(command) if command else (rel, 1)
            chain = ' -> '.join(self.reading[self.reading.index(rel):] + [rel])
            self.unreadable.append((site, f'{rel} is read again while it is being read ({chain}): '
                                    'a loop of add_subdirectory or include'))
            return
        self.read.add(rel)
        self.reading.append(rel)
        if rel not in self.parsed:
            text, bad = read_text(path)
            if bad:
                self.unreadable.append(((rel, bad[0]), bad[1] + NOT_UTF8))
            self.parsed[rel] = nest(cmake_commands(text))
        saved_file, saved_list = getattr(self, 'current_file', None), self.get('CMAKE_CURRENT_LIST_DIR')
        self.current_file = rel
        self.set('CMAKE_CURRENT_LIST_DIR', os.path.dirname(path))
        self.set('CMAKE_CURRENT_LIST_FILE', path)
        try:
            self.run(self.parsed[rel])
        finally:
            self.reading.pop()
        self.current_file = saved_file
        if saved_list is not None:
            self.set('CMAKE_CURRENT_LIST_DIR', saved_list)

    def run_directory(self, folder, standalone=False, command=None):
        self.scopes.append(dict(self.scopes[-1]) if not standalone else {})
        # A folder's include_directories() and add_compile_options() pass to its subfolders.
        self.folder_includes.append(list(self.folder_includes[-1]) if not standalone else [])
        self.set('CMAKE_CURRENT_SOURCE_DIR', folder)
        for name in ('CMAKE_SOURCE_DIR', 'PROJECT_SOURCE_DIR'):
            if self.get(name) is None:
                self.set(name, folder if standalone else self.root)
        self.set('CMAKE_MODULE_PATH', os.path.join(self.root, 'cmake'))
        if self.get('CMAKE_DL_LIBS') is None:
            self.set('CMAKE_DL_LIBS', 'dl')   # CMake's name of the dynamic loader's library
        self.run_file(os.path.join(folder, 'CMakeLists.txt'), command)
        # The compile flags a folder holds when it ends are those of all of its targets.
        here = os.path.relpath(folder, self.root)
        for name, value in self.scopes[-1].items():
            if FLAGS_VARIABLE.fullmatch(name) and value:
                site = self.flag_sites.get(name, (os.path.join(here, 'CMakeLists.txt'), 1))
                for path in self.option_folders(value.replace(';', ' ').split()):
                    self.include_dirs.extend((target.name, path, site) for target in self.targets.values()
                                             if target.definer_dir == here and not target.imported)
        self.scopes.pop()
        self.folder_includes.pop()

    def run(self, commands):
        for command in commands:
            self.command(command)

    def command(self, command):
        name = command.name
        if name in ('if', 'while'):
            for _, body in command.body:
                self.run(body)
            return
        if name == 'foreach':
            args = self.arguments(command.body[0][0])
            if not args:
                return
            variable, items = args[0], args[1:]
            if items[:1] == ['IN']:
                values = []
                mode = None
                for item in items[1:]:
                    if item in ('LISTS', 'ITEMS'):
                        mode = item
                    elif mode == 'LISTS':
                        values.extend(v for v in (self.get(item) or '').split(';') if v)
                    else:
                        values.append(item)
                items = values
            elif items[:1] == ['RANGE']:
                return
            for item in items:
                self.set(variable, item)
                self.run(command.body[0][1])
            return
        if name in ('function', 'macro'):
            args = self.arguments(command.body[0][0])
            if args:
                self.functions[args[0].lower()] = (args[1:], command.body[0][1], self.current_file)
            return
        if name in self.functions:
            self.call(name, command)
            return
        handler = getattr(self, 'do_' + name, None)
        if handler:
            handler(command, self.arguments(command.args))

    def call(self, name, command):
        if self.depth > 40:
            return
        params, body, written = self.functions[name]
        args = self.arguments(command.args)
        self.scopes.append(dict(self.scopes[-1]))
        for i, param in enumerate(params):
            self.set(param, args[i] if i < len(args) else '')
        self.set('ARGN', ';'.join(args[len(params):]))
        self.set('ARGV', ';'.join(args))
        self.frames.append((self.current_file, command.line))
        caller, self.current_file = self.current_file, written
        self.depth += 1
        self.run(body)
        self.depth -= 1
        self.current_file = caller
        self.frames.pop()
        self.scopes.pop()

    # -- the commands that matter
    def do_set(self, command, args):
        if not args:
            return
        values = args[1:]
        parent = False
        if 'PARENT_SCOPE' in values:
            values = [v for v in values if v != 'PARENT_SCOPE']
            parent = True
        if 'CACHE' in values:
            values = values[:values.index('CACHE')]
            if self.get(args[0]) is not None:
                return
        self.set(args[0], ';'.join(values), parent)
        if FLAGS_VARIABLE.fullmatch(args[0]):
            self.flag_sites[args[0]] = self.site(command)

    def do_unset(self, command, args):
        if args:
            self.scopes[-1].pop(args[0], None)

    def do_list(self, command, args):
        if len(args) < 2:
            return
        op, var = args[0], args[1]
        items = [v for v in (self.get(var) or '').split(';') if v]
        if op == 'APPEND':
            items += args[2:]
        elif op == 'REMOVE_ITEM':
            items = [v for v in items if v not in args[2:]]
        elif op == 'REMOVE_DUPLICATES':
            items = list(dict.fromkeys(items))
        elif op == 'TRANSFORM' and len(args) >= 4 and args[2] in ('PREPEND', 'APPEND'):
            items = [args[3] + v if args[2] == 'PREPEND' else v + args[3] for v in items]
        else:
            return
        self.set(var, ';'.join(items))

    def do_string(self, command, args):
        if len(args) >= 4 and args[0] == 'REPLACE':
            self.set(args[3], ''.join(args[4:]).replace(args[1], args[2]))
        elif len(args) >= 3 and args[0] in ('TOUPPER', 'TOLOWER'):
            self.set(args[2], args[1].upper() if args[0] == 'TOUPPER' else args[1].lower())
        elif len(args) >= 3 and args[0] == 'MAKE_C_IDENTIFIER':
            self.set(args[2], re.sub(r'[^A-Za-z0-9_]', '_', args[1]))

    def do_file(self, command, args):
        if len(args) < 2 or args[0] not in ('GLOB', 'GLOB_RECURSE'):
            return
        var, rest, relative = args[1], args[2:], None
        found = []
        i = 0
        while i < len(rest):
            item = rest[i]
            if item == 'CONFIGURE_DEPENDS' or item == 'LIST_DIRECTORIES':
                i += 2 if item == 'LIST_DIRECTORIES' else 1
                continue
            if item == 'RELATIVE' and i + 1 < len(rest):
                relative = rest[i + 1]
                i += 2
                continue
            if '${' not in item:
                pattern = item if os.path.isabs(item) else os.path.join(self.get('CMAKE_CURRENT_SOURCE_DIR'), item)
                if args[0] == 'GLOB_RECURSE':
                    head, tail = os.path.split(pattern)
                    pattern = os.path.join(head, '**', tail)
                found += sorted(glob.glob(pattern, recursive=args[0] == 'GLOB_RECURSE'))
            i += 1
        if relative:
            found = [os.path.relpath(path, relative) for path in found]
        self.set(var, ';'.join(found))

    def do_cmake_parse_arguments(self, command, args):
        if len(args) < 4:
            return
        prefix = args[0]
        options = [v for v in args[1].split(';') if v]
        singles = [v for v in args[2].split(';') if v]
        multis = [v for v in args[3].split(';') if v]
        values = {key: [] for key in options + singles + multis}
        current = None
        for item in args[4:]:
            if item in values:
                current = item
                if item in options:
                    values[item] = ['TRUE']
                    current = None
            elif current is not None:
                values[current].append(item)
                if current in singles:
                    current = None
        for key, value in values.items():
            self.set(f'{prefix}_{key}', ';'.join(value) if value else ('FALSE' if key in options else ''))

    def do_include(self, command, args):
        if not args:
            return
        name = args[0]
        candidates = []
        if name.endswith('.cmake') or '/' in name:
            candidates.append(name if os.path.isabs(name) else os.path.join(self.get('CMAKE_CURRENT_SOURCE_DIR'), name))
        else:
            for folder in (self.get('CMAKE_MODULE_PATH') or '').split(';'):
                if folder:
                    candidates.append(os.path.join(folder, name + '.cmake'))
        for path in candidates:
            path = os.path.normpath(path)
            if os.path.isfile(path) and path.startswith(self.root + os.sep):
                self.run_file(path, command)
                return

    def do_add_subdirectory(self, command, args):
        if args:
            folder = os.path.normpath(os.path.join(self.get('CMAKE_CURRENT_SOURCE_DIR'), args[0]))
            # Only the tree's own folders (not a system copy of GoogleTest's sources).
            if folder.startswith(self.root + os.sep) and os.path.isfile(os.path.join(folder, 'CMakeLists.txt')):
                self.run_directory(folder, command=command)

    def define(self, command, args, kinds):
        if not args:
            return
        name = args[0]
        rest = args[1:]
        imported = 'IMPORTED' in rest or 'ALIAS' in rest
        site = self.site(command)
        if 'ALIAS' in rest and rest.index('ALIAS') + 1 < len(rest):
            self.aliases[name] = rest[rest.index('ALIAS') + 1]
        target = self.targets.get(name)
        if target is None:
            target = Target(name, site, self.current_file,
                            os.path.relpath(self.get('CMAKE_CURRENT_SOURCE_DIR'), self.root), imported)
            self.targets[name] = target
        if imported:
            return
        # A target starts with the include folders its folder gave so far.
        for path, given in self.folder_includes[-1]:
            self.include_dirs.append((name, path, given))
        self.add_sources(name, [v for v in rest if v not in kinds], site)

    def add_sources(self, name, items, site):
        target = self.targets.get(name)
        for item in items:
            path = self.rel(item)
            if path is None or not os.path.isfile(os.path.join(self.root, path)):
                continue
            if target is not None:
                target.sources.append(path)
            self.compiles.append((name, path, site))

    def do_add_library(self, command, args):
        self.define(command, args, {'STATIC', 'SHARED', 'OBJECT', 'MODULE', 'INTERFACE', 'GLOBAL',
                                    'EXCLUDE_FROM_ALL', 'UNKNOWN'})

    def do_add_executable(self, command, args):
        self.define(command, args, {'WIN32', 'MACOSX_BUNDLE', 'EXCLUDE_FROM_ALL', 'GLOBAL'})

    def do_target_sources(self, command, args):
        if not args:
            return
        site = self.site(command)
        # A file set's BASE_DIRS are include folders of the target (and of those that link it).
        files, base_dirs, key = [], [], None
        for item in args[1:]:
            if item in ('PRIVATE', 'PUBLIC', 'INTERFACE', 'FILE_SET', 'TYPE', 'BASE_DIRS', 'FILES'):
                key = item
            elif key == 'BASE_DIRS':
                base_dirs.append(item)
            elif key not in ('FILE_SET', 'TYPE'):
                files.append(item)
            if key in ('FILE_SET', 'TYPE') and item not in ('FILE_SET', 'TYPE'):
                key = None
        self.add_sources(args[0], files, site)
        for item in base_dirs:
            path = self.include_folder(item)
            if path is not None:
                self.include_dirs.append((args[0], path, site))

    def include_folder(self, item):
        """The tree folder an include folder item names, or None ($<BUILD_INTERFACE:dir> is dir
        in the tree; other generator expressions name none)."""
        match = re.fullmatch(r'\$<BUILD_INTERFACE:([^$<>]*)>', item)
        if match:
            item = match.group(1)
        elif '$<' in item:
            return None
        path = self.rel(item)
        if path is None or not os.path.isdir(os.path.join(self.root, path)):
            return None
        # A symlinked folder is the folder it points to (none of the tree's when it leaves it).
        real, root = os.path.realpath(os.path.join(self.root, path)), os.path.realpath(self.root)
        return os.path.relpath(real, root) if real.startswith(root + os.sep) else None

    def option_folders(self, options):
        """The tree folders that compile options give as include folders: -Idir, -I dir, -isystem,
        -iquote, -idirafter, --include-directory, /I, SHELL:-I dir, and inside generator
        expressions ($<$<COMPILE_LANGUAGE:CXX>:-Idir>) on each branch."""
        words = []
        for option in options:
            if '$<' in option:
                values = generator_items(option)
                option = ';'.join(values) if values else ''
            for part in option.split(';'):
                if part.startswith('SHELL:'):
                    words.extend(part[len('SHELL:'):].split())
                elif part:
                    words.append(part)
        folders = []
        for i, word in enumerate(words):
            match = re.fullmatch(r'(-I|/I|-isystem|-iquote|-idirafter|--include-directory=?)(.*)', word)
            if not match:
                continue
            value = match.group(2) or (words[i + 1] if i + 1 < len(words) else '')
            path = self.include_folder(value) if value else None
            if path is not None:
                folders.append(path)
        return folders

    def do_target_include_directories(self, command, args):
        if not args:
            return
        site = self.site(command)
        for item in args[1:]:
            if item in INCLUDE_KEYWORDS:
                continue
            path = self.include_folder(item)
            if path is not None:
                self.include_dirs.append((args[0], path, site))

    def do_target_compile_options(self, command, args):
        if args:
            site = self.site(command)
            for path in self.option_folders([v for v in args[1:] if v not in INCLUDE_KEYWORDS]):
                self.include_dirs.append((args[0], path, site))

    def do_include_directories(self, command, args):
        site = self.site(command)
        for item in args:
            path = self.include_folder(item) if item not in INCLUDE_KEYWORDS else None
            if path is not None:
                self.folder_includes[-1].append((path, site))

    def do_add_compile_options(self, command, args):
        site = self.site(command)
        for path in self.option_folders(args):
            self.folder_includes[-1].append((path, site))

    def link_property(self, owners, name, values, site):
        """The links and link options that setting a target property gives."""
        if name in ('LINK_LIBRARIES', 'INTERFACE_LINK_LIBRARIES'):
            for owner in owners:
                self.add_links(owner, values, site)
        elif name in ('LINK_OPTIONS', 'INTERFACE_LINK_OPTIONS', 'LINK_FLAGS', 'STATIC_LIBRARY_OPTIONS'):
            for owner in owners:
                self.link_options(owner, [word for value in values for word in value.split()], site)

    def property_folders(self, name, values):
        """The include folders that setting property `name` to `values` gives."""
        if name in ('INCLUDE_DIRECTORIES', 'INTERFACE_INCLUDE_DIRECTORIES', 'INTERFACE_SYSTEM_INCLUDE_DIRECTORIES'):
            return [path for path in map(self.include_folder, values) if path is not None]
        if name in ('COMPILE_OPTIONS', 'INTERFACE_COMPILE_OPTIONS', 'COMPILE_FLAGS'):
            return self.option_folders([word for value in values for word in value.split()])
        return []

    def do_set_property(self, command, args):
        # set_property(TARGET a b [APPEND] PROPERTY INCLUDE_DIRECTORIES dirs...), of a folder
        # (DIRECTORY), whose targets made after it take the folders, and of sources (SOURCE),
        # whose compiles in every target take them.
        if not args or args[0] not in ('TARGET', 'DIRECTORY', 'SOURCE') or 'PROPERTY' not in args:
            return
        at = args.index('PROPERTY')
        if at + 1 >= len(args):
            return
        owners = [v for v in args[1:at] if v not in ('APPEND', 'APPEND_STRING')]
        if args[0] == 'SOURCE':
            owners = sources_named(owners)
        site = self.site(command)
        if args[0] == 'TARGET':
            self.link_property(owners, args[at + 1], args[at + 2:], site)
        for path in self.property_folders(args[at + 1], args[at + 2:]):
            self.add_property_folder(args[0], owners, path, site)

    def add_property_folder(self, kind, owners, path, site):
        """Gives the include folder `path` to the owners of a property of `kind` (TARGET, SOURCE
        or DIRECTORY)."""
        if kind == 'TARGET':
            self.include_dirs.extend((owner, path, site) for owner in owners)
        elif kind == 'SOURCE':
            self.add_source_includes(owners, path, site)
        else:
            self.folder_includes[-1].append((path, site))

    def add_source_includes(self, sources, path, site):
        for source in sources:
            source = self.rel(source)
            if source is not None:
                self.source_includes.append((source, path, site))

    def set_properties(self, command, args, of_sources):
        if 'PROPERTIES' not in args:
            return
        at = args.index('PROPERTIES')
        owners = sources_named(args[:at]) if of_sources else args[:at]
        site = self.site(command)
        pairs = args[at + 1:]
        for name, value in zip(pairs[::2], pairs[1::2]):
            if not of_sources:
                self.link_property(owners, name, value.split(';'), site)
            for path in self.property_folders(name, value.split(';')):
                self.add_property_folder('SOURCE' if of_sources else 'TARGET', owners, path, site)

    def do_set_target_properties(self, command, args):
        self.set_properties(command, args, of_sources=False)

    def do_set_source_files_properties(self, command, args):
        self.set_properties(command, args, of_sources=True)

    def do_target_link_libraries(self, command, args):
        if args:
            self.add_links(args[0], args[1:], self.site(command))

    def add_links(self, name, args, site):
        """Records each item that target `name` links: a target, an outside library or, through a
        generator expression, each item it can stand for."""
        items, pending = [], ''
        for item in args:
            # A generator expression that ';' split in two ($<$<BOOL:x>:a;b>) is joined again.
            pending = pending + ';' + item if pending else item
            if pending.count('$<') > pending.count('>') - pending.count('->'):
                continue
            items.append(pending)
            pending = ''
        if pending:
            items.append(pending)
        for item in items:
            if item in LINK_KEYWORDS:
                continue
            if '$<' not in item:
                self.links.append((name, item, site))
                continue
            values = generator_items(item)
            if values is None:
                self.unreadable.append((site, f'{name} links {item}: a generator expression the check '
                                        'cannot read; write the link so that its target is named'))
                continue
            for value in values:
                for part in value.split(';'):
                    if part and part not in LINK_KEYWORDS:
                        self.links.append((name, part, site))

    def do_link_libraries(self, command, args):
        # Every target made after it in the folder and below would link the items, unseen at the
        # targets' own calls.
        self.unreadable.append((self.site(command), f'link_libraries({" ".join(args)}) links every target made '
                                'after it; link each target by target_link_libraries'))

    def link_options(self, who, options, site):
        """Refuses a library that link options name (-lname, a file of a library or object, in
        -Wl, or LINKER: lists too), and a value the check cannot read: a library is linked by
        target_link_libraries, where the table checks it."""
        words = []
        for option in options:
            if '$<' in option:
                values = generator_items(option)
                if values is None:
                    self.unreadable.append((site, f'{who} has the link option {option}: a generator expression '
                                            'the check cannot read'))
                    continue
                option = ';'.join(values)
            for part in option.split(';'):
                part = part[len('SHELL:'):] if part.startswith('SHELL:') else part
                for word in part.split():
                    if word.startswith('LINKER:'):
                        words.extend(word[len('LINKER:'):].split(','))
                    elif word.startswith('-Wl,'):
                        words.extend(word.split(',')[1:])
                    else:
                        words.append(word)
        for i, word in enumerate(words):
            if '${' in word:
                self.unreadable.append((site, f'{who} has the link option {word}: a value the check cannot '
                                        'read; give it in the CMake files the check reads'))
            elif i and words[i - 1] in ('-soname', '-h', '-o', '-Map'):
                continue   # the name of what the link writes
            elif LINKED_FILE.search(word) or re.fullmatch(r'(-l|--library=?)\S*', word):
                named = f'{word} {words[i + 1]}' if word in ('-l', '--library') and i + 1 < len(words) else word
                self.unreadable.append((site, f'{who} links {named} through its link options; link it by '
                                        'target_link_libraries, where the table checks it'))

    def do_target_link_options(self, command, args):
        if args:
            self.link_options(args[0], [v for v in args[1:] if v not in INCLUDE_KEYWORDS], self.site(command))

    def do_add_link_options(self, command, args):
        self.link_options('add_link_options', args, self.site(command))
