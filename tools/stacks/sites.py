"""What the stack report reads in the source where the compiler placed a call (file:line:column).

Whatever it cannot read is taken the way that costs the thread more: a format that may convert a
float, a record that may hold a pointer.
"""

import re
from dataclasses import dataclass
from functools import lru_cache
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Literals and comments, which hold no code: blanked with their length kept, lines included.
_INERT = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|//[^\n]*|/\*.*?\*/', re.DOTALL)


@dataclass
class Site:
    text: str  # the whole file
    line_start: int  # where the call's line begins in it
    at: int  # where the compiler placed the call


@lru_cache(maxsize=None)
def read_file(file: Path) -> str | None:
    try:
        return file.read_text(errors="replace")
    except OSError:
        return None


def code_only(text: str) -> str:
    """`text` with its literals and comments blanked, each character's place kept."""
    return _INERT.sub(lambda m: re.sub(r"[^\n]", " ", m[0]), text)


def in_this_tree(file: Path) -> Path:
    """The file itself, or this tree's where an object that the cache made elsewhere names its
    source in another tree."""
    if file.is_relative_to(ROOT):
        return file
    tail = re.search(r"/((?:applications|lib|targets)/.*)$", str(file))
    return ROOT / tail[1] if tail else file


def read_site(site: str, unit: str = "") -> Site | None:
    """The file that `site` names, read from this tree: an object that the cache made elsewhere
    names its source there. A relative path is the unit's own compilation's."""
    path, _, place = site.rpartition(":")
    path, _, line = path.rpartition(":")
    if not (path and line.isdigit() and place.isdigit()):
        return None
    file = Path(path)
    if not file.is_absolute() and Path(unit).is_absolute():
        file = Path(unit).parent / file
    file = in_this_tree(file)
    text = read_file(file)
    starts = _line_starts(file)
    if text is None or int(line) > len(starts):
        return None
    line_start = starts[int(line) - 1]
    return Site(text, line_start, line_start + int(place) - 1)


@lru_cache(maxsize=None)
def _line_starts(file: Path) -> list[int]:
    """Where each line begins, as the compiler counts them."""
    return [0] + [m.end() for m in re.finditer("\n", read_file(file) or "")]


@dataclass
class Call:
    name: str
    arguments: list[str]


def call_at(site: Site) -> Call | None:
    """The call that the compiler placed at its name, or at its parenthesis, with its arguments."""
    text, start = site.text, site.at
    call = re.match(r"(\w+)\s*\(", text[start:start + 200])
    if call:
        name, opened = call[1], start + call.end()
    else:
        call = re.search(r"(\w+)\s*\($", text[site.line_start:start + 1])
        name, opened = (call[1], start + 1) if call else ("", 0)
    if not name:
        return None
    arguments, depth, current, quoted, i = [], 0, "", False, opened
    while i < len(text):
        char = text[i]
        if quoted:
            current += char
            if char == "\\":
                current += text[i + 1]
                i += 1
            elif char == '"':
                quoted = False
        elif char == '"':
            quoted = True
            current += char
        elif char in "([{":
            depth += 1
            current += char
        elif char in ")]}":
            if depth == 0:
                arguments.append(current)
                return Call(name, arguments)
            depth -= 1
            current += char
        elif char == "," and depth == 0:
            arguments.append(current)
            current = ""
        else:
            current += char
        i += 1
    return None


# A conversion of a floating-point number in a format.
FLOAT_CONVERSION = re.compile(r"%[-+ #0'*.\d]*(?:hh|h|ll|l|L|z|j|t)?[fFeEgGaA]")
# The calls whose format it reads, and which of their arguments the format is.
FORMAT_ARGUMENT = {"daxo_log_print_format": 2, "DAXO_LOG_E": 1, "DAXO_LOG_W": 1, "DAXO_LOG_I": 1,
                   "DAXO_LOG_D": 1, "DAXO_LOG_T": 1, "lv_log_add": 1, "LV_LOG_ERROR": 0,
                   "LV_LOG_WARN": 0}


def literal_without_floats(site: str) -> bool:
    """Whether the call at `site` (file:line:column) passes a format that is a string literal, and
    one that converts no floating-point number. Anything it cannot read is taken as converting."""
    found = read_site(site)
    call = call_at(found) if found else None
    if call is None or call.name not in FORMAT_ARGUMENT:
        return False
    index = FORMAT_ARGUMENT[call.name]
    if len(call.arguments) <= index:
        return False
    format = call.arguments[index].strip()
    if not re.fullmatch(r'("(?:[^"\\]|\\.)*"\s*)+', format):
        return False
    return not FLOAT_CONVERSION.search(format)


# What precedes a declaration's type: the end of a statement or a block's brace.
_STATEMENT_WORDS = {"return", "delete", "goto", "throw", "co_return", "co_yield", "case", "else",
                    "do", "using", "typedef"}


def starts_own_record(site: str, unit: str, setup: re.Pattern, handlers: re.Pattern,
                      pointers: re.Pattern) -> bool:
    """Whether the call at `site` hands its callee a record that holds none of the pointers that
    `pointers` names: its one argument is `&NAME` of an object that the enclosing block declares
    without a value, and the next statement hands to what `setup` names (which clears it); the
    rest of the block hands it only, as the first argument, to what `handlers` names. Nothing in
    that block may name what `pointers` finds: the fields, or the setters that fill them."""
    found = read_site(site, unit)
    call = call_at(found) if found else None
    if call is None or len(call.arguments) != 1:
        return False
    argument = re.fullmatch(r"\s*&\s*([A-Za-z_]\w*)\s*", call.arguments[0])
    if not argument:
        return False
    name = argument[1]
    code = code_only(found.text)
    declarations = [d for d in re.finditer(rf"(?:^|[;{{}}])\s*([A-Za-z_][\w:]*)\s+{name}\s*;",
                                           code[:found.at])
                    if d[1] not in _STATEMENT_WORDS]
    if not declarations:
        return False
    begin, depth, end = declarations[-1].end(), 0, None
    for at in range(begin, len(code)):
        depth += (code[at] == "{") - (code[at] == "}")
        if depth < 0:
            end = at
            break
    if end is None or end <= found.at:
        return False  # the call is outside the block that declares it: some other object
    block = code[begin:end]
    if pointers.search(block):
        return False
    handed = {m.start(2): m[1] for m in
              re.finditer(rf"\b(\w+)\s*\(\s*&\s*({name})\s*[,)]", block)}
    uses = [m.start() for m in re.finditer(rf"\b{name}\b", block)]
    first = re.fullmatch(r"\s*(\w+)\s*\(\s*&\s*", block[:uses[0]]) if uses else None
    return bool(first and setup.fullmatch(first[1])) and \
        all(u in handed and handlers.fullmatch(handed[u]) for u in uses)


def skip_group(code: str, at: int) -> int:
    """Past the bracketed group that opens at `at`."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    closing = []
    for i in range(at, len(code)):
        if code[i] in pairs:
            closing.append(pairs[code[i]])
        elif closing and code[i] == closing[-1]:
            closing.pop()
            if not closing:
                return i + 1
    return len(code)

