#include "os/crashhandler.h"

// Fatal signals are not caught yet and no crash-report library is looked for,
// so there is nothing to install: no component is in place.
bool SETUP_EXCEPTION_HANDLER() { return false; }

// Without a crash-report library no report can be sent.
bool SEND_BUG_REPORT(const std::string&) { return false; }
