#include "gamedata/tilemaps.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "gamedata/binstring.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "util/util.h"

namespace {

constexpr int64_t kHeaderBytes = 11;
// Tiles a file may leave out of its one layer (they read as 0). A real map
// holds its bytes; this keeps a crafted header on a tiny file from allocating
// a gigabyte of zeros.
constexpr int64_t kMaxMissingTiles = int64_t{1} << 24;

struct OpenTileFile {
  int32_t fnum = 0;
  int64_t length = 0;
  int32_t wide = 0;  // as stored
  int32_t high = 0;
  ~OpenTileFile() {
    if (fnum) lazyclose(fnum);
  }
};

// Opens the file and reads its size words (bytes past a short file are 0).
bool open_tile_file(const std::string& filename, OpenTileFile& f) {
  if (OPENFILE(filename, FOR_BINARY | ACCESS_READ, f.fnum) != 0) {
    f.fnum = 0;
    return false;
  }
  f.length = FILE_LOF(f.fnum);
  uint8_t hdr[kHeaderBytes] = {};
  FILE_GET(f.fnum, 1, hdr, kHeaderBytes);
  f.wide = static_cast<int16_t>(hdr[7] | hdr[8] << 8);
  f.high = static_cast<int16_t>(hdr[9] | hdr[10] << 8);
  return true;
}

int32_t clamp_wide(int32_t w) { return BOUND(w, 16, 32678); }
int32_t clamp_high(int32_t h) { return BOUND(h, 10, 32678); }

// Reads layer `index` (wide x high bytes from byte 11 + index * wide * high) into
// tmap; what the file lacks is 0. A spare buffer of the layer's size (the one
// it had before) is read into again, so each byte is written once; a new one
// comes zeroed from std::vector. in_place: the file is at the layer's start
// already, so no seek is needed. True when all the bytes there were read.
bool read_layer(const OpenTileFile& f, int32_t wide, int32_t high, int32_t index, TileMap& tmap,
                std::vector<uint8_t>* spare, bool in_place = false) {
  const int64_t size = int64_t{wide} * high;
  tmap.wide = wide;
  tmap.high = high;
  tmap.layernum = index;
  if (spare && static_cast<int64_t>(spare->size()) == size)
    tmap.data = std::move(*spare);
  else
    tmap.data.assign(static_cast<size_t>(size), 0);
  const int64_t start = kHeaderBytes + size * index;
  const int64_t avail = std::clamp<int64_t>(f.length - start, 0, size);
  int32_t got = 0;
  if (avail > 0)
    FILE_GET(f.fnum, in_place ? kCurrentPos : start + 1, tmap.data.data(),
             static_cast<int32_t>(avail), &got);
  std::fill(tmap.data.begin() + got, tmap.data.end(), 0);
  return got == avail;
}

// Empties the layers' tiles (as UNLOADTILEMAP does), handing back their buffers.
std::vector<std::vector<uint8_t>> take_buffers(std::span<TileMap> layers) {
  std::vector<std::vector<uint8_t>> bufs;
  bufs.reserve(layers.size());
  for (TileMap& t : layers) bufs.push_back(std::exchange(t.data, {}));
  return bufs;
}

// Whether a file of this length can back one layer of this size.
bool backs_one_layer(int64_t length, int64_t size) {
  return size - std::max<int64_t>(length - kHeaderBytes, 0) <= kMaxMissingTiles;
}

void refuse_size(const std::string& filename, int32_t w, int32_t h, int64_t length) {
  debugc(errError, (filename + ": Bad file length or map size; " + std::to_string(w) + "*" +
                    std::to_string(h) + ", " + std::to_string(length) + " bytes")
                       .c_str());
}


// The file's bytes for these layers, each wide x high from its own tiles
// (tiles a layer lacks are written as 0).
std::string tile_file_bytes(std::span<const TileMap> layers, int32_t wide, int32_t high) {
  const size_t size = static_cast<size_t>(std::max(wide, 0)) * std::max(high, 0);
  std::string out(kHeaderBytes + size * layers.size(), '\0');
  out[7] = static_cast<char>(wide & 0xFF);
  out[8] = static_cast<char>((wide >> 8) & 0xFF);
  out[9] = static_cast<char>(high & 0xFF);
  out[10] = static_cast<char>((high >> 8) & 0xFF);
  for (size_t i = 0; i < layers.size(); ++i) {
    // An unloaded map has no data at all, and memcpy takes no null pointer.
    const size_t n = std::min(size, layers[i].data.size());
    if (n > 0) std::memcpy(out.data() + kHeaderBytes + i * size, layers[i].data.data(), n);
  }
  return out;
}

bool save_tile_file(const std::string& bytes, const std::string& filename) {
  if (SAVE_THROUGH_TEMP(filename, bytes) == Saved::ok) return true;
  debugc(errError, ("Couldn't write tilemap file " + filename).c_str());
  return false;
}

}  // namespace

