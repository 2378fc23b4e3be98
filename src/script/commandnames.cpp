/*
 * Turns a command id into a name to show, from a table compiled in, the unpacked commands.bin in
 * tmpdir and a small cache held in script_run. COMMANDNAME is the way in: it asks the cache first,
 * and on a miss builds a fallback name, lets the file override it, stores the result and returns
 * it. The file is opened and closed again within a single lookup, so no handle outlives a call.
 * The helpers rely on the order COMMANDNAME keeps, above all on the cache having its full size
 * before anything is stored in it.
 */
#include "script/commandnames.h"

#include "os/filelayer.h"
#include "os/fileio.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/scriptrecords.h"
#include "util/strings.h"

#include <algorithm>
#include <vector>

// Ids 14, 36, 92-94, 117, 149, 155, 156, 189, 195, 196 and 237 are empty.
const std::array<const char*, kBuiltinCommandNames> builtin_commandnames = {
    "noop", "wait", "waitforall", "waitforhero", "waitfornpc", "suspendnpcs", "suspendplayer",
    "resumenpcs", "resumeplayer", "waitforkey", "walkhero", "showtextbox", "checktag", "settag", "",
    "usedoor", "fightformation", "getitem", "deleteitem", "leader", "getmoney", "losemoney",
    "paymoney", "unequip", "forceequip", "setheroframe", "setnpcframe", "suspendoverlay", "playsong",
    "stopsong", "keyval", "rankincaterpillar", "showbackdrop", "showmap", "dismountvehicle", "usenpc",
    "", "useshop", "camerafollowshero", "camerafollowsnpc", "pancamera", "focuscamera",
    "waitforcamera", "herox", "heroy", "npcx", "npcy", "suspendobstruction", "resumeobstruction",
    "suspendherowalls", "suspendnpcwalls", "resumeherowalls", "walknpc", "setherodirection",
    "setnpcdirection", "getdefaultweapon", "setdefaultweapon", "suspendcatapillar", "resumecatapillar",
    "waitfortextbox", "equipwhere", "teleporttomap", "suspendrandomenemys", "resumerandomenemys",
    "getherostat", "resumeoverlay", "addhero", "deletehero", "swapouthero", "swapinhero",
    "roominactiveparty", "lockhero", "unlockhero", "gameover", "setdeathscript", "fadescreenout",
    "fadescreenin", "showvalue", "alternpc", "shownovalue", "currentmap", "setherospeed", "inventory",
    "setherostat", "suspendboxadvance", "resumeboxadvance", "advancetextbox", "setheroposition",
    "setnpcposition", "swapbyposition", "findhero", "checkequipment", "", "", "", "resumenpcwalls",
    "setheroz", "readmapblock", "writemapblock", "readpassblock", "writepassblock", "npcdirection",
    "herodirection", "resetpalette", "tweakpalette", "readcolor", "writecolor", "updatepalette",
    "seedrandom", "greyscalepalette", "setheropicture", "setheropalette", "getheropicture",
    "getheropalette", "readglobal", "writeglobal", "heroiswalking", "", "suspendcaterpillar",
    "resumecaterpillar", "npcreference", "npcatspot", "getnpcid", "npccopycount", "changenpcid",
    "createnpc", "destroynpc", "teachspell", "forgetspell", "readspell", "writespell", "knowsspell",
    "canlearnspell", "herobyslot", "herobyrank", "puthero", "putnpc", "putcamera", "heropixelx",
    "heropixely", "npcpixelx", "npcpixely", "camerapixelx", "camerapixely", "loadtileset", "pickhero",
    "renameherobyslot", "readgeneral", "writegeneral", "", "statusscreen", "showminimap", "spellsmenu",
    "itemsmenu", "equipmenu", "", "", "ordermenu", "teammenu", "initmouse", "mousepixelx",
    "mousepixely", "mousebutton", "putmouse", "mouseregion", "npcatpixel", "saveinslot",
    "lastsaveslot", "suspendrandomenemies", "resumerandomenemies", "savemenu", "saveslotused",
    "importglobals", "exportglobals", "loadfromslot", "deletesave", "runscriptbyid", "npciswalking",
    "readgmap", "writegmap", "mapwidth", "mapheight", "readnpc", "setherolevel", "giveexperience",
    "herolevelled", "spellslearnt", "getmusicvolume", "setmusicvolume", "", "setformationsong",
    "heroframe", "npcframe", "npcextra", "setnpcextra", "", "", "playsound", "pausesound", "stopsound",
    "systemhour", "systemminute", "systemsecond", "currentsong", "getheroname", "setheroname",
    "getitemname", "getmapname", "getattackname", "getglobalstring", "showstring", "clearstring",
    "appendascii", "appendnumber", "copystring", "concatenatestrings", "stringlength", "deletechar",
    "replacechar", "asciifromstring", "positionstring", "setstringbit", "getstringbit", "stringcolor",
    "stringx", "stringy", "systemday", "systemmonth", "systemyear", "stringcompare", "readenemydata",
    "writeenemydata", "trace", "getsongname", "loadmenu", "keyispressed", "soundisplaying", "",
    "searchstring", "trimstring", "stringfromtextbox", "expandstring", "joystickbutton",
    "joystickaxis", "waitforscancode", "savemapstate", "loadmapstate", "resetmapstate",
    "deletemapstate", "partymoney", "setmoney", "setstringfromtable", "appendstringfromtable",
    "settileanimationoffset", "gettileanimationoffset", "animationstarttile", "suspendmapmusic",
    "resumemapmusic", "checkherowall", "checknpcwall", "settimer", "stoptimer", "readtimer",
    "getcolor", "setcolor", "rgb", "extractcolor", "mainmenu", "loadpalette", "totalexperience",
    "experiencetolevel", "experiencetonextlevel", "setexperience", "milliseconds", "openmenu",
    "readmenuint", "writemenuint", "readmenuitemint", "writemenuitemint", "createmenu", "closemenu",
    "topmenu", "bringmenuforward", "addmenuitem", "deletemenuitem", "getmenuitemcaption",
    "setmenuitemcaption", "getlevelmp", "setlevelmp", "bottommenu", "previousmenu", "nextmenu",
    "menuitembyslot", "previousmenuitem", "nextmenuitem", "selectedmenuitem", "selectmenuitem",
    "parentmenu", "getmenuid", "swapmenuitems", "findmenuitemcaption", "findmenuid", "menuisopen",
    "menuitemslot", "outsidebattlecure", "changetileset", "layertileset", "getformationsong",
    "addenemytoformation", "findenemyinformation", "deleteenemyfromformation", "formationslotenemy",
    "formationslotx", "formationsloty", "setformationbackground", "getformationbackground",
    "lastformation", "randomformation", "formationsetfrequency", "formationprobability",
    "currenttextbox", "getherospeed", "loadherosprite", "freesprite", "placesprite",
    "setspritevisible", "setspritepalette", "replaceherosprite", "setspriteframe",
    "loadwalkaboutsprite", "replacewalkaboutsprite", "loadweaponsprite", "replaceweaponsprite",
    "loadsmallenemysprite", "replacesmallenemysprite", "loadmediumenemysprite",
    "replacemediumenemysprite", "loadlargeenemysprite", "replacelargeenemysprite", "loadattacksprite",
    "replaceattacksprite", "loadbordersprite", "replacebordersprite", "loadportraitsprite",
    "replaceportraitsprite", "clonesprite", "getspriteframe", "spriteframecount", "slicex", "slicey",
    "setslicex", "setslicey", "slicewidth", "sliceheight", "sethorizalign", "setvertalign",
    "sethorizanchor", "setvertanchor", "numberfromstring", "sliceissprite", "spritelayer", "freeslice",
    "firstchild", "nextsibling", "createcontainer", "setparent", "checkparentage", "slicescreenx",
    "slicescreeny", "sliceiscontainer", "createrect", "sliceisrect", "setslicewidth", "setsliceheight",
    "getrectstyle", "setrectstyle", "getrectfgcol", "setrectfgcol", "getrectbgcol", "setrectbgcol",
    "getrectborder", "setrectborder", "getrecttrans", "setrecttrans", "slicecollidepoint",
    "slicecollide", "slicecontains", "clampslice", "horizflipsprite", "vertflipsprite",
    "spriteishorizflipped", "spriteisvertflipped", "settoppadding", "gettoppadding", "setleftpadding",
    "getleftpadding", "setbottompadding", "getbottompadding", "setrightpadding", "getrightpadding",
    "fillparent", "isfillingparent", "slicetofront", "slicetoback", "lastchild", "ysortchildren",
    "setsortorder", "sortchildren", "previoussibling", "getsortorder", "getsliceextra",
    "setsliceextra", "getspritetype", "getspritesetnumber", "getspritepalette", "suspendtimers",
    "resumetimers", "setslicevisible", "getslicevisible", "sliceedgex", "sliceedgey", "createtext",
    "setslicetext", "gettextcolor", "settextcolor", "getwrap", "setwrap", "sliceistext", "gettextbg",
    "settextbg", "getoutline", "setoutline", "usemenuitem", "sliceatpixel", "findcollidingslice",
    "parentslice", "childcount", "lookupslice",
};

