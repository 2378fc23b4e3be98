// The file browser's previewers: sound effects and songs played, images shown
// to the right of the list (scaled 32-bit in their own colours, or unscaled
// 8-bit in the master palette).
#pragma once

#include <cstdint>
#include <string>

struct BrowseMenuState;
struct Frame;

// The base previews nothing.
class FILEPREVIEWER {
 public:
  virtual ~FILEPREVIEWER() = default;
  // May set br's alert.
  virtual void LOAD_PREVIEW(const std::string& /*path*/, BrowseMenuState& /*br*/) {}
  virtual void UNLOAD_PREVIEW() {}
  // Onto the draw page (dpage), once a tick.
  virtual void DRAW_PREVIEW() {}
  // The screen size changed.
  virtual void UPDATE_LAYOUT(BrowseMenuState& /*br*/) {}
};

class SFXPREVIEWER : public FILEPREVIEWER {
 public:
  ~SFXPREVIEWER() override { SFXPREVIEWER::UNLOAD_PREVIEW(); }
  void LOAD_PREVIEW(const std::string& path, BrowseMenuState& br) override;
  void UNLOAD_PREVIEW() override;
  int32_t slot = -1;  // the sound-effect slot playing, -1 none
};

class MUSICPREVIEWER : public FILEPREVIEWER {
 public:
  ~MUSICPREVIEWER() override { MUSICPREVIEWER::UNLOAD_PREVIEW(); }
  void LOAD_PREVIEW(const std::string& path, BrowseMenuState& br) override;
  void UNLOAD_PREVIEW() override;
};

class IMAGEPREVIEWER : public FILEPREVIEWER {
 public:
  ~IMAGEPREVIEWER() override { IMAGEPREVIEWER::UNLOAD_PREVIEW(); }
  void LOAD_PREVIEW(const std::string& path, BrowseMenuState& br) override;
  void UNLOAD_PREVIEW() override;
  void DRAW_PREVIEW() override;
  void UPDATE_LAYOUT(BrowseMenuState& br) override;
  // Switches between the two modes and says so in an overlay message; the
  // browser loads the preview again.
  void TOGGLE_REMAPPING();

  Frame* preview = nullptr;  // one reference held
  bool remap = false;        // false: 32-bit in the image's colours; true: 8-bit, master palette
  std::string info;          // the scale line, "<percent>% scale"
};
