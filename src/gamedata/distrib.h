// How a game is published: "distrib.reld" in the working folder, a RELOAD
// document with root "distrib" and one string child per field.
#pragma once

#include "formats/reload.h"

#include <string>

struct DistribState {
  std::string pkgname;  // default: the game's file or folder name without extension
  std::string gamename;  // default: the sanitised title line, else pkgname
  std::string author;
  std::string email;
  std::string website;
  std::string description;
  std::string more_description;
  std::string license;  // default "COPYRIGHT"
  std::string copyright_year;  // default: the current year
};

// From workingdir/distrib.reld, or file; a missing file gives the defaults.
void LOAD_DISTRIB_STATE(DistribState& distinfo);
void LOAD_DISTRIB_STATE(DistribState& distinfo, const std::string& file);
void LOAD_DISTRIB_STATE(DistribState& distinfo, RELOAD::Node* node);
// pkgname and gamename are written only when they differ from their defaults.
void SAVE_DISTRIB_STATE(const DistribState& distinfo);
void SAVE_DISTRIB_STATE(const DistribState& distinfo, const std::string& file);
void SAVE_DISTRIB_STATE(const DistribState& distinfo, RELOAD::Node* node);
