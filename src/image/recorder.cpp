#include "image/recorder.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "image/image.h"
#include "image/overlays.h"
#include "image/screenshot.h"
#include "input/engineoptions.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/process.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<VIDEORECORDER> recorder;

// Deletes a recorder's file, only inside a run's temporary folder.
void delete_recorder_file(const std::string& path) {
  if (!ISFILE(path)) return;
  if (!recorder_may_delete(path)) {
    DEBUG("Not deleting " + path + ": not inside a temporary folder");
    return;
  }
  SAFEKILL(path);
}

// The temporary file a forwarded frame is written to: beside outfile, with
// its extension, so the exporter picks the same format.
std::string forward_temp_name(const std::string& outfile) {
  const std::string ext = JUSTEXTENSION(outfile);
  return TRIMEXTENSION(outfile) + ".forwarding" + (ext.empty() ? "" : "." + ext);
}

}  // namespace

bool recorder_may_delete(const std::string& path) { return inside_run_folder(path); }

GIFRECORDER::GIFRECORDER(const std::string& outfile_in, const std::string& secondscreen_in)
    : outfile(outfile_in), secondscreen(secondscreen_in) {
  GifPalette pal;
  GIFPALETTE_FROM_PAL(pal, masterpal, nullptr);
  Frame* page = VPAGE_FRAME(vpage);
  FILE* f = outfile.empty() || !page ? nullptr : std::fopen(outfile.c_str(), "wb");
  // Delay 6 only so that the loop block is written.
  if (page && GifBegin(writer, f, page->w, page->h, 6, false, &pal)) {
    SHOW_OVERLAY_MESSAGE("Shft/Ctrl-F12 to stop recording", 1.0);
    last_frame_end = TIMER();
    DEBUGINFO("Starting to record to " + outfile);
  } else {
    if (f) SAFEKILL(outfile);  // opened, then refused: GifBegin closed it
    SHOW_OVERLAY_MESSAGE("Can't record, GifBegin failed", 3.0);
    DEBUG("GifBegin failed");
  }
}

GIFRECORDER::~GIFRECORDER() {
  if (ACTIVE()) STOP();
}

bool GIFRECORDER::ACTIVE() { return writer.f != nullptr; }

int32_t GIFRECORDER::CALC_DELAY() {
  // The clock, not the tick's deadline: a frame held up (a slow tick, a
  // fade's own pacing) is shown for as long as it really was.
  const double elapsed = TIMER() - last_frame_end;
  if (elapsed < 1.0 / giffps) return 0;
  const int32_t d = static_cast<int32_t>(std::nearbyint(elapsed * 100));
  if (d < 1) return 0;
  last_frame_end += d * 0.01;  // the remainder carries over to the next frame
  return d;
}

void GIFRECORDER::RECORD_FRAME(Frame* page, const RGBcolor* pal) {
  if (!ACTIVE() || !page) return;
  if (frame_open) {
    const int32_t shown = CALC_DELAY();
    if (shown == 0) return;
    GifOverwriteLastDelay(writer, shown);
  } else {
    last_frame_end = TIMER();  // the first frame starts the count
  }
  // The placeholder: one frame at the frame-rate cap.
  const int32_t delay = std::max(1, static_cast<int32_t>(std::nearbyint(100.0 / giffps)));
  Frame* combined = secondscreen.empty() ? nullptr : COMBINED_SCREEN(page, pal, secondscreen);
  Frame* fr = combined ? combined : page;
  int32_t bits = 8;
  bool ok = true;
  if (fr->surface && fr->surface->format == SF_32bit) {
    bits = 32;
    Surface* s = fr->surface;
    if (s->pitch != s->width) {
      _GIF_PITCH_FAIL("32-bit Surface");
      FRAME_UNLOAD(&combined);
      return;
    }
    ok = GifWriteFrame(writer, s->pixels32, s->width, s->height, delay, 8, false);
  } else {
    GifPalette gifpal;
    GIFPALETTE_FROM_PAL(gifpal, pal, nullptr);
    const uint8_t* pixels = fr->image;
    int32_t w = fr->w, h = fr->h, pitch = fr->pitch;
    const char* what = "Frame";
    if (fr->surface) {
      pixels = fr->surface->pixels8;
      w = fr->surface->width;
      h = fr->surface->height;
      pitch = fr->surface->pitch;
      what = "8-bit Surface";
    }
    if (pitch != w) {
      _GIF_PITCH_FAIL(what);
      FRAME_UNLOAD(&combined);
      return;
    }
    ok = GifWriteFrame8(writer, pixels, w, h, delay, &gifpal);
  }
  if (ok) frame_open = true;
  if (!ok) {
    const std::string b = std::to_string(bits);
    SHOW_OVERLAY_MESSAGE("Recording failed (GifWriteFrame " + b + ")", 3.0);
    DEBUG("GifWriteFrame failed, bits = " + b);
  }
  FRAME_UNLOAD(&combined);
}

