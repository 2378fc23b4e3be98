// Video recorders: every shown frame goes to the active one. The GIF recorder
// writes the screen as an animated GIF (Ctrl+F12 or Shift+F12 start and stop
// it); the screen forwarder keeps one image file updated with the screen for
// the editor's live preview. At most one recorder is active.
#pragma once

#include "gfx/surface.h"
#include "image/gif.h"

#include <cstdint>
#include <string>

struct Frame;

class VIDEORECORDER {
 public:
  virtual ~VIDEORECORDER() = default;
  virtual bool ACTIVE() { return false; }
  virtual void STOP() = 0;
  // One shown frame; an 8-bit page is coloured with pal (256 colours).
  virtual void RECORD_FRAME(Frame* page, const RGBcolor* pal) = 0;
};

class GIFRECORDER : public VIDEORECORDER {
 public:
  // Begins outfile (reported on the screen when it can't).
  GIFRECORDER(const std::string& outfile, const std::string& secondscreen);
  ~GIFRECORDER() override;
  bool ACTIVE() override;
  void STOP() override;
  void RECORD_FRAME(Frame* page, const RGBcolor* pal) override;
  // Hundredths of a second from last_frame_end to now on the engine clock:
  // how long the last written frame was shown. 0 while that is under
  // 1 / giffps: the new frame is dropped and the last one shows on.
  int32_t CALC_DELAY();

  GifWriter writer;
  std::string outfile;       // absolute path of the GIF
  std::string secondscreen;  // image shown below every frame, or ""
  double last_frame_end = 0;  // engine-clock seconds up to which delays are written
  // A frame is written whose delay is only known when the next one comes (or
  // the recording stops); it holds a placeholder till then.
  bool frame_open = false;
};

class SCREENFORWARDER : public VIDEORECORDER {
 public:
  explicit SCREENFORWARDER(const std::string& outfile) : outfile(outfile) {}
  bool ACTIVE() override { return !outfile.empty(); }
  void STOP() override;
  // Writes the page last shown (without overlays) to outfile through a
  // temporary file, so a reader never sees half a picture.
  void RECORD_FRAME(Frame* page, const RGBcolor* pal) override;

  std::string outfile;  // "" once stopped
};

// The active recorder, null when none.
VIDEORECORDER* active_recorder();

void START_RECORDING_GIF(const std::string& secondscreen = "");
void TOGGLE_RECORDING_GIF();
void STOP_RECORDING_VIDEO();
bool RECORDING_GIF();
void START_FORWARDING_SCREEN(const std::string& outfile);
// "Can't record gif from <what> with extra pitch" (shown bug); stops the recorder.
void _GIF_PITCH_FAIL(const std::string& what);

// Files that a recorder deletes when it stops must lie inside a run's private
// temporary folder (this run's or the editor's); others are left alone (logged).
bool recorder_may_delete(const std::string& path);

// Stops and drops any recorder (no messages kept). For tests sharing a process.
void reset_recorder_state();