void SETERR(TilemapInfo& info, const std::string& filename, const std::string& msg) {
  info.err = msg;
  DEBUGINFO(filename + ": " + msg);
}

void LOADTILEMAP(TileMap& tmap, const std::string& filename) {
  std::vector<uint8_t> spare = std::exchange(tmap.data, {});
  OpenTileFile f;
  if (!open_tile_file(filename, f)) {
    DEBUG("loadtilemap: couldn't open " + filename);
    return;
  }
  const int32_t w = clamp_wide(f.wide), h = clamp_high(f.high);
  if (!backs_one_layer(f.length, int64_t{w} * h)) {
    refuse_size(filename, w, h, f.length);
    tmap.wide = w;
    tmap.high = h;
    tmap.layernum = 0;
    return;
  }
  read_layer(f, w, h, 0, tmap, &spare);
}

bool LOADTILEMAPS(std::vector<TileMap>& layers, const std::string& filename, bool verify) {
  std::vector<std::vector<uint8_t>> spare = take_buffers(layers);
  OpenTileFile f;
  if (!open_tile_file(filename, f)) {
    showerror(("Couldn't open tilemaps file " + filename).c_str(), false, false);
    return false;
  }
  const int32_t w = clamp_wide(f.wide), h = clamp_high(f.high);
  const int64_t size = int64_t{w} * h;
  int64_t count = (f.length - kHeaderBytes) / size;
  if (count > kMaxMapLayers || count <= 0 || count * size + kHeaderBytes != f.length) {
    if (verify || !backs_one_layer(f.length, size)) {
      refuse_size(filename, w, h, f.length);
      return false;
    }
    count = std::clamp<int64_t>(count, 1, kMaxMapLayers);
  }
  layers.resize(static_cast<size_t>(count));
  bool in_place = false;
  for (int32_t i = 0; i < count; ++i)
    in_place = read_layer(f, w, h, i, layers[i],
                          static_cast<size_t>(i) < spare.size() ? &spare[i] : nullptr, in_place);
  return true;
}

bool GETTILEMAPINFO(const std::string& filename, TilemapInfo& info) {
  info.err.clear();
  OpenTileFile f;
  if (!open_tile_file(filename, f)) {
    SETERR(info, filename, "Couldn't open file");
    return false;
  }
  info.wide = f.wide;
  info.high = f.high;
  const std::string size = std::to_string(f.wide) + "*" + std::to_string(f.high);
  if (!IN_BOUND(f.wide, 16, 32678) || !IN_BOUND(f.high, 10, 32678)) {
    SETERR(info, filename, "Bad map size " + size);
    return false;
  }
  const int64_t layers = (f.length - kHeaderBytes) / (int64_t{f.wide} * f.high);
  info.layers = static_cast<int32_t>(std::clamp<int64_t>(layers, INT32_MIN, INT32_MAX));
  if (layers <= 0) {
    SETERR(info, filename,
           "Bad file length or map size; " + size + ", " + std::to_string(f.length) + " bytes");
    return false;
  }
  if (layers > kMaxMapLayers) {
    SETERR(info, filename, "Too many layers: " + std::to_string(layers));
    return false;
  }
  return true;
}