namespace {

// Little-endian and signed: bytes 34 12 (hex) give 4660, while FF FF gives -1. Words of 8000 (hex)
// and up therefore come out negative, which is why the callers test for values below zero.
int32_t le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Reads count bytes at the 0-based byte offset; bytes past the end read as 0.
void read_at(int32_t fnum, int64_t offset, uint8_t* buf, int32_t count) {
  // Clearing first lets the callers use the whole buffer without knowing how much was read. An
  // empty file, for example, yields a header of zeros, so its count is 0 and no id passes the id <
  // count test.
  std::fill(buf, buf + count, uint8_t{0});
  FILE_GET(fnum, offset + 1, buf, count);
}

// The name commands.bin gives id; false when the file, its format or its
// table doesn't name it.
bool name_from_commands_bin(int32_t id, std::string& name) {
  // A negative id would pass the id < count test below and address a word before the start of the
  // table.
  if (id < 0) return false;
  const std::string path = tmpdir + "commands.bin";
  int32_t fnum = 0;
  // Nonzero from OPENFILE is a failure. Returning here needs no lazyclose, since nothing was
  // opened; past this line every path must reach the one at the end.
  if (!REAL_ISFILE(path) || OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) return false;
  bool found = false;
  uint8_t header[6];
  read_at(fnum, 0, header, 6);
  // The header is three words: the byte offset of the table, the format, and the number of ids the
  // table covers. A count of 300 admits ids 0 to 299.
  const int32_t table = le16(header), format = le16(header + 2), count = le16(header + 4);
  // Offsets below 0 (a damaged file) name nothing, as 0 does.
  if (format <= 0 && id < count && table >= 0) {
    uint8_t word[2];
    // The table holds one two-byte word per id, each the offset of that id's record. With the
    // table at byte 6, the word for id 10 is at 6 + 2 * 10 = 26.
    read_at(fnum, int64_t{table} + 2 * int64_t{id}, word, 2);
    const int32_t offset = le16(word);
    // When the word is rejected, name is left untouched and found stays false, so the caller keeps
    // the name it already had.
    if (offset > 0) {
      // The length word, then at most 50 bytes of name.
      uint8_t record[2 + kMaxCommandNameLength];
      // The two bytes at the offset itself are skipped: for offset 100 the length is at 102 and
      // the text starts at 104. The read always asks for the full 52 bytes, because the length
      // isn't known until they arrive.
      read_at(fnum, int64_t{offset} + 2, record, static_cast<int32_t>(sizeof record));
      // The clamp keeps the copy inside record whatever the file says: a length of 60 becomes 50,
      // and -1 becomes 0.
      const int32_t length = std::clamp(le16(record), 0, kMaxCommandNameLength);
      name.assign(reinterpret_cast<const char*>(record + 2), static_cast<size_t>(length));
      // Set for a length of 0 too, so an empty name in the file counts as an answer and replaces
      // the built-in one.
      found = true;
    }
  }
  lazyclose(fnum);
  return found;
}

// The first free entry, else the entry the id selects (entries 1..32; a
// negative id still picks one of them, never the tag's).
void cache_name(int32_t id, const std::string& name) {
  // Starts at 1 because entry 0 is the tag's. Nothing is evicted until all 32 other entries are
  // taken.
  for (size_t i = 1; i < script_run.name_cache.size(); ++i) {
    if (script_run.name_cache[i].key == string_cache_free_key) {
      script_run.name_cache[i] = StringCacheEntry{id, name};
      return;
    }
  }
  // The remainder of a negative id is negative in C++, so the size is added and the remainder
  // taken again; the final + 1 steps over entry 0. Id 100 gives 4 + 1 = 5, and id -5 gives -5, 27,
  // 27, then 28. Ids 32 apart, such as 1 and 33, share entry 2 and push each other out once the
  // cache is full.
  const int32_t slot = ((id % kCommandNameCacheSize) + kCommandNameCacheSize) % kCommandNameCacheSize + 1;
  script_run.name_cache[static_cast<size_t>(slot)] = StringCacheEntry{id, name};
}

}  // namespace

