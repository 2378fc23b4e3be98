// Ini-like settings files of "key = value" lines (tarnwick_config.ini and a
// game's gameconfig.ini) and the configuration layer, which looks dotted keys
// up through the running game's key prefix and picks the file to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Configuration globals -------------------------------------------------

// Path of the global tarnwick_config.ini (SET_GLOBAL_CONFIG_FILE).
extern std::string global_config_file;
// Path of the running game's gameconfig.ini; empty while no game is loaded.
extern std::string config_file;
// "game." until a game is chosen, then "game.game_" + the game's name + ".".
extern std::string config_prefix;
// No game's file and the prefix "game.", as before a game is chosen.
void reset_game_config();
// That, and no global file either (program load).
void reset_config_state();

// ---- Lines ------------------------------------------------------------------
// A line matches key when it starts with key (ASCII case ignored), then any
// number of spaces, then "="; its value is the rest, trimmed of spaces. There
// are no comments, sections or quotes: other lines are ignored and kept.

bool INI_KEY_MATCH(const std::string& line, const std::string& key, std::string& value);
// The value of the first matching line, else default_value. An empty key is
// logged (errorlevel 8) and gives default_value.
std::string READ_INI_STR(const std::vector<std::string>& lines, const std::string& key,
                         const std::string& default_value);
// Every matching line becomes key + " = " + value; with none, that line is
// appended. An empty key is logged (errorlevel 8) and changes nothing.
void WRITE_INI_VALUE(std::vector<std::string>& lines, const std::string& key, const std::string& value);

// ---- Files --------------------------------------------------------------------
// The whole file is read (and for writes rewritten, every line ended by CR LF)
// on each call. A missing file reads as empty and is created by the first write.

std::string READ_INI_STR(const std::string& path, const std::string& key, const std::string& default_value);
// STR2INT of the value; default_value when it isn't a number.
int32_t READ_INI_INT(const std::string& path, const std::string& key, int32_t default_value);
// default_value for an empty value, else the number at its start (0 when it
// doesn't begin with one); always with a decimal point.
double READ_INI_DOUBLE(const std::string& path, const std::string& key, double default_value);
void WRITE_INI_VALUE(const std::string& path, const std::string& key, const std::string& value);
void WRITE_INI_VALUE(const std::string& path, const std::string& key, int32_t value);
// Up to 16 significant digits, decimal point, exponent only for very large or
// small numbers ("0.1", "2.5", "1e+20").
void WRITE_INI_VALUE(const std::string& path, const std::string& key, double value);

// The most specific form of key present in the file at path: with P =
// config_prefix and key = K + L (K up to and including the last "."), tries P + K
// + L, then with K's components dropped from the right one by one, then the
// same with P's components dropped, down to L alone. default_value when none is
// present or no regular file is at path.
std::string READ_INI_PREFIXED_STR(const std::string& path, const std::string& key,
                                  const std::string& default_value);

// ---- Configuration layer ------------------------------------------------------

// global_config_file = app_dir + "tarnwick_config.ini" when that file exists,
// else settings_dir + "/tarnwick_config.ini" (os/folders.h). Once at start-up.
void SET_GLOBAL_CONFIG_FILE();

// The game's file first (when config_file is set), then the global one. A value
// that is a single NUL character counts as absent.
std::string READ_CONFIG_STR(const std::string& key, const std::string& default_value);
bool READ_CONFIG_BOOL(const std::string& key, bool default_value);
int32_t READ_CONFIG_INT(const std::string& key, int32_t default_value);
// A key that starts with config_prefix while a game is loaded is written without
// the prefix into config_file; every other key, whole, into global_config_file.
void WRITE_CONFIG(const std::string& key, const std::string& value);
void WRITE_CONFIG(const std::string& key, int32_t value);
// Three decimals ("1.500").
void WRITE_CONFIG(const std::string& key, double value);
