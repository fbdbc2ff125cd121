/*
 * Checks the parser with tables of messages, then the Responder's one-reply rule and the fixed
 * rejection texts. Table rows print their message on failure, so the row at fault can be found
 * from the output.
 */
#include "shell/invoke.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

// Absent, null and empty arguments must all come out as an empty object. The escaped name must
// arrive as UTF-8: the escape for e-acute becomes the two bytes c3 a9.
TEST(ParseInvokeMessage, AcceptsCommandWithObjectOrMissingArgs) {
  struct Case {
    std::string_view message;
    std::string_view cmd;
    json args;
  } cases[] = {
      {R"({"cmd":"get_idle_time","args":{}})", "get_idle_time", json::object()},
      {R"({"cmd":"get_idle_time"})", "get_idle_time", json::object()},
      {R"({"cmd":"get_idle_time","args":null})", "get_idle_time", json::object()},
      {R"({"cmd":"play_sound","args":{"name":"a.mp3","extra":[1]}})", "play_sound",
       json{{"name", "a.mp3"}, {"extra", {1}}}},
      {R"({"cmd":"plugin:dialog|open","args":{"options":{"multiple":false}}})", "plugin:dialog|open",
       json{{"options", {{"multiple", false}}}}},
      {R"({"cmd":"\u00e9t\u00e9","args":{}})", "\xc3\xa9t\xc3\xa9", json::object()},
  };
  for (const auto& c : cases) {
    auto request = parse_invoke_message(c.message);
    // Ends the test on failure, as value() below needs a success.
    ASSERT_TRUE(request) << c.message << ": " << request.error();
    EXPECT_EQ(request.value().cmd, c.cmd);
    EXPECT_EQ(request.value().args, c.args);
  }
}

TEST(ParseInvokeMessage, RejectsMalformedMessagesWithAClearError) {
  struct Case {
    std::string_view message;
    // Only a fragment of the error is compared, so the rest of the wording may change.
    std::string_view error_part;
  } cases[] = {
      {"", "not valid JSON"},
      {"{", "not valid JSON"},
      {"null", "expected an object"},
      {"42", "expected an object"},
      {R"("get_idle_time")", "expected an object"},
      {R"([{"cmd":"x"}])", "expected an object"},
      {R"({})", "missing command name"},
      {R"({"cmd":""})", "missing command name"},
      {R"({"cmd":42})", "missing command name"},
      {R"({"cmd":null,"args":{}})", "missing command name"},
      {R"({"cmd":"play_sound","args":[]})", "must be an object"},
      {R"({"cmd":"play_sound","args":"hoooonk.mp3"})", "must be an object"},
      {R"({"cmd":"play_sound","args":0})", "must be an object"},
  };
  for (const auto& c : cases) {
    auto request = parse_invoke_message(c.message);
    ASSERT_FALSE(request) << c.message;
    EXPECT_NE(request.error().find(c.error_part), std::string::npos) << c.message << ": " << request.error();
  }
}

// The arguments hold 100,000 arrays inside each other, so parsing, handing over or destroying them
// with one stack frame per level would risk overflowing the stack.
TEST(ParseInvokeMessage, SurvivesDeepNesting) {
  std::string deep = R"({"cmd":"x","args":{"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}}";
  auto request = parse_invoke_message(deep);
  EXPECT_TRUE(request);
}

TEST(Responder, RepliesExactlyOnceEvenWhenDropped) {
  // Declared outside the blocks, because the destructors at their ends may still add a reply.
  std::vector<Reply> replies;
  {
    Responder r([&](Reply reply) { replies.push_back(std::move(reply)); });
    r.resolve(1);
    r.reject("late");
  }
  { Responder dropped([&](Reply reply) { replies.push_back(std::move(reply)); }); }
  {
    Responder a([&](Reply reply) { replies.push_back(std::move(reply)); });
    // The move takes the sink from `a`, so its destructor stays silent.
    Responder b(std::move(a));
    b.resolve(2);
  }
  // One reply per responder: 1 (the late rejection is dropped), the destructor's error, then 2.
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].value(), 1);
  EXPECT_FALSE(replies[1]);
  EXPECT_EQ(replies[2].value(), 2);
}

TEST(BridgeTexts, AreTheFixedOnes) {
  EXPECT_EQ(command_not_found("get_Idle_time"), "Command get_Idle_time not found");
  EXPECT_EQ(command_not_allowed("plugin:store|get"), "Command plugin:store|get not allowed by ACL");
}

}  // namespace
}  // namespace hoonk
