// The game-wide settings array `gen`: its fixed indices, the ".gen" lump that
// stores it, and the preference bits packed into three runs of its words.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t kGenSize = 500;  // indices 0..499

// Zeroes gen (the state before a game is chosen).
void reset_gen();

// ---- The index table ----------------------------------------------------------
// "highest": the number of records of that kind minus one. "+ 1": 0 means
// none, n means number n - 1. Indices not listed are loaded, saved and
// upgraded with the rest but addressed by no fixed number.
enum GenIndex : int32_t {
  genHighestMap = 0,
  genTitleBackdrop = 1,
  genTitleMusic = 2,         // song + 1
  genVictoryMusic = 3,       // song + 1
  genBattleMusic = 4,        // default battle music, song + 1
  genPassword0 = 5,          // 5, 6, 92, 93, 94, 98, 99: the edit-lock password
  genPassword1 = 6,
  genHighestHeroSprite = 26,   // battle sprites
  genHighestSmallEnemySprite = 27,
  genHighestMediumEnemySprite = 28,
  genHighestLargeEnemySprite = 29,
  genHighestWalkabout = 30,
  genHighestWeaponSprite = 31,
  genHighestAttackSprite = 32,
  genHighestTileset = 33,    // ".til"
  genHighestAttack = 34,
  genHighestHero = 35,
  genHighestEnemy = 36,
  genHighestFormation = 37,
  genHighestPalette = 38,    // 16-colour palettes (".pal")
  genHighestTextbox = 39,
  genNewGameScript = 41,
  genGameOverScript = 42,
  genSuspendBits = 44,       // bit set: npcs, player, obstruction, herowalls, ...
  genCameraMode = 45,
  genCameraArg1 = 46,        // 46..49: camera arguments 1..4
  genCameraArg2 = 47,
  genCameraArg3 = 48,
  genCameraArg4 = 49,
  genScriptBackdrop = 50,    // backdrop + 1
  genPlayDays = 51,
  genPlayHours = 52,
  genPlayMinutes = 53,
  genPlaySeconds = 54,
  genHighestVehicle = 55,
  genHighestTagName = 56,    // ".tmn"
  genLoadGameScript = 57,
  genTextboxBackdrop = 58,   // backdrop + 1; wins over genScriptBackdrop
  genEnemyDeathFade = 59,
  genPoisonChar = 61,        // font characters of the battle status marks
  genStunChar = 62,
  genDamageCap = 63,         // when >= 1
  genMuteChar = 64,
  genHighestSound = 77,
  genMasterPalette = 78,
  genHighestMasterPalette = 79,  // "palettes.bin"
  genHighestMenu = 80,           // "menus.bin"
  genHighestMenuItem = 81,       // "menuitem.bin"
  genHighestItem = 82,
  genHighestBoxBorder = 83,
  genHighestPortrait = 84,
  genLastInventorySlot = 85,     // 0 means 599
  genUpgradeClear = 86,          // set to 0 at the end of the upgrade
  genLevelCap = 87,
  genEquipResistMerge = 88,
  genNumElements = 89,
  genReserveExpShare = 90,       // percent
  genLockedReserveExpShare = 91, // percent
  genPassword2 = 92,
  genPassword3 = 93,
  genPassword4 = 94,
  genVersion = 95,               // data format version; this engine reads up to 21
  genStartMoney = 96,
  genHighestShop = 97,
  genPassword5 = 98,
  genPassword6 = 99,
  genNumBackdrops = 100,         // a count, not a highest index
  genPrefBits1 = 101,            // preference bits 0..15
  genStartX = 102,               // tiles
  genStartY = 103,
  genStartMap = 104,
  genEnemyDeathSound = 171,      // sound + 1
  genHighestSong = 172,
  genAcceptSound = 173,          // sound + 1
  genCancelSound = 174,
  genCursorSound = 175,
  genTextboxLineSound = 176,
  genPrefBits2 = 177,            // 177, 178: preference bits 16..47
  genTargetChosenSound = 179,    // outside battle
  genTargetCancelSound = 180,
  genBuySound = 181,
  genHireSound = 182,
  genSellSound = 183,
  genCantBuySound = 184,
  genCantSellSound = 185,
  genDamageShowTicks = 186,
  genDamageRise = 187,           // pixels
  genWeakPictureThreshold = 188,
  genWeakEnemyThreshold = 189,
  genAutoSortMode = 190,
  genMaxLevel = 191,
  genBattleMode = 192,           // 0 active-time, 1 turn-based
  genItemStackSize = 193,        // 99 when 0
  genScreenWidth = 194,          // 320 when 9 or less
  genScreenHeight = 195,         // 200 when 9 or less
  genMenuScript = 196,
  genSaveSlots = 197,
  genTickMilliseconds = 198,     // 55 when 0
  genStealSound = 199,
  genStealFailSound = 200,
  genNothingToStealSound = 201,
  genRegenChar = 202,
  genDebugMode = 205,
  genStartHero = 206,
  genStartTextbox = 207,
  genWindowSize = 208,           // tenths of the screen
  genPreviewWindowSize = 209,
  genFullscreen = 210,
  genMusicVolume = 211,
  genSoundVolume = 212,
  genRungameFullscreenIndependent = 213,
  genVictoryTicks = 214,         // when >= 1
  genDefaultKeypressScript = 215,  // 215..219: defaults of the per-map scripts
  genDefaultEachStepScript = 216,
  genDefaultAfterBattleScript = 217,
  genDefaultInsteadOfBattleScript = 218,
  genDefaultAutorunScript = 219,
  genHighestEnemySprite = 220,   // the combined enemy sprite type (10)
  genMinimapAlgorithm = 221,
  genPrefBits3 = 222,            // 222 onward: preference bits 48 and up
  genCounterattackRule = 226,    // 1..5
  genItemCountDisplay = 227,
  genCameraWalkaboutCentre = 228,
  genWalkaboutFrameTicks = 229,
  genAddHeroScript = 230,
  genRemoveHeroScript = 231,
  genSwapHeroScript = 232,
  genBlendAlgorithm = 233,
  genUse32BitPages = 235,
};

