// Writing a whole RELOAD document so that it survives a power loss: the form
// of SERIALIZEBIN for files whose loss costs the player (saved games).
#pragma once

#include <string>

#include "formats/reload.h"

namespace RELOAD {

// SERIALIZEBIN(path, doc), with the temporary file synced to the disk before
// it replaces path (a failed sync keeps path as it was, reported) and the
// folder synced after.
bool SERIALIZEBIN(const std::string& path, Doc* doc, bool sync);
// The same through the temporary file given (in path's folder, a name no other
// writer uses) in place of path + ".tmp".
bool SERIALIZEBIN(const std::string& path, Doc* doc, bool sync, const std::string& temporary);

}  // namespace RELOAD
