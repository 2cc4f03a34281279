// The three reports of many generated listings against a model of what they must hold, built
// from whole in-memory listings: for sorted listings the forward merge pairs the entries of each
// key one to one, in listing order, so every report follows from counting keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace twolist {
namespace {

struct Entry {
  std::string line;
  std::string key;
};

std::string cutAtPoint(const std::string& key) { return key.substr(0, key.find('.')); }

// Listing 1: lines led by a blank give no entry; the 8-byte key loses its trailing blanks.
std::vector<Entry> entriesOfListing1(const std::vector<std::string>& lines) {
  std::vector<Entry> entries;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == ' ') continue;
    std::string key = line.substr(0, 8);
    key.erase(key.find_last_not_of(' ') + 1);
    entries.push_back({line, cutAtPoint(key)});
  }
  return entries;
}

std::vector<Entry> entriesOfListing2(const std::vector<std::string>& lines) {
  std::vector<Entry> entries;
  entries.reserve(lines.size());
  for (const std::string& line : lines) entries.push_back({line, cutAtPoint(line.substr(0, 8))});
  return entries;
}

bool unsignedLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

template <typename Keep>
std::vector<Entry> only(const std::vector<Entry>& entries, Keep keep) {
  std::vector<Entry> kept;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept), keep);
  return kept;
}

enum class Side { unmatched, matched };

// Marks, for each entry of `mine`, whether the merge pairs it with an entry of `theirs` of the
// same key: the first n of each key, n being the smaller of the two counts.
std::vector<Side> pairing(const std::vector<Entry>& mine, const std::vector<Entry>& theirs) {
  std::map<std::string, int> left;
  for (const Entry& e : theirs) ++left[e.key];
  std::vector<Side> sides;
  for (const Entry& e : mine) {
    int& n = left[e.key];
    sides.push_back(n > 0 ? Side::matched : Side::unmatched);
    if (n > 0) --n;
  }
  return sides;
}

std::string linesWhere(const std::vector<Entry>& entries, const std::vector<Side>& sides,
                       Side wanted) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (sides[i] == wanted) text += entries[i].line + "\r\n";
  }
  return text;
}

struct Reports {
  std::string ul;
  std::string dl;
  std::string common;
};

// Upload passes over empty keys of both listings; download and common pass over listing-2 keys
// led by a blank. Within each key the first entries pair up; the rest are reported.
Reports modelReports(const std::vector<std::string>& lines1,
                     const std::vector<std::string>& lines2) {
  const std::vector<Entry> one = entriesOfListing1(lines1);
  const std::vector<Entry> two = entriesOfListing2(lines2);
  const auto nonEmpty = [](const Entry& e) { return !e.key.empty(); };
  const auto notBlankLed = [](const Entry& e) { return e.key.empty() || e.key[0] != ' '; };

  const std::vector<Entry> upload1 = only(one, nonEmpty);
  const std::vector<Entry> upload2 = only(two, nonEmpty);
  const std::vector<Entry> other2 = only(two, notBlankLed);
  const std::vector<Side> otherSides = pairing(other2, one);
  return {linesWhere(upload1, pairing(upload1, upload2), Side::unmatched),
          linesWhere(other2, otherSides, Side::unmatched),
          linesWhere(other2, otherSides, Side::matched)};
}

// Lines from a small alphabet so that keys collide, with points, blanks, a tab and high bytes.
std::vector<std::string> generatedListing(std::mt19937& random, bool isListing1) {
  static const std::string kAlphabet = "AAABBa. . \t\x80\xE9";
  std::uniform_int_distribution<int> count(1, 12);
  std::uniform_int_distribution<std::size_t> length(0, 11);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::vector<std::string> lines(static_cast<std::size_t>(count(random)));
  for (std::string& line : lines) {
    const std::size_t n = length(random);
    for (std::size_t i = 0; i < n; ++i) line += kAlphabet[pick(random)];
  }
  // Both listings are in ascending order of their own keys, as the merge expects.
  const auto keyOf = [isListing1](const std::string& line) {
    const std::vector<std::string> single{line};
    const std::vector<Entry> e = isListing1 ? entriesOfListing1(single) : entriesOfListing2(single);
    return e.empty() ? std::string() : e[0].key;
  };
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
    return unsignedLess(keyOf(a), keyOf(b));
  });
  return lines;
}

std::string fileOf(const std::vector<std::string>& lines, bool endLastLine) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    // An empty last line is a line only with its line end.
    if (i + 1 < lines.size() || endLastLine || lines[i].empty()) text += "\r\n";
  }
  return text;
}

TEST(PassesModelTest, ReportsOfGeneratedSortedListingsMatchTheModel) {
  std::mt19937 random(20240611);
  std::bernoulli_distribution endLastLine(0.5);
  for (int round = 0; round < 300; ++round) {
    const std::vector<std::string> lines1 = generatedListing(random, true);
    const std::vector<std::string> lines2 = generatedListing(random, false);
    const std::string file1 = fileOf(lines1, endLastLine(random));
    const std::string file2 = fileOf(lines2, endLastLine(random));
    SCOPED_TRACE(::testing::Message() << "round " << round << "\nlisting 1:\n"
                                      << file1 << "\nlisting 2:\n"
                                      << file2);
    const Reports expected = modelReports(lines1, lines2);

    ProgramRun program;
    ASSERT_EQ(program.runOn(file1, file2), 0) << program.streams.output;
    EXPECT_EQ(program.report("UL.DAT"), expected.ul);
    EXPECT_EQ(program.report("DL.DAT"), expected.dl);
    EXPECT_EQ(program.report("COMMON.DAT"), expected.common);
  }
}

}  // namespace
}  // namespace twolist
