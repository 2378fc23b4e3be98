/*
 * Gathers the parts of a feedback mail, fills in default texts and hands everything to
 * EMAIL_FILES. The attachments depend on the save file: a negative slot, or a slot whose file
 * doesn't exist, leaves save_file empty, and then both log paths stay empty too.
 */
#include "save/feedbackmail.h"

#include "gamedata/distrib.h"
#include "gamedata/names.h"
#include "image/overlays.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "util/report.h"

void EMAIL_SAVE_TO_DEVELOPER(int32_t slot, const std::string& prefix, const std::string& subject,
                             const std::string& message) {
  std::string save_file, log_file, archive_file;
  if (slot >= 0) {
    // Checked before SAVE_SLOT_FILE builds a path from prefix, so a refused prefix is never looked
    // up on disk.
    if (!SAVE_PREFIX_OK(prefix)) {
      showbug("EMAIL_SAVE_TO_DEVELOPER: save slot prefix may not include path");
      return;
    }
    const std::string candidate = SAVE_SLOT_FILE(slot, prefix);
    if (ISFILE(candidate)) save_file = candidate;
  }
  if (!save_file.empty()) {
    log_file = log_dir + "g_debug.txt";
    const std::string archive = log_dir + "g_debug_archive.txt";
    if (ISFILE(archive)) archive_file = archive;
  }
  const std::string mail_subject =
      subject.empty() ? GETDISPLAYNAME(TRIMPATH(source_game)) + " feedback" : subject;
  const std::string mail_message =
      message.empty() ? "(Please include a helpful description of the problem here)" : message;
  DistribState distinfo;
  LOAD_DISTRIB_STATE(distinfo);
  EMAIL_FILES(distinfo.email, mail_subject, mail_message, save_file, log_file, archive_file);
}
