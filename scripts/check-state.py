#!/usr/bin/env python3
"""Fails for game state kept outside its folder's records.

Every mutable variable of a game-layer folder F of src/ that outlives a call
(at namespace scope, `constinit` ones too, a function's `static` locals and a
class's `static` data members) is defined in F's records file
(src/F/<f>records.cpp; src/game's is shellrecords.cpp), where the folder's
resets start each record afresh. Allowed elsewhere: constants, references,
hook tables (`*_hooks`), test seams (`*_seam`) and the buffers listed in
PER_CALL_BUFFERS. A namespace-scope reference to a record's field (an alias,
`inline auto& gold = state_play.gold;`) fails too: code names the field at
its use. Reads universal-ctags' JSON output.
"""
import json
import re
import subprocess
import sys

GAME_FOLDERS = ["gamedata", "slices", "ui", "sliceedit", "state", "script", "battle", "save", "menus",
                "map", "commands", "game"]
RECORDS_FILE = {f: f"src/{f}/{f}records.cpp" for f in GAME_FOLDERS}
RECORDS_FILE["game"] = "src/game/shellrecords.cpp"
ALLOWED_SUFFIXES = ("_hooks", "_seam")
# Function-local storage that each call fills before reading it: kept only so
# a call doesn't allocate, never something one call leaves for the next.
PER_CALL_BUFFERS = {
    ("src/sliceedit/slicetree.cpp", "hits"): "SLICES_AT_POINT refills it on each call",
    ("src/save/oldsave.cpp", "s"): "read from the file on each call (thread_local result buffer)",
    ("src/menus/itemuse.cpp", "scratch"): "the result for an id out of range, loaded on each call",
    ("src/map/astar.cpp", "grid"): "nodes from an earlier search read as zero; valid until the next search",
    ("src/map/astar.cpp", "storage"): "the open list's storage, emptied by each search",
    ("src/map/astar.cpp", "cache"): "POPULATE fills it on each search",
    ("src/map/astar.cpp", "scratch"): "the wall bytes, written whole on each call",
    ("src/game/gfxhooks.cpp", "scratch"): "the word for an index out of range, set to 0 on each call",
}

lines_of = {}


def source_lines(path):
    if path not in lines_of:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines_of[path] = f.read().split("\n")
    return lines_of[path]


def declaration(tag):
    """The declaration's text from its statement's start to the tag's name."""
    lines = source_lines(tag["path"])
    i = tag["line"] - 1
    text = re.sub(r"//.*", "", lines[i])
    name_at = re.search(r"\b%s\b" % re.escape(tag["name"]), text)
    text = text[:name_at.start()] if name_at else text
    # A declaration of several names starts on an earlier line.
    while i > 0 and not re.search(r"[;{}]\s*(//.*)?$", lines[i - 1]) and not lines[i - 1].lstrip().startswith("#"):
        i -= 1
        text = re.sub(r"//.*", "", lines[i]) + " " + text
    return text


def initializer(tag):
    """The text after the tag's name up to the end of its statement."""
    lines = source_lines(tag["path"])
    i = tag["line"] - 1
    text = re.sub(r"//.*", "", lines[i])
    name_at = re.search(r"\b%s\b" % re.escape(tag["name"]), text)
    text = text[name_at.end():] if name_at else ""
    while ";" not in text and i + 1 < len(lines):
        i += 1
        text += " " + re.sub(r"//.*", "", lines[i])
    return text.split(";")[0]


def is_field_alias(tag, decl):
    """A namespace-scope reference bound to a member of a variable, no call."""
    if tag.get("kind") != "variable" or not re.search(r"&\s*$", decl.rstrip()):
        return False
    init = initializer(tag)
    return re.match(r"\s*=\s*\w+\s*(\.|->)[\w.\[\]>-]*\s*$", init) is not None


def main():
    status = 0
    used = set()
    for folder in GAME_FOLDERS:
        out = subprocess.run(["ctags", "--output-format=json", "--fields=+nKz", "--c++-kinds=vlm", "--extras=-q",
                              "-R", "-f", "-", f"src/{folder}"],
                             check=True, capture_output=True, text=True).stdout
        for row in out.splitlines():
            tag = json.loads(row)
            if tag.get("_type") != "tag":
                continue
            kind = tag.get("kind")
            if kind == "variable" and tag.get("scopeKind") not in (None, "namespace"):
                continue
            name = tag["name"]
            if name.endswith(ALLOWED_SUFFIXES) or tag["path"] == RECORDS_FILE[folder]:
                continue
            decl = declaration(tag)
            if kind in ("local", "member") and not re.search(r"\bstatic\b", decl):
                continue
            if is_field_alias(tag, decl):
                print(f"check-state: {tag['path']}:{tag['line']}: `{name}` aliases a record field: name the "
                      f"field at its use", file=sys.stderr)
                status = 1
                continue
            # const inside template arguments (std::set<const char*>) says nothing of the variable
            top = decl
            while re.search(r"<[^<>]*>", top):
                top = re.sub(r"<[^<>]*>", "", top)
            if re.search(r"\b(const|constexpr)\b", top) or re.search(r"&\s*$", top.rstrip()):
                continue
            if (tag["path"], name) in PER_CALL_BUFFERS:
                used.add((tag["path"], name))
                continue
            print(f"check-state: {tag['path']}:{tag['line']}: `{name}` is state kept outside the "
                  f"folder's records ({RECORDS_FILE[folder]})", file=sys.stderr)
            status = 1
    for path, name in sorted(set(PER_CALL_BUFFERS) - used):
        print(f"check-state: {path}: `{name}` is listed in PER_CALL_BUFFERS but not found", file=sys.stderr)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
