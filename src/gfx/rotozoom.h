// Rotation and zoom of Frames and Surfaces into new images, in 16.16 fixed
// point: any angle (degrees), zoom factors (negative mirrors that axis) and,
// for 32-bit images, bilinear smoothing.
#pragma once

#include <cstdint>

struct Frame;
struct Palette16;
struct Surface;

// New Surface of src's format (zero-filled where no source pixel lands), or
// null for a null source or when creation fails. Zooms are taken as at least
// 0.001; an angle within 0.001 degrees of 0 does not rotate. smooth (non-zero)
// interpolates 32-bit sources only.
Surface* rotozoom(Surface* src, double angle, double zoomx, double zoomy, int32_t smooth);
// The size rotozoom gives a width x height source: without rotation the zoomed
// size rounded (at least 1 x 1), with it the rotated bounds, even both ways
// (at least 2 x 2).
void rotozoom_size(int32_t width, int32_t height, double angle, double zoomx, double zoomy,
                   int32_t& dstwidth, int32_t& dstheight);
// New Surface of src's format turned by turns clockwise quarter turns (taken
// modulo 4, so -1 is three); width and height swap for odd turns. A null
// source is reported as a shown bug and gives null.
Surface* rotateSurface90Degrees(Surface* src, int32_t turns);

// New Surface-backed Frame or null. smooth: 0 none, 1 bilinear, 2 area-averaging
// resize without rotation or mirroring; smoothing needs 32-bit video pages,
// else the Frame's 8-bit pixels are used as they are (pal unused). A
// Surface-backed Frame without smoothing gives null.
Frame* FRAME_ROTOZOOM(Frame* fr, const Palette16* pal, double angle, double zoomx, double zoomy,
                      int32_t smooth = 0);
