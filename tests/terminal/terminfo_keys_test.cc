#include "runtime/terminal/terminfo_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace twolist::terminal {
namespace {

// A compiled entry as terminfo's compiler writes it: header, names, booleans, an even-byte
// pad, numbers, string offsets, string table. Indices of string capabilities map to values;
// an empty value is written as cancelled (-2).
std::vector<std::uint8_t> compiledEntry(bool wideNumbers, std::size_t stringCount,
                                        const std::map<std::size_t, std::string>& strings) {
  std::vector<std::uint8_t> out;
  const auto put16 = [&](int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  const std::string names = "test|a made-up terminal";
  std::string table;
  std::vector<int> offsets(stringCount, -1);
  for (const auto& [index, value] : strings) {
    if (value.empty()) {
      offsets[index] = -2;
      continue;
    }
    offsets[index] = static_cast<int>(table.size());
    table += value;
    table += '\0';
  }
  put16(wideNumbers ? 01036 : 0432);
  put16(static_cast<int>(names.size() + 1));
  put16(1);  // one boolean: with the names it makes an odd count, so a pad byte follows
  put16(1);  // one number
  put16(static_cast<int>(stringCount));
  put16(static_cast<int>(table.size()));
  out.insert(out.end(), names.begin(), names.end());
  out.push_back(0);
  out.push_back(1);
  if (out.size() % 2 != 0) out.push_back(0);
  for (int i = 0; i < (wideNumbers ? 2 : 1); ++i) put16(80);
  for (int o : offsets) put16(o);
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

std::map<std::string, KeyName> byBytes(const std::vector<KeySequence>& keys) {
  std::map<std::string, KeyName> m;
  for (const KeySequence& k : keys) m[k.bytes] = k.key.name;
  return m;
}

TEST(TerminfoKeysTest, ReadsTheEditorsKeysFromBothFormats) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "32-bit numbers" : "16-bit numbers");
    const auto entry = compiledEntry(wide, 218,
                                     {{87, "\x1bOA"},     // up
                                      {66, "\x1b[[A"},    // F1
                                      {217, "\x1b[24~"},  // F12
                                      {76, ""},           // home, cancelled
                                      {59, "\x1b[3~"},    // delete
                                      {0, "\x1b[L"}});    // not a key: left out
    const auto keys = parseTerminfoKeys(entry);
    EXPECT_EQ(keys.size(), 4u);
    const auto m = byBytes(keys);
    EXPECT_EQ(m.at("\x1bOA"), KeyName::up);
    EXPECT_EQ(m.at("\x1b[[A"), KeyName::function);
    EXPECT_EQ(m.at("\x1b[3~"), KeyName::del);
    const auto f12 = std::find_if(keys.begin(), keys.end(),
                                  [](const KeySequence& k) { return k.bytes == "\x1b[24~"; });
    ASSERT_NE(f12, keys.end());
    EXPECT_EQ(f12->key, Key::named(KeyName::function, 12));
  }
}

TEST(TerminfoKeysTest, MalformedEntriesGiveNothing) {
  auto entry = compiledEntry(false, 100, {{87, "\x1bOA"}});
  EXPECT_EQ(parseTerminfoKeys(entry).size(), 1u);

  auto badMagic = entry;
  badMagic[0] = 0x55;
  EXPECT_TRUE(parseTerminfoKeys(badMagic).empty());

  auto truncated = entry;
  truncated.resize(entry.size() - 2);  // the string table runs past the end
  EXPECT_TRUE(parseTerminfoKeys(truncated).empty());

  EXPECT_TRUE(parseTerminfoKeys({}).empty());

  // Offsets that point past the table, or at a string without its end, are skipped.
  auto unterminated = compiledEntry(false, 100, {{87, "\x1bOA"}, {61, "\x1bOB"}});
  unterminated.back() = 'x';
  const auto left = byBytes(parseTerminfoKeys(unterminated));
  EXPECT_EQ(left.count("\x1bOB"), 1u);  // index 61 comes first in the table
  EXPECT_EQ(left.count("\x1bOA"), 0u);
  EXPECT_EQ(left.size(), 1u);  // nor is the last string taken up to the table's end
}

TEST(TerminfoKeysTest, ReadsTheCursorsShapes) {
  const auto entry = compiledEntry(false, 30, {{16, "\x1b[?25h\x1b[?0c"}, {20, "\x1b[?8c"}});
  const TerminfoCursor cursor = parseTerminfoCursor(entry);
  EXPECT_EQ(cursor.normal, "\x1b[?25h\x1b[?0c");
  EXPECT_EQ(cursor.veryVisible, "\x1b[?8c");

  const TerminfoCursor cancelled = parseTerminfoCursor(compiledEntry(true, 30, {{16, ""}}));
  EXPECT_EQ(cancelled.normal, "");
  EXPECT_EQ(cancelled.veryVisible, "");  // absent
  auto badMagic = entry;
  badMagic[0] = 0x55;
  EXPECT_EQ(parseTerminfoCursor(badMagic).normal, "");
}

TEST(TerminfoKeysTest, ReadsTheKeypadSwitches) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> entry;
    TerminfoKeypad expected;
  };
  const std::string transmit = "\x1b[?1h\x1b=", local = "\x1b[?1l\x1b>";
  auto badMagic = compiledEntry(false, 90, {{88, local}, {89, transmit}});
  badMagic[0] = 0x55;
  const Case cases[] = {
      {"16-bit numbers",
       compiledEntry(false, 90, {{88, local}, {89, transmit}}),
       {transmit, local}},
      {"32-bit numbers",
       compiledEntry(true, 218, {{89, transmit}, {88, local}, {87, "\x1bOA"}}),
       {transmit, local}},
      {"rmkx cancelled", compiledEntry(false, 90, {{88, ""}, {89, transmit}}), {transmit, ""}},
      {"a table that ends before smkx", compiledEntry(false, 89, {{88, local}}), {"", local}},
      {"bad magic", badMagic, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminfoKeypad keypad = parseTerminfoKeypad(c.entry);
    EXPECT_EQ(keypad.transmit, c.expected.transmit);
    EXPECT_EQ(keypad.local, c.expected.local);
  }
}

}  // namespace
}  // namespace twolist::terminal
