/*
 * These tests cover the bridge that carries calls from the page. A fresh hex key is made per run
 * and written into the bridge script, and parse_page_message checks each incoming message against
 * it. Each message yields either a ParsedCall, with a command name and object arguments, or a
 * refusal text. Unpaired UTF-16 surrogates in message strings are turned into replacement
 * characters, and answers go back wrapped in an ok or an error JSON envelope.
 */
#include <gtest/gtest.h>

#include "shell/bridge.h"

namespace {

// A fixed 32-character lowercase hex key, passed as the expected key in every call below.
constexpr const char* kKey = "00112233445566778899aabbccddeeff";

TEST(Bridge, RunKeyIsSixteenFreshBytes) {
  const std::string a = shell::make_run_key(), b = shell::make_run_key();
  // Sixteen bytes written as 32 lowercase hex digits; two calls must differ.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(Bridge, BridgeScriptCarriesTheKey) {
  const std::string script = shell::bridge_script(kKey);
  EXPECT_NE(script.find(kKey), std::string::npos);
  // The placeholder must be fully replaced, not left beside the key.
  EXPECT_EQ(script.find("@RUN_KEY@"), std::string::npos);
}

// A shorter key, a wrong key and a non-string key all get the same refusal. Missing args are
// accepted as an empty object. A hundred thousand open brackets, which is not valid JSON either,
// is reported as too deep, so the nesting scan runs before parsing.
TEST(Bridge, MalformedOrUnkeyedCallsAreRefusedWithAMessage) {
  struct Case {
    std::string message;
    std::string error;  // empty: accepted
  } cases[] = {
      {R"({"key":"00112233445566778899aabbccddeeff","cmd":"quorlin_load","args":{}})", ""},
      {R"({"key":"00112233445566778899aabbccddeeff","cmd":"quorlin_load"})", ""},
      {R"({"cmd":"quorlin_load","args":{}})", "invalid page call: missing or wrong key"},
      {R"({"key":"ffffffffffffffffffffffffffffffff","cmd":"quorlin_load"})", "invalid page call: missing or wrong key"},
      {R"({"key":"0011223344556677","cmd":"quorlin_load"})", "invalid page call: missing or wrong key"},
      {R"({"key":12,"cmd":"quorlin_load"})", "invalid page call: missing or wrong key"},
      {R"({"key":"00112233445566778899aabbccddeeff"})", "invalid page call: no command name"},
      {R"({"key":"00112233445566778899aabbccddeeff","cmd":7})", "invalid page call: no command name"},
      {R"({"key":"00112233445566778899aabbccddeeff","cmd":"x","args":[1]})",
       "invalid page call: the arguments are not an object"},
      {R"(["key","cmd"])", "invalid page call: the message is not an object"},
      {R"("just text")", "invalid page call: the message is not an object"},
      {R"({"key":)", "invalid page call: the message is not JSON"},
      {"", "invalid page call: the message is not JSON"},
      {std::string(100000, '['), "invalid page call: the message is nested too deeply"},
  };
  for (const auto& c : cases) {
    auto parsed = shell::parse_page_message(c.message, kKey);
    if (c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<shell::ParsedCall>(parsed)) << c.message;
      EXPECT_EQ(std::get<shell::ParsedCall>(parsed).command, "quorlin_load");
      EXPECT_TRUE(std::get<shell::ParsedCall>(parsed).args.is_object());
    } else {
      // Messages are cut to 80 characters in failure output, keeping the 100000-bracket case
      // readable.
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.message.substr(0, 80);
      EXPECT_EQ(std::get<std::string>(parsed), c.error) << c.message.substr(0, 80);
    }
  }
}

// A lone high or low surrogate, one at the end, or a high one before a valid pair each become one
// replacement character, while a valid pair decodes. A doubled backslash leaves the letters as
// plain text.
TEST(Bridge, UnpairedSurrogatesArriveAsReplacementCharacters) {
  struct Case {
    const char* escaped;
    const char* utf8;
  } cases[] = {
      {R"(a\ud800b)", "a\xEF\xBF\xBD" "b"},
      {R"(\udc00)", "\xEF\xBF\xBD"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},  // a pair stays a pair
      {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"(end\ud800)", "end\xEF\xBF\xBD"},
      {R"(\\ud800)", "\\ud800"},  // an escaped backslash, not an escape
  };
  for (const auto& c : cases) {
    // The escaped text sits in args.text, so decoding is checked after the whole envelope has been
    // parsed.
    const std::string msg = std::string(R"({"key":")") + kKey + R"(","cmd":"quorlin_copy","args":{"text":")" +
                            c.escaped + R"("}})";
    auto parsed = shell::parse_page_message(msg, kKey);
    ASSERT_TRUE(std::holds_alternative<shell::ParsedCall>(parsed)) << c.escaped;
    EXPECT_EQ(std::get<shell::ParsedCall>(parsed).args["text"], c.utf8) << c.escaped;
  }
}

TEST(Bridge, EnvelopesAreJson) {
  EXPECT_EQ(shell::ok_envelope("null"), R"({"ok":true,"value":null})");
  // Both envelopes come out with their keys in alphabetical order: error before ok, and ok before
  // value.
  EXPECT_EQ(shell::error_envelope("Command x not found"), R"({"error":"Command x not found","ok":false})");
}

}  // namespace
