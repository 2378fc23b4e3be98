// Crash handling: the handler of fatal signals and the optional crash-report
// library through which the error screen can send a report for an engine bug.
#pragma once

#include <string>

// Installs the crash handler; true when a crash-reporting component is in place.
// Called once by LOWLEVEL_INIT, which ignores the result.
bool SETUP_EXCEPTION_HANDLER();
// Sends a crash report with the message; answers whether one was sent.
bool SEND_BUG_REPORT(const std::string& msg);
