// A stand-in crash-report library for the crash handler's tests. It keeps a
// log of the calls it gets ("name(args);" each), read back through
// crashrpt_test_log(), and runs the registered crash callback on
// crashrpt_test_crash(). CRASHRPT_TEST_FAIL_INSTALL in the environment makes
// crInstallA fail; the variant CRASHRPT_TEST_NO_REPORT lacks
// crGenerateErrorReport. Plain C objects only, so that it can be unloaded.
#include "os/crashhandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

char calls[16384];
CrashRptCallback crash_callback = nullptr;

void log_call(const char* format, const char* a = "", const char* b = "", const char* c = "") {
  char text[1024];
  std::snprintf(text, sizeof text, format, a, b, c);
  std::strncat(calls, text, sizeof calls - std::strlen(calls) - 1);
  std::strncat(calls, ";", sizeof calls - std::strlen(calls) - 1);
}

}  // namespace

EXPORT const char* crashrpt_test_log() { return calls; }
EXPORT int32_t crashrpt_test_crash() { return crash_callback ? crash_callback(nullptr) : -99; }

EXPORT int32_t crInstallA(CrashRptInstallRecord* r) {
  char values[160];
  std::snprintf(values, sizeof values, "%u %u %u %u 0x%08X %u", r->size == sizeof *r ? 1u : 0u, r->settings[0],
                r->settings[1], r->settings[2], r->flags, r->dump_kind);
  log_call("install(%s,%s,%s", r->app_name, r->app_version, r->email_subject);
  log_call("record(%s,[%s],%s)", values, r->setting_text, r->email_to);
  return std::getenv("CRASHRPT_TEST_FAIL_INSTALL") ? 1 : 0;
}

EXPORT int32_t crAddFile2A(const char* path, const char* dest, const char* description, uint32_t flags) {
  char f[16];
  std::snprintf(f, sizeof f, "%u", flags);
  log_call(dest ? "file(%s,%s,%s,dest)" : "file(%s,%s,%s)", path, description, f);
  return 0;
}

EXPORT int32_t crAddPropertyA(const char* name, const char* value) {
  log_call("property(%s=%s)", name, value);
  return 0;
}

EXPORT int32_t crAddScreenshot2(uint32_t, int32_t) {
  log_call("screenshot");
  return 0;
}

EXPORT int32_t crGetLastErrorMsgA(char* buffer, uint32_t size) {
  std::snprintf(buffer, size, "the test library says no");
  return 0;
}

EXPORT int32_t crSetCrashCallbackA(CrashRptCallback callback, void*) {
  crash_callback = callback;
  log_call("callback");
  return 0;
}

#ifndef CRASHRPT_TEST_NO_REPORT
EXPORT int32_t crGenerateErrorReport(CrashRptReportRecord* r) {
  char values[64];
  std::snprintf(values, sizeof values, "%u %u %u", r->size == sizeof *r ? 1u : 0u, r->kind, r->manual);
  log_call("report(%s)", values);
  return std::getenv("CRASHRPT_TEST_FAIL_REPORT") ? 1 : 0;
}
#endif
