#!/usr/bin/env python3
"""retire-aliases.py: retires the old names bound to record fields.

README
  The game layer's records used to be reached through reference aliases such as
      inline auto& gold = state_play.gold;            (a header: every includer)
      auto& last_counted = state_run.last_counted;    (a .cpp: that file only)
  This tool deletes those alias lines (with the comment that only described
  them) and rewrites every use to name the field, compile-error driven:
    1. find the alias lines (at namespace scope: a reference local to a
       function is its own business) (plus the table below of aliases that
       earlier runs removed, so a tree where some uses are renamed already and
       others were added since is handled the same way) and delete them;
    2. parse every translation unit of the compile databases with
       -fsyntax-only, collect "'NAME' was not declared in this scope" (GCC) and
       "use of undeclared identifier 'NAME'" (clang) with file:line:col, and
       replace NAME at exactly that column with its field (`state_play.gold`);
    3. repeat on the units that still had such errors until none are left.
  Only a use the alias reached can produce such an error, so members, locals
  and names in comments or strings are never touched.

  Usage (from anywhere; the tree must have configured build trees):
      python3 scripts/retire-aliases.py --repo . \
          --db build/release --db build/fuzz:fuzz/ --compiler clang++ [--jobs 6]
  (--compiler clang++ parses GCC's database with clang, which reports every
  use; GCC reports a name once per expression, so it needs more passes.)
  --db DIR[:PREFIX] adds DIR/compile_commands.json, limited to sources under
  PREFIX when given (the fuzz tree compiles the same src/ with clang; only its
  fuzz/ units add anything). Configure the trees first, e.g.
      cmake -S . -B build/release -G Ninja -DTW_BUILD_BENCH=ON -DTW_WERROR=ON
      cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang \
          -DCMAKE_CXX_COMPILER=clang++ -DTW_BUILD_FUZZ=ON -DTW_BUILD_TESTS=OFF \
          -DTW_BUILD_E2E=OFF
  Then build for real: errors left over are printed and need a hand.
  Afterwards grep for decltype(NAME) of a former alias: decltype of a member
  access differs from decltype of a reference (the tool warns about these).
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

# Aliases a run removed: (file the alias was local to, or None for a header's,
# name, field). Kept so a re-run on a merged tree still knows them.
KNOWN = [
    # state/staterecords.h
    (None, "game_is_folder", "state_game.game_is_folder"),
    (None, "tick_length_ms", "state_game.tick_length_ms"),
    (None, "death_pending", "state_game.death_pending"),
    (None, "harm_tile_flash", "state_game.harm_tile_flash"),
    (None, "check_for_death", "state_game.check_for_death"),
    (None, "gmap", "state_game.gmap"),
    (None, "inventory", "state_play.inventory"),
    (None, "changed_lumps", "state_game.changed_lumps"),
    (None, "last_formation", "state_game.last_formation"),
    (None, "gold", "state_play.gold"),
    (None, "npool", "state_game.npool"),
    (None, "game_settings_dir", "state_game.game_settings_dir"),
    (None, "mapsize", "state_game.mapsize"),
    (None, "maplayers", "state_game.maplayers"),
    (None, "wallmap", "state_game.wallmap"),
    (None, "foemap", "state_game.foemap"),
    (None, "zonemap", "state_game.zonemap"),
    (None, "npc", "state_play.npc"),
    (None, "tags", "state_play.tags"),
    (None, "onetime", "state_play.onetime"),
    (None, "herow", "state_game.herow"),
    (None, "cats", "state_play.cats"),
    (None, "open_menus", "state_play.open_menus"),
    (None, "open_menu_states", "state_play.open_menu_states"),
    (None, "top_menu", "state_play.top_menu"),
    (None, "menu_cursor_memory", "state_game.menu_cursor_memory"),
    (None, "plotstr", "state_play.plotstr"),
    (None, "camera", "state_play.camera"),
    (None, "vstate", "state_play.vstate"),
    (None, "text_box_display", "state_play.text_box_display"),
    (None, "timers", "state_play.timers"),
    (None, "SliceTable", "state_game.SliceTable"),
    (None, "err_suppress_lvl", "state_run.err_suppress_lvl"),
    (None, "autotest_mode", "state_run.autotest_mode"),
    (None, "autosnap_interval", "state_run.autosnap_interval"),
    (None, "debug_keys_forced", "state_run.debug_keys_forced"),
    (None, "spawned_by_editor", "state_run.spawned_by_editor"),
    (None, "master_channel", "state_run.master_channel"),
    (None, "lump_reloading", "state_run.lump_reloading"),
    (None, "checkpoint_counter", "state_run.checkpoint_counter"),
    # gamedata/gamedatarecords.h
    (None, "gen", "gamedata_game.gen"),
    (None, "translations", "gamedata_game.translations"),
    (None, "script_names", "gamedata_game.script_names"),
    (None, "trigger_table", "gamedata_game.trigger_table"),
    (None, "statnames", "gamedata_game.statnames"),
    (None, "tilesets", "gamedata_game.tilesets"),
    (None, "herotags", "gamedata_game.herotags"),
    (None, "itemtags", "gamedata_game.itemtags"),
    (None, "game_menu_set", "gamedata_game.game_menu_set"),
    (None, "uilook", "gamedata_run.uilook"),
    (None, "boxlook", "gamedata_run.boxlook"),
    (None, "gamemasterpal", "gamedata_run.gamemasterpal"),
    (None, "full_upgrade", "gamedata_run.full_upgrade"),
    (None, "time_upgrade", "gamedata_run.time_upgrade"),
    (None, "upgrade_messages", "gamedata_run.upgrade_messages"),
    (None, "upgrade_console_started", "gamedata_run.upgrade_console_started"),
    (None, "upgrade_start_time", "gamedata_run.upgrade_start_time"),
    (None, "upgrade_last_message_time", "gamedata_run.upgrade_last_message_time"),
    (None, "upgrade_wasted_time", "gamedata_run.upgrade_wasted_time"),
    (None, "console_state", "gamedata_run.console_state"),
    (None, "fade_game_link", "gamedata_run.fade_game_link"),
    # slices/slicesrecords.h
    (None, "ScreenSlice", "slices_run.screen_slice"),
    (None, "ScreenResizePending", "slices_run.screen_resize_pending"),
    (None, "default_child_draw", "slices_run.default_child_draw"),
    (None, "ContextStack", "slices_run.context_stack"),
    (None, "plotslices", "slices_run.plotslices"),
    (None, "next_handle_search", "slices_game.next_handle_search"),
    (None, "handles_freed_below_search", "slices_game.handles_freed_below_search"),
    (None, "highest_handle", "slices_game.highest_handle"),
    (None, "slice_type_table", "slices_process.type_table"),
    # sliceedit/sliceeditrecords.h
    (None, "editable_slice_types", "sliceedit_run.editable_slice_types"),
    (None, "draw_root_pos", "sliceedit_run.draw_root_pos"),
    (None, "own_working_copy", "sliceedit_run.own_working_copy"),
    (None, "remembered_detail_row", "sliceedit_run.remembered_detail_row"),
    # map/maprecords.h
    (None, "dismount_target", "map_game.dismount_target"),
    (None, "randomformationcursor", "map_run.randomformationcursor"),
    # battle/battlerecords.h
    (None, "atkq", "battle_run.atkq"),
    (None, "current_battle", "battle_run.current_battle"),
    (None, "bstack_depth_at_init", "battle_run.bstack_depth_at_init"),
    # save/saverecords.h
    (None, "savedir", "save_run.savedir"),
    (None, "old_savefile", "save_run.old_savefile"),
    (None, "lastsaveslot", "save_game.lastsaveslot"),
    # script/scriptrecords.h
    (None, "scrat", "script_play.scrat"),
    (None, "script_calls", "script_play.script_calls"),
    (None, "script_heap", "script_play.script_heap"),
    (None, "script_globals", "script_play.script_globals"),
    (None, "retvals", "script_game.retvals"),
    (None, "nowscript", "script_play.nowscript"),
    (None, "current_node", "script_game.current_node"),
    (None, "script_return_value", "script_game.script_return_value"),
    (None, "script_stack", "script_game.script_stack"),
    (None, "script_use_counter", "script_game.script_use_counter"),
    (None, "script_queue", "script_play.script_queue"),
    (None, "last_trigger", "script_play.last_trigger"),
    (None, "immediate_trigger", "script_game.immediate_trigger"),
    (None, "trigger_script_failure", "script_game.trigger_script_failure"),
    (None, "insideinterpreter", "script_game.insideinterpreter"),
    (None, "resumed_fibre_flag", "script_game.resumed_fibre_flag"),
    (None, "loaded_script_count", "script_game.loaded_script_count"),
    (None, "definitions_3u_or_later", "script_game.definitions_3u_or_later"),
    (None, "cached_code_words", "script_game.cached_code_words"),
    (None, "idle_code_words", "script_game.idle_code_words"),
    (None, "cached_compiled_words", "script_game.cached_compiled_words"),
    (None, "idle_compiled_words", "script_game.idle_compiled_words"),
    (None, "script_debugger", "script_game.script_debugger"),
    (None, "script_commands", "script_run.script_commands"),
    (None, "script_cache_generation", "script_run.script_cache_generation"),
    (None, "script_profiling", "script_run.script_profiling"),
    (None, "fibre_timing", "script_run.fibre_timing"),
    (None, "hidden_script_errors", "script_run.hidden_script_errors"),
    (None, "scripterr_dialog_depth", "script_run.scripterr_dialog_depth"),
    (None, "last_menu_handle", "script_run.last_menu_handle"),
    (None, "last_menu_item_handle", "script_run.last_menu_item_handle"),
    (None, "current_song", "script_run.current_song"),
    (None, "old_sound_slots", "script_run.old_sound_slots"),
    (None, "old_sound_slots_used", "script_run.old_sound_slots_used"),
    (None, "profiler_tsc", "script_run.profiler_tsc"),  # a global once, now a field
    # file-local ones
    ("src/sliceedit/slicetree.cpp", "rebuild_names", "sliceedit_run.rebuild_names"),
    ("src/sliceedit/slicetree.cpp", "rows_written", "sliceedit_run.rows_written"),
    ("src/sliceedit/slicetree.cpp", "row_lists_version", "sliceedit_run.row_lists_version"),
    ("src/gamedata/item.cpp", "item_lump_copy", "gamedata_game.item_lump_copy"),
    ("src/gamedata/names.cpp", "global_table", "gamedata_game.global_table"),
    ("src/gamedata/general.cpp", "general_doc", "gamedata_game.general_doc"),
    ("src/gamedata/general.cpp", "scratch_doc", "gamedata_game.scratch_doc"),
    ("src/gamedata/general.cpp", "setting_cache", "gamedata_game.setting_cache"),
    ("src/gamedata/heroes.cpp", "reader_notes", "gamedata_game.hero_reader_notes"),
    ("src/gamedata/heroes.cpp", "heroes_document", "gamedata_game.heroes_document"),
    ("src/gamedata/heroes.cpp", "heroes_passes", "gamedata_game.heroes_passes"),
    ("src/gamedata/fixbits.cpp", "cache", "gamedata_game.fixbits_cache"),
    ("src/gamedata/fixbits.cpp", "cache_loaded", "gamedata_game.fixbits_cache_loaded"),
    ("src/gamedata/defpal.cpp", "kept", "gamedata_game.defpal_kept"),
    ("src/gamedata/binsize.cpp", "cache", "gamedata_game.binsize_cache"),
    ("src/gamedata/binsize.cpp", "cache_loaded", "gamedata_game.binsize_cache_loaded"),
    ("src/gamedata/doors.cpp", "unknown_bits_shown", "gamedata_run.unknown_bits_shown"),
    ("src/gamedata/sanity.cpp", "warned_game", "gamedata_run.warned_game"),
    ("src/gamedata/sanity.cpp", "warned_once", "gamedata_run.warned_once"),
    ("src/gamedata/fades.cpp", "scope_depth", "gamedata_run.palette_scope_depth"),
    ("src/gamedata/fades.cpp", "entered_with_full_palette", "gamedata_run.entered_with_full_palette"),
    ("src/gamedata/fades.cpp", "entered_with_color", "gamedata_run.entered_with_color"),
    ("src/slices/slices.cpp", "live_first", "slices_process.live_first"),
    ("src/slices/slices.cpp", "live_last", "slices_process.live_last"),
    ("src/slices/slices.cpp", "live_count", "slices_process.live_count"),
    ("src/map/textbox.cpp", "choice_flash", "map_game.choice_flash"),
    ("src/state/partyupdates.cpp", "deferred_updates", "state_run.deferred_updates"),
    ("src/state/tagdebugger.cpp", "tag_state", "state_run.tag_state"),
    ("src/state/rename.cpp", "touch_keyboard_logged", "state_run.touch_keyboard_logged"),
    ("src/state/herowalkers.cpp", "scratch_point", "state_game.scratch_point"),
    ("src/state/tempfiles.cpp", "keepalive_fd", "state_run.keepalive_fd"),
    ("src/state/playtimer.cpp", "last_counted", "state_run.last_counted"),
    ("src/battle/bsprites.cpp", "spare_pair", "battle_run.spare_pair"),
    ("src/battle/battledebug.cpp", "last_choice", "battle_run.debug_menu_choice"),
    ("src/save/savegame.cpp", "context_slot", "save_game.context_slot"),
    ("src/save/savegame.cpp", "context_prefix", "save_game.context_prefix"),
    ("src/save/saveslotquery.cpp", "embed", "save_game.embed"),
    ("src/save/savesections.cpp", "current_names", "save_game.current_names"),
    ("src/save/savesections.cpp", "map_offsets", "save_game.map_offsets"),
    ("src/script/commandnames.cpp", "name_cache", "script_run.name_cache"),
    ("src/script/compiledrun.cpp", "runs_under_way", "script_run.compiled_runs_under_way"),
    ("src/script/compiledrun.cpp", "freed_while_running", "script_run.compiled_freed_while_running"),
    ("src/script/fibres.cpp", "wait_tests", "script_run.wait_tests"),
    ("src/script/interpreter.cpp", "check_counter", "script_game.check_counter"),
    ("src/script/interpreter.cpp", "next_check_time", "script_game.next_check_time"),
    ("src/script/interpreter.cpp", "first_check", "script_game.first_check"),
    ("src/script/profiler.cpp", "fast_reading", "script_run.fast_reading"),
    ("src/script/profiler.cpp", "timer_overhead", "script_run.timer_overhead"),
    ("src/script/scriptcommands.cpp", "command_argc", "script_game.command_argc"),
    ("src/script/scriptcommands.cpp", "noted_families", "script_run.noted_families"),
    ("src/script/scriptdata.cpp", "script_cache", "script_game.script_cache"),
    ("src/script/scriptdata.cpp", "dont_tell_about_stale_scripts", "script_run.dont_tell_about_stale_scripts"),
]

RECORD = r"\w+_(?:game|run|play|process)"
# At namespace scope only (not indented): a reference local to a block is
# a convenience of its function, not an alias of a record field.
ALIAS_LINE = re.compile(r"^(?:inline\s+)?(?:constexpr\s+)?auto\s*&\s*(\w+)\s*=\s*(%s(?:\.\w+)+)\s*;\s*(//.*)?$"
                        % RECORD)
# Folders whose aliases stay (none now).
KEEP_ALIASES_IN = ()

ERROR_PATTERNS = [
    re.compile(r"^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): error: ['\u2018](?:::)?(?P<name>\w+)['\u2019] was not declared in this scope"),
    re.compile(r"^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): error: ['\u2018](?:::)?(?P<name>\w+)['\u2019] has not been declared"),
    re.compile(r"^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): error: use of undeclared identifier '(?P<name>\w+)'"),
    # a use at a statement's start that clang takes for a declaration (x[i] = ...)
    re.compile(r"^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): error: unknown type name '(?P<name>\w+)'"),
    re.compile(r"^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): error: ['\u2018](?P<name>\w+)['\u2019] does not name a type"),
    re.compile(r"^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): error: no member named '(?P<name>\w+)' in the global namespace"),
]
ANY_ERROR = re.compile(r"^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): (?:fatal )?error: ")


def rel(repo, path):
    path = os.path.normpath(path)
    return os.path.relpath(path, repo) if os.path.isabs(path) else path


def source_files(repo):
    for top in ("src", "tests", "bench", "fuzz"):
        for d, _, names in os.walk(os.path.join(repo, top)):
            for n in names:
                if n.endswith((".h", ".cpp", ".hpp", ".cc")):
                    yield rel(repo, os.path.join(d, n))


def remove_alias_lines(repo, table, dry_run):
    """Deletes the alias lines (outside KEEP_ALIASES_IN) and adds them to table."""
    for path in sorted(source_files(repo)):
        if path.startswith(KEEP_ALIASES_IN) or not path.startswith("src/"):
            continue
        full = os.path.join(repo, path)
        with open(full, encoding="utf-8") as f:
            lines = f.read().split("\n")
        drop = set()
        for i, text in enumerate(lines):
            m = ALIAS_LINE.match(text)
            if not m:
                continue
            scope = None if path.endswith(".h") else path
            table[(scope, m.group(1))] = m.group(2)
            drop.add(i)
        if not drop:
            continue
        # The comment right above an alias (after a blank line or a block's
        # opening) describes only it: it goes too, and so does an "old names"
        # heading above a run of aliases.
        for i in sorted(drop):
            j = i - 1
            while j >= 0 and j in drop:
                j -= 1
            k = j
            while k >= 0 and lines[k].lstrip().startswith("//"):
                k -= 1
            if k < j and (k < 0 or lines[k].strip() == "" or lines[k].rstrip().endswith("{")):
                drop.update(range(k + 1, j + 1))
            elif k == j and j >= 1 and lines[j].strip() == "" and re.search(r"old names|names for the fields",
                                                                          lines[j - 1], re.I):
                drop.update((j - 1, j))
        out = []
        for i, text in enumerate(lines):
            if i in drop:
                continue
            # no doubled blank line where a block went
            if text.strip() == "" and out and out[-1].strip() == "" and (i - 1) in drop:
                continue
            out.append(text)
        print(f"retire-aliases: {path}: removed {len(lines) - len(out)} line(s)")
        if not dry_run:
            with open(full, "w", encoding="utf-8") as f:
                f.write("\n".join(out))


def load_units(repo, dbs):
    units = {}
    for entry in dbs:
        d, _, prefix = entry.partition(":")
        d = os.path.join(repo, d)
        with open(os.path.join(d, "compile_commands.json")) as f:
            for row in json.load(f):
                path = rel(repo, os.path.join(row["directory"], row["file"]))
                if path.startswith("..") or (prefix and not path.startswith(prefix)):
                    continue
                if path.endswith(".c"):
                    continue
                args = row.get("arguments") or shlex.split(row["command"])
                units.setdefault(path, (row["directory"], args))
    return units


COMPILER = None  # --compiler: parse with this one instead of the database's


def syntax_command(args):
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD", "-Werror") or a.startswith("-Werror="):
            continue
        out.append(a)
    if COMPILER:
        out[0] = COMPILER
    compiler = os.path.basename(out[0])
    if "clang" in compiler:
        out += ["-fsyntax-only", "-ferror-limit=0", "-fno-color-diagnostics"]
    else:
        out += ["-fsyntax-only", "-fmax-errors=0", "-fdiagnostics-plain-output", "-fdiagnostics-column-unit=byte",
                "-fno-diagnostics-color"]
    return out


UNKNOWN_ARGUMENT = re.compile(r"^clang\S*: error: unknown argument: '(?P<arg>[^']+)'")


def check_unit(item):
    path, (directory, args) = item
    env = dict(os.environ, LC_ALL="C", LANG="C")  # plain quotes in the messages
    command = syntax_command(args)
    r = subprocess.run(command, cwd=directory, capture_output=True, text=True, env=env)
    # a GCC-only option of one unit (e.g. -fno-crossjumping): parsed without it
    unknown = {m.group("arg") for m in map(UNKNOWN_ARGUMENT.match, r.stderr.splitlines()) if m}
    if unknown:
        command = [a for a in command if a not in unknown]
        r = subprocess.run(command, cwd=directory, capture_output=True, text=True, env=env)
    return path, r.returncode, r.stderr


def lookup(table, path, name):
    return table.get((path, name)) or table.get((None, name))


def run_pass(repo, units, table, jobs):
    edits = {}  # path -> {(line, col): (name, field)}
    failing = set()
    other = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, rc, err in pool.map(check_unit, units.items()):
            hit = False
            for text in err.splitlines():
                for pat in ERROR_PATTERNS:
                    m = pat.match(text)
                    if not m:
                        continue
                    where = rel(repo, os.path.join(units[path][0], m.group("file")))
                    field = lookup(table, where, m.group("name"))
                    if field:
                        edits.setdefault(where, {})[(int(m.group("line")), int(m.group("col")))] = (
                            m.group("name"), field)
                        hit = True
                    break
                else:
                    if ANY_ERROR.match(text):
                        other.setdefault(path, []).append(text)
            if hit:
                failing.add(path)
            elif rc != 0 and path not in other:
                other[path] = err.splitlines()[:5]
    return edits, failing, other


def apply_edits(repo, edits, dry_run):
    count = 0
    for path, at in sorted(edits.items()):
        full = os.path.join(repo, path)
        with open(full, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for (line, col), (name, field) in sorted(at.items(), reverse=True):
            text = lines[line - 1]
            start = col - 1
            # "::name": the column may point at the colons
            if text.startswith("::", start) and text.startswith(name, start + 2):
                start += 2
            if not (text.startswith(name, start) and not re.match(r"\w", text[start + len(name):start + len(name) + 1])
                    and (start == 0 or not re.match(r"\w", text[start - 1]))):
                print(f"retire-aliases: {path}:{line}:{col}: `{name}` not found there, left alone", file=sys.stderr)
                continue
            if re.search(r"decltype\s*\(\s*$", text[:start]):
                print(f"retire-aliases: {path}:{line}:{col}: decltype({name}) becomes decltype({field}): check "
                      "the type", file=sys.stderr)
            lines[line - 1] = text[:start] + field + text[start + len(name):]
            count += 1
        if not dry_run:
            with open(full, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
    return count


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--repo", default=".")
    ap.add_argument("--db", action="append", default=[], help="build tree with compile_commands.json[:PREFIX]")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--max-passes", type=int, default=8)
    ap.add_argument("--only", action="append", default=[], help="check only units under this prefix")
    ap.add_argument("--dry-run", action="store_true")
    ap.add_argument("--check-only", action="store_true", help="only parse the units and print their errors")
    ap.add_argument("--compiler", help="e.g. clang++: GCC names an undeclared identifier once per expression, "
                    "clang at every use, so the passes end sooner")
    ap.add_argument("--from-log", help="rename at the errors of this build log (run with LC_ALL=C) instead of parsing")
    opts = ap.parse_args()
    repo = os.path.abspath(opts.repo)
    global COMPILER
    COMPILER = opts.compiler
    if not opts.db:
        opts.db = ["build/release"]

    table = {(scope, name): field for scope, name, field in KNOWN}
    units = load_units(repo, opts.db)
    if opts.only:
        units = {p: u for p, u in units.items() if p.startswith(tuple(opts.only))}
    if opts.check_only:
        bad = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
            for path, rc, err in pool.map(check_unit, units.items()):
                if rc != 0:
                    bad += 1
                    print(f"retire-aliases: {path}:\n" + "\n".join(err.splitlines()[:10]), file=sys.stderr)
        print(f"retire-aliases: {len(units)} unit(s), {bad} with errors")
        return 1 if bad else 0
    remove_alias_lines(repo, table, opts.dry_run)
    other_seen = {}
    for n in range(1, opts.max_passes + 1):
        print(f"retire-aliases: pass {n}: {len(units)} unit(s)", flush=True)
        edits, failing, other = run_pass(repo, units, table, opts.jobs)
        for path in units:  # a unit parsed again reports afresh
            other_seen.pop(path, None)
        other_seen.update(other)
        other = other_seen
        made = apply_edits(repo, edits, opts.dry_run)
        print(f"retire-aliases: pass {n}: {made} use(s) renamed in {len(edits)} file(s)", flush=True)
        if not made or opts.dry_run:
            for path, errs in sorted(other.items()):
                print(f"retire-aliases: {path}: errors left:", file=sys.stderr)
                for e in errs[:5]:
                    print("    " + e, file=sys.stderr)
            return 1 if other else 0
        units = {p: units[p] for p in failing}
    print("retire-aliases: still renaming after the last pass", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
