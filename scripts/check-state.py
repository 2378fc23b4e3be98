#!/usr/bin/env python3
"""Fails for game state kept outside its folder's records.

Every mutable namespace-scope variable of a game-layer folder F of src/ is
defined in F's records file (src/F/<f>records.cpp; src/game's is
shellrecords.cpp), where the folder's resets start each record afresh.
Allowed elsewhere: constants, references (the old names bound to record
fields), hook tables (`*_hooks`) and test seams (`*_seam`).
Reads universal-ctags' JSON output.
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


def main():
    status = 0
    for folder in GAME_FOLDERS:
        out = subprocess.run(["ctags", "--output-format=json", "--fields=+nKz", "--c++-kinds=v", "--extras=-q",
                              "-R", "-f", "-", f"src/{folder}"],
                             check=True, capture_output=True, text=True).stdout
        for row in out.splitlines():
            tag = json.loads(row)
            if tag.get("_type") != "tag" or tag.get("scopeKind") not in (None, "namespace"):
                continue
            name = tag["name"]
            if name.endswith(ALLOWED_SUFFIXES) or tag["path"] == RECORDS_FILE[folder]:
                continue
            decl = declaration(tag)
            if re.search(r"\b(const|constexpr|constinit)\b", decl) or re.search(r"&\s*$", decl.rstrip()):
                continue
            print(f"check-state: {tag['path']}:{tag['line']}: `{name}` is state kept outside the "
                  f"folder's records ({RECORDS_FILE[folder]})", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
