/*
 * Calls script commands through SCRIPT_FUNCTIONS and checks what they leave in
 * script_game.script_return_value and in the log. Bodies go into the command table by
 * INSTALL_SCRIPT_COMMAND, arguments are written to script_game.retvals beforehand with their count
 * given in the call, and LogWatch captures the messages. Several tests plant a nonzero return
 * value first, so that the 0 they expect can only come from the call. The last test queues a whole
 * script instead, since it compares the command names seen inside and outside a running command.
 */
#include "script/scriptcommands.h"

#include "script/fibrerig.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace scriptasm;
using namespace fibrerig;

using ScriptCommandsTest = FibreRigTest;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST_F(ScriptCommandsTest, UnsupportedIdsReportAtLevel7AndAnswer0) {
  struct Case {
    int32_t id;
    const char* message;
  };
  const Case cases[] = {
      {14, "Unsupported script command 14 cmd14. Try downloading the latest version of the TARNWICK."},
      {564, "Unsupported script command 564 cmd564."},
      {725, "Unsupported script command 725 cmd725."},
      {-1, "Unsupported script command -1 cmd-1."},
      {INT32_MIN, "Unsupported script command -2147483648 cmd-2147483648."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LogWatch log;
    script_game.script_return_value = 5;
    SCRIPT_FUNCTIONS(c.id, 0);
    EXPECT_EQ(script_game.script_return_value, 0);
    EXPECT_TRUE(log.has("Scripterr(7)")) << log.text();
    EXPECT_TRUE(log.has(c.message)) << log.text();
  }
}

TEST_F(ScriptCommandsTest, LastIdReachesItsBodyAndTheResultStartsAt0) {
  // The body adds to the return value instead of setting it. From the planted 5 it would give 729,
  // so a result of 724 shows that the value was cleared before the body ran.
  INSTALL_SCRIPT_COMMAND(724, nullptr, [](int32_t id) { script_game.script_return_value += id; });
  script_game.script_return_value = 5;
  SCRIPT_FUNCTIONS(724, 0);
  EXPECT_EQ(script_game.script_return_value, 724);
  EXPECT_FALSE(INSTALL_SCRIPT_COMMAND(725, nullptr, [](int32_t) {}));
}

TEST_F(ScriptCommandsTest, OptionalArgumentsNeverReadWhatAnEarlierCommandLeft) {
  // Static, so that the lambda can write to it without a capture.
  static int32_t seen[2];
  INSTALL_SCRIPT_COMMAND(kEcho, nullptr, [](int32_t) {
    seen[0] = GET_OPTIONAL_ARG(0, -1);
    seen[1] = GET_OPTIONAL_ARG(1, -2);
  });
  script_game.retvals[0] = 10;
  script_game.retvals[1] = 11;  // left by an earlier two-argument command
  SCRIPT_FUNCTIONS(kEcho, 1);
  EXPECT_EQ(seen[0], 10);
  // Slot 1 still holds 11, but the call passed one argument, so the default must win.
  EXPECT_EQ(seen[1], -2);
  SCRIPT_FUNCTIONS(kEcho, 2);
  EXPECT_EQ(seen[1], 11);
  SCRIPT_FUNCTIONS(kEcho, 0);
  EXPECT_EQ(seen[0], -1);
}

TEST_F(ScriptCommandsTest, NoopLogsItsDiagnostic) {
  LogWatch log;
  script_game.script_return_value = 3;
  SCRIPT_FUNCTIONS(0, 0);
  EXPECT_EQ(script_game.script_return_value, 0);
  EXPECT_TRUE(log.has("Scripterr(1)")) << log.text();
  EXPECT_TRUE(log.has("encountered clean noop")) << log.text();
}

TEST_F(ScriptCommandsTest, FamilyWithoutBodiesLogsOnceAndAnswers0) {
  reset_script_commands();  // the rig's bodies off again
  LogWatch log;
  // Id 1 comes first and again last, yet its family's message may appear just once.
  for (int32_t id : {1, 2, 244, 1}) {
    script_game.script_return_value = 8;
    SCRIPT_FUNCTIONS(id, 0);
    EXPECT_EQ(script_game.script_return_value, 0);
  }
  SCRIPT_FUNCTIONS(210, 0);  // another family
  const std::string text = log.text();
  EXPECT_EQ(count_of(text, "Script commands \"Waiting commands and script control\" have no bodies installed"), 1u)
      << text;
  EXPECT_EQ(count_of(text, "first called: wait)"), 1u) << text;
  EXPECT_EQ(count_of(text, "String registers: editing and comparing"), 1u) << text;
  EXPECT_STREQ(script_command_family(9), script_command_family(244));  // a shared pair
  EXPECT_STREQ(script_command_family(14), "");
}

TEST_F(ScriptCommandsTest, CommandNamesPrefixMessagesOnlyInsideACommand) {
  static std::string context, name;
  INSTALL_SCRIPT_COMMAND(kEcho, nullptr, [](int32_t) {
    context = INTERPRETER_CONTEXT_NAME();
    name = CURRENT_COMMAND_NAME();
  });
  Script s;
  s.id = 5;
  s.root = do_(cmd(kEcho));
  add_script(s);
  TRIGGER_SCRIPT(5, 0, false, "test", "", script_play.script_queue, 0);
  run_step();
  // Messages name the id by COMMANDNAME, whatever body the row holds.
  EXPECT_EQ(context, "waitforall: ");
  EXPECT_EQ(name, "waitforall");
  EXPECT_EQ(CURRENT_COMMAND_NAME(), "(no command)");
  EXPECT_EQ(COMMANDNAME(600), "cmd600");
  EXPECT_EQ(COMMANDNAME(0), "noop");
}

}  // namespace
