/*
 * Plays sounds and songs and draws images for the file browser, one class per kind. A load first
 * unloads what the same previewer had, so a failed load leaves nothing playing or shown from the
 * last file. The two audio classes test the file against the backend's supported formats and
 * report a refusal through br.alert. The image class keeps a Frame, which DRAW_PREVIEW draws until
 * the next unload.
 */
#include "ui/browsepreview.h"

#include "audio/audiofile.h"
#include "audio/music.h"
#include "audio/musicbackend.h"
#include "gamedata/masterpal.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/surface.h"
#include "image/image.h"
#include "image/overlays.h"
#include "text/text.h"
#include "ui/browse.h"
#include "ui/browselist.h"
#include "ui/dialogs.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kPosEnd = 80800000;  // relative position: the page's right or bottom edge

int32_t ui_colour(int32_t role) { return drawing_hooks.uilook(role); }

}  // namespace

// ---- Sound effects ------------------------------------------------------------------

void SFXPREVIEWER::LOAD_PREVIEW(const std::string& path, BrowseMenuState& br) {
  UNLOAD_PREVIEW();
  if (!LEGAL_AUDIO_FILE(path, music_backend.SOUND_SUPPORTED_FORMATS())) {
    br.alert = "Cannot preview this file type";
    return;
  }
  slot = music_backend.SOUND_LOAD(path, -1);
  // A negative slot means the load failed; nothing is played, and the next unload then has nothing
  // to stop.
  if (slot >= 0) music_backend.SOUND_PLAY(slot, 0, GET_GLOBAL_SFX_VOLUME());
}

void SFXPREVIEWER::UNLOAD_PREVIEW() {
  if (slot >= 0) {
    music_backend.SOUND_STOP(slot);
    // The preview is the only sound loaded without an effect number.
    music_backend.SOUND_FREE(-1);
  }
  slot = -1;
}

// ---- Songs ----------------------------------------------------------------------------

void MUSICPREVIEWER::LOAD_PREVIEW(const std::string& path, BrowseMenuState& br) {
  UNLOAD_PREVIEW();
  if (!LEGAL_AUDIO_FILE(path, music_backend.MUSIC_SUPPORTED_FORMATS())) {
    br.alert = "Cannot preview this file type";
    return;
  }
  LOADSONG(path);
}

void MUSICPREVIEWER::UNLOAD_PREVIEW() { music_backend.MUSIC_STOP(); }

// ---- Images ---------------------------------------------------------------------------

void IMAGEPREVIEWER::LOAD_PREVIEW(const std::string& path, BrowseMenuState& br) {
  UNLOAD_PREVIEW();
  // Without room in both directions there is nothing to fit, and the scale below would come out as
  // zero or negative.
  if (br.preview_area.x <= 0 || br.preview_area.y <= 0) return;
  double scale = 1.0;
  if (!remap) {
    Surface* surf = IMAGE_IMPORT_AS_SURFACE(path, true);
    if (!surf) return;
    // Images are shrunk to fit but not enlarged. A 640 x 400 image in a 320 x 180 area gets min(1,
    // 0.5, 0.45) = 0.45, so 288 x 180.
    if (surf->width > 0 && surf->height > 0)
      scale = std::min({1.0, double(br.preview_area.x) / surf->width, double(br.preview_area.y) / surf->height});
    const int32_t w = static_cast<int32_t>(std::nearbyint(surf->width * scale));
    const int32_t h = static_cast<int32_t>(std::nearbyint(surf->height * scale));
    // A very thin image can round to 0: 1000 x 1 at scale 0.1 gives a height of 0, which is raised
    // to 1.
    Surface* scaled = surface_scale(surf, std::max(w, 1), std::max(h, 1));
    gfx_surfaceDestroy(&surf);
    if (!scaled) return;
    preview = FRAME_WITH_SURFACE(scaled);
    gfx_surfaceDestroy(&scaled);
  } else {
    // No scaling in this mode, so scale stays 1.0 and the line reads "100% scale".
    preview = IMAGE_IMPORT_AS_FRAME_8BIT(path, gamedata_run.gamemasterpal, false, -1);
    if (!preview) return;
  }
  info = std::to_string(static_cast<int32_t>(std::nearbyint(scale * 100))) + "% scale";
}

void IMAGEPREVIEWER::UNLOAD_PREVIEW() {
  if (preview) FRAME_UNLOAD(&preview);
  preview = nullptr;
}

void IMAGEPREVIEWER::DRAW_PREVIEW() {
  if (!preview) return;
  // The box is two pixels larger each way, which leaves a one-pixel border around the image drawn
  // at (321, 1).
  DRAWBOX(320, 0, preview->w + 2, preview->h + 2, ui_colour(13), 1, ui_run.dpage);
  FRAME_DRAW(preview, nullptr, 321, 1, false, ui_run.dpage);
  EDGEPRINT(info, kPosEnd, preview->h + 3, ui_colour(2), ui_run.dpage);
}

void IMAGEPREVIEWER::UPDATE_LAYOUT(BrowseMenuState& br) {
  // Only the 32-bit preview is fitted to the preview area, so an 8-bit one needs no update when
  // the size changes.
  if (preview && !remap) br.mstate.need_update = -1;
}

void IMAGEPREVIEWER::TOGGLE_REMAPPING() {
  remap = !remap;
  SHOW_OVERLAY_MESSAGE(remap ? "8-bit preview (converted to master palette)" : "32-bit preview (original color)",
                       3.0);
}