void CLEANTILEMAP(TileMap& tmap, int32_t wide, int32_t high, int32_t layernum) {
  tmap.wide = wide;
  tmap.high = high;
  tmap.layernum = layernum;
  tmap.data.assign(static_cast<size_t>(std::max(wide, 0)) * std::max(high, 0), 0);
}

void CLEANTILEMAPS(std::vector<TileMap>& layers, int32_t wide, int32_t high, int32_t count) {
  UNLOADTILEMAPS(layers);
  layers.resize(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) CLEANTILEMAP(layers[i], wide, high, i);
}

void COPYTILEMAP(TileMap& dest, const TileMap& src) {
  dest.wide = src.wide;
  dest.high = src.high;
  dest.data = src.data;
}

void MERGETILEMAPDATA(TileMap& tmap, const TileMap& newmap, const TileMap& basemap) {
  const size_t n = std::min({tmap.data.size(), newmap.data.size(), basemap.data.size(),
                             static_cast<size_t>(std::max(tmap.wide, 0)) * std::max(tmap.high, 0)});
  for (size_t i = 0; i < n; ++i)
    if (newmap.data[i] != basemap.data[i]) tmap.data[i] = newmap.data[i];
}

bool MERGETILEMAP(TileMap& tmap, const std::string& filename, const std::string& basefile) {
  TileMap newmap, basemap;
  LOADTILEMAP(newmap, filename);
  LOADTILEMAP(basemap, basefile);
  if (newmap.wide != tmap.wide || newmap.high != tmap.high || newmap.wide != basemap.wide ||
      newmap.high != basemap.high) {
    DEBUG("MergeTilemap: nonmatching map sizes!");
    return false;
  }
  MERGETILEMAPDATA(tmap, newmap, basemap);
  return true;
}

bool MERGETILEMAPS(std::vector<TileMap>& layers, const std::string& filename,
                   const std::string& basefile) {
  std::vector<TileMap> newmaps, basemaps;
  const bool ok = LOADTILEMAPS(newmaps, filename) && LOADTILEMAPS(basemaps, basefile) &&
                  !layers.empty() && newmaps[0].wide == layers[0].wide &&
                  newmaps[0].high == layers[0].high && newmaps[0].wide == basemaps[0].wide &&
                  newmaps[0].high == basemaps[0].high && newmaps.size() == layers.size() &&
                  basemaps.size() >= layers.size();
  if (!ok) {
    DEBUG("MergeTilemap: nonmatching map sizes/num layers!");
    return false;
  }
  for (size_t i = 0; i < layers.size(); ++i) MERGETILEMAPDATA(layers[i], newmaps[i], basemaps[i]);
  return true;
}

bool SAVETILEMAP(const TileMap& tmap, const std::string& filename) {
  return save_tile_file(tile_file_bytes({&tmap, 1}, tmap.wide, tmap.high), filename);
}

bool SAVETILEMAPS(const std::vector<TileMap>& layers, const std::string& filename) {
  if (layers.empty()) {
    debugc(errError, ("SaveTilemaps: no layers to write to " + filename).c_str());
    return false;
  }
  return save_tile_file(tile_file_bytes(layers, layers[0].wide, layers[0].high), filename);
}

void UNLOADTILEMAP(TileMap& tmap) { std::vector<uint8_t>().swap(tmap.data); }

void UNLOADTILEMAPS(std::vector<TileMap>& layers) {
  for (TileMap& t : layers) UNLOADTILEMAP(t);
}

std::string READ_MAP_LAYER_NAME(std::span<const int32_t> gmap, int32_t layer) {
  if (layer >= kMaxMapLayers || layer < 0) {
    showbug("read_map_layer_name: layernum too high");
    return "";
  }
  return READBINSTRING(gmap, 34 + layer * 21, 40);
}
