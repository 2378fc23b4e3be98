#include "util/startup.h"

#include "util/report.h"
#include "util/util.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

double program_start_time = 0;
std::string exename;
const char* const file_kind_names[5] = {"nonexistent", "a file", "a directory", "a special file",
                                        "unreadable"};

namespace {

// Taken while the program loads, before main runs; log timestamps count from it.
[[maybe_unused]] const bool start_time_taken = (program_start_time = TIMER(), true);

// Texts of the run-time error numbers 0..17.
const char* const runtime_error_texts[18] = {
    "",
    "illegal function call",
    "file not found",
    "file I/O error",
    "out of memory",
    "illegal resume",
    "out of bounds array access",
    "null pointer access",
    "no privileges",
    "\"interrupted\" signal",
    "\"illegal instruction\" signal",
    "\"floating point error\" signal",
    "\"segmentation violation\" signal",
    "\"termination request\" signal",
    "\"abnormal termination\" signal",
    "\"quit request\" signal",
    "return without gosub",
    "end of file",
};

constexpr size_t kMessageSize = 1024;
// Holds both the message of runtime_error_message and the pending message of
// the exit-hook route; always zero-terminated.
thread_local char message_buffer[kMessageSize];

// The exit-hook slot and what runtime_exit_hook found in it. No lock: the hook
// runs on whichever thread ends the program.
std::atomic<ExitHook> slot{nullptr};
std::atomic<ExitHook> previous_hook{nullptr};
// The message of a run-time error that no hook has taken yet, or nullptr.
std::atomic<const char*> pending_error{nullptr};
// The end routine (running the slot) runs once per process.
std::atomic<bool> end_routine_started{false};
// std::exit is running its handlers, so calling it again is not allowed.
std::atomic<bool> process_exiting{false};

// The fallback route of SETUP_CLASSIC_ERROR_HANDLER.
bool classic_installed = false;
std::atomic<bool> classic_active{false};
std::atomic<int> classic_entered{0};

__attribute__((format(printf, 1, 2))) void append_message(const char* format, ...) {
  size_t used = std::strlen(message_buffer);
  if (used + 1 >= kMessageSize) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(message_buffer + used, kMessageSize - used, format, args);
  va_end(args);
}

void compose_message(int errnum, int line, const char* module, const char* procedure) {
  append_message("Aborting due to runtime error %d", errnum);
  if (static_cast<unsigned>(errnum) <= 17) append_message(" (%s)", runtime_error_texts[errnum]);
  if (line > 0) append_message(" at line %d", line);
  if (module) {
    const char* word = line > 0 ? "of" : "in";
    if (procedure)
      append_message(" %s %s::%s()", word, module, procedure);
    else
      append_message(" %s %s()", word, module);
  }
}

[[noreturn]] void end_process(int code) {
  if (process_exiting) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  std::exit(code);
}

// Runs the slot's hook, once per process.
void run_end_routine() {
  if (end_routine_started.exchange(true)) return;
  if (ExitHook hook = slot.load()) hook();
}

void at_process_exit() {
  process_exiting = true;
  run_end_routine();
}

}  // namespace

ExitHook exit_hook_slot() { return slot.load(); }
void set_exit_hook_slot(ExitHook hook) { slot = hook; }
ExitHook get_previous_exit_hook() { return previous_hook.load(); }

bool install_exit_hook() {
  static const bool registered = std::atexit(at_process_exit) == 0;
  if (!registered) return false;
  ExitHook current = slot.exchange(&runtime_exit_hook);
  if (current != &runtime_exit_hook) previous_hook = current;
  return true;
}

void remove_exit_hook() {
  ExitHook own = &runtime_exit_hook;
  slot.compare_exchange_strong(own, previous_hook.load());
  previous_hook = nullptr;
}

void runtime_exit_hook() {
  ExitHook chain = previous_hook.exchange(nullptr);
  slot = chain;
  if (const char* pending = pending_error.exchange(nullptr)) {
    CLASSIC_ERROR_HOOK(pending);
    return;
  }
  if (chain) chain();
}

void CLASSIC_ERROR_HOOK(const std::string& msg) {
  showerror(msg.c_str(), true, true);  // FATALBUG
  KEEP_CALL_SITE();
}

void SETUP_CLASSIC_ERROR_HANDLER() {
  if (classic_installed) return;
  classic_installed = true;
  classic_active = true;
}

void REMOVE_CLASSIC_ERROR_HANDLER() { classic_active = false; }

const char* runtime_error_message(int errnum, int line, const char* module, const char* procedure) {
  message_buffer[0] = '\0';
  compose_message(errnum, line, module, procedure);
  message_buffer[kMessageSize - 1] = '\0';
  return message_buffer;
}

void raise_runtime_error(int errnum, int line, const char* module, const char* procedure) {
  if (classic_active) {
    // An error while the first is being reported ends the program at once.
    if (classic_entered.fetch_add(1) != 0) end_process(99);
    CLASSIC_ERROR_HOOK(runtime_error_message(errnum, line, module, procedure));
    end_process(errnum);
  }
  // The exit-hook route: the error waits as the pending message while the end
  // routine runs the slot; a message that no hook took goes to stderr.
  message_buffer[0] = '\0';
  append_message("\n");
  compose_message(errnum, line, module, procedure);
  append_message("\n\n");
  message_buffer[kMessageSize - 1] = '\0';
  pending_error = message_buffer;
  run_end_routine();
  if (const char* untaken = pending_error.exchange(nullptr)) std::fputs(untaken, stderr);
  end_process(errnum);
}