std::string COMMANDNAME(int32_t id) {
  // Done on first use. The extra entry is the tag's, and cache_name needs all 33 because it
  // indexes up to 32 without a check.
  if (script_run.name_cache.empty())
    script_run.name_cache.assign(kCommandNameCacheSize + 1, StringCacheEntry{string_cache_free_key, ""});
  const std::string cached = SEARCH_STRING_CACHE(script_run.name_cache, id, game_data_cache_key);
  // An empty string stands for a miss, so an id that commands.bin names with an empty string is
  // looked up in the file again at every call.
  if (!cached.empty()) return cached;
  // The range test comes before the index, so an id outside the table gets an empty name here, to
  // be filled in on the next line.
  std::string name = id >= 0 && id < kBuiltinCommandNames ? builtin_commandnames[static_cast<size_t>(id)] : "";
  // Covers both the gaps in the table and ids outside it: 14 becomes cmd14, 500 becomes cmd500 and
  // -3 becomes cmd-3.
  if (name.empty()) name = "cmd" + std::to_string(id);
  // The result can be ignored because name is written only on success. This must come after the
  // fallback is built, or the built-in name would win over the game's own.
  name_from_commands_bin(id, name);
  // Stored only once the file has had its say, so later hits return the final name without opening
  // the file.
  cache_name(id, name);
  return name;
}