// The highest data version this engine knows.
inline constexpr int32_t kCurrentGenVersion = 21;

// ---- The ".gen" lump --------------------------------------------------------------
// A BSAVE array file of 500 signed 16-bit words (1000 data bytes).

// Fills gen from path (the game's lumpprefix + ".gen"); words past the
// lump's end keep their values. A missing or damaged lump ends the program
// with the BSAVE reader's fatal error.
void LOADGEN(const std::string& path);
// Writes gen to path, each value narrowed to 16 bits.
void SAVEGEN(const std::string& path);

// ---- Preference bits ---------------------------------------------------------------
// Bit b is bit b % 16 of word 101 + b / 16 for b < 16, of 177 + (b - 16) / 16
// for b < 48, and of 222 + (b - 48) / 16 beyond. A bit past the end of gen is
// reported by the bit-array helpers and reads as clear.

void SETPREFBIT(int32_t bit, bool value);
bool PREFBIT(int32_t bit);

// Gives the layers below the game's general data: the preference bits to the
// input layer, the highest 16-colour palette to text markup's "KP" tag.
void INSTALL_GEN_HOOKS();

// The caption the bit menus show for bit (a leading "!" names what holds
// while the bit is clear); "" for a bit without one. Bit 17 gets its
// right-click wording when mouse_battles is true.
std::string prefbit_caption(int32_t bit, bool mouse_battles = false);
// The highest bit with a caption.
inline constexpr int32_t kMaxCaptionedPrefBit = 53;

// gen itself: all 0 until a game is loaded.
#include "gamedata/gamedatarecords.h"
