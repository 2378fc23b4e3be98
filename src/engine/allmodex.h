// The graphics core's module state and page-level operations: the video-page
// table and, in the master-palette section, the palette pixels are drawn with.
#pragma once

#include "engine/frame.h"
#include "engine/surface.h"
#include "util/util.h"

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Master palette

// The colour of each index when drawing and converting; all zero at start.
extern RGBcolor masterpal[256];

// Rebuilds the colour-matching structures after masterpal changed: the
// master palette's colour tree and the nearest-colour cache.
void MASTERPAL_CHANGED();

// ---------------------------------------------------------------------------
// Video pages
//
// Pages are numbered Frames. A slot is empty (null) or holds one counted
// reference; the table only grows and emptied slots are reused lowest first.
// A page number outside the table is a caller error that ends the program
// (fatal bug); an empty slot reads as a null Frame.

extern std::vector<Frame*> vpages;
extern int32_t vpage;            // the game's default page; 0 at start
extern int32_t& current_vpage;   // the page screens draw into: the same number as vpage
extern int32_t vpages_bitdepth;  // 8 or 32
extern XYPair resolution;        // size of the screen the game draws; 320x200 at start
extern int32_t last_vispage;     // last page shown; -1 before anything was shown

// Makes the start-up pages 0 to 3 (320x200, 8-bit, cleared to 0), emptying the
// table first. VPAGES_QUIT releases every slot and empties the table.
void VPAGES_INIT();
void VPAGES_QUIT();

// The Frame in slot page (null when empty); ends the program for a number
// outside the table.
Frame* VPAGE_FRAME(int32_t page);

int32_t REGISTERPAGE(Frame* fr);
// Negative arguments mean resolution.x, resolution.y and vpages_bitdepth.
int32_t ALLOCATEPAGE(int32_t w = -1, int32_t h = -1, int32_t bitdepth = -1);
int32_t COMPATPAGE();
// The 320x200 view centred in base (bounded to it); the caller owns the reference.
Frame* COMPATPAGE_INTERNAL(Frame* base);
int32_t DUPLICATEPAGE(int32_t page);
void FREEPAGE(int32_t page);
void COPYPAGE(int32_t src, int32_t dest);
// colour -1: the background UI colour.
void CLEARPAGE(int32_t page, int32_t colour = -1);
void RESIZEPAGE(int32_t page, int32_t w, int32_t h);
void LOCK_PAGE_SIZE(int32_t page, int32_t w, int32_t h);
void UNLOCK_PAGE_SIZE(int32_t page);
bool VPAGES_ARE_32BIT();
void SWITCH_TO_32BIT_VPAGES();
void SWITCH_TO_8BIT_VPAGES();
// True when the pages are now 32-bit.
bool TOGGLE_32BIT_VPAGES();
int32_t GETVISPAGE();
// Bits needed to index n values: 0 for n <= 1.
int32_t BITDEPTH_NEEDED(int32_t n);

// Links to the layers above, installed at start-up. The defaults give the
// background colour 0 and show no overlay.
struct VpageHooks {
  int32_t (*background_colour)();  // uilook(0), the "Background" UI colour
  void (*SHOW_OVERLAY_MESSAGE)(const std::string& text, double seconds);
};
extern VpageHooks vpage_hooks;
void reset_vpage_hooks();