void GIFRECORDER::STOP() {
  if (!ACTIVE()) return;
  if (!secondscreen.empty()) delete_recorder_file(secondscreen);
  if (frame_open) {
    // The last frame showed until now.
    const int32_t shown = static_cast<int32_t>(std::nearbyint((TIMER() - last_frame_end) * 100));
    GifOverwriteLastDelay(writer, std::max(1, shown));
    frame_open = false;
  }
  if (!GifEnd(writer)) {
    SHOW_OVERLAY_MESSAGE("Recording failed", 3.0);
    SAFEKILL(outfile);  // the unfinished file this recorder wrote
    return;
  }
  std::string msg = "Recorded " + TRIMPATH(outfile);
  const std::string gifsicle = FIND_HELPER_APP("gifsicle");
  if (!gifsicle.empty()) {
    DEBUGINFO("Compressing " + outfile + " with gifsicle; size before = " +
              std::to_string(os_file_size(outfile)));
    // Rewrites the file in place; not waited for.
    ProcessHandle proc = OPEN_PROCESS(gifsicle, {"-O2", outfile, "-o", outfile}, false, false);
    if (!proc) {
      DEBUG("open_process " + gifsicle + " failed");
    } else {
      msg += " (Compressing...)";
      CLEANUP_PROCESS(proc);
    }
  }
  SHOW_OVERLAY_MESSAGE(msg, 1.2);
}

void SCREENFORWARDER::STOP() {
  if (!ACTIVE()) return;
  delete_recorder_file(outfile);
  outfile.clear();
}

void SCREENFORWARDER::RECORD_FRAME(Frame*, const RGBcolor* pal) {
  if (!ACTIVE()) return;
  const std::string temp = forward_temp_name(outfile);
  // The exporters write whole files or none, so a temp file after the export
  // is this frame's complete picture, once a stale one (an earlier run's) is gone.
  if (ISFILE(temp)) SAFEKILL(temp);
  FRAME_EXPORT_IMAGE(VPAGE_FRAME(GETVISPAGE()), temp, pal, nullptr);
  if (!ISFILE(temp)) return;  // the exporter reported why
  if (std::rename(temp.c_str(), outfile.c_str()) != 0) {
    DEBUG("Couldn't rename " + temp + " to " + outfile);
    SAFEKILL(temp);
  }
}

VIDEORECORDER* active_recorder() { return recorder.get(); }

void START_RECORDING_GIF(const std::string& secondscreen) {
  STOP_RECORDING_VIDEO();
  const std::string name = NEXT_UNUSED_SCREENSHOT_FILENAME();
  // Without a free name the recorder fails to begin and says so.
  recorder = std::make_unique<GIFRECORDER>(name.empty() ? "" : ABSOLUTE_PATH(name + ".gif"),
                                           secondscreen);
}

void TOGGLE_RECORDING_GIF() {
  if (recorder && recorder->ACTIVE())
    STOP_RECORDING_VIDEO();
  else
    START_RECORDING_GIF("");
}

void STOP_RECORDING_VIDEO() {
  if (!recorder) return;
  recorder->STOP();
  recorder.reset();
}

bool RECORDING_GIF() {
  return recorder && recorder->ACTIVE() && dynamic_cast<GIFRECORDER*>(recorder.get()) != nullptr;
}

void START_FORWARDING_SCREEN(const std::string& outfile) {
  STOP_RECORDING_VIDEO();
  recorder = std::make_unique<SCREENFORWARDER>(outfile);
}

void _GIF_PITCH_FAIL(const std::string& what) {
  showbug("Can't record gif from " + what + " with extra pitch");
  if (recorder) recorder->STOP();
}

void reset_recorder_state() { STOP_RECORDING_VIDEO(); }
