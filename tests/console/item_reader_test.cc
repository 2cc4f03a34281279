/*
 * Table test of readItem: each row gives a line, whether an item comes back at all, and the exact
 * text expected when one does.
 */
#include "runtime/console/item_reader.h"

#include <gtest/gtest.h>

namespace twolist {
namespace {

TEST(ItemReaderTest, DeliversOrRefusesTheLine) {
  struct Row {
    const char* line;
    bool delivered;
    const char* item;
  };
  const Row rows[] = {
      {"  two words  ", true, "two words"},
      {"", true, ""},
      {" \t\n ", true, ""},
      {"UL.DAT", true, "UL.DAT"},
      {"\tname", true, "name"},
      {"name\t", true, "name\t"},  // only spaces are trimmed at the end
      {"a,b", false, ""},
      {"a,", false, ""},
      {"\"a,b\"", true, "a,b"},
      {"\"open to the end  ", true, "open to the end  "},
      {"\"x\"  ", true, "x"},
      {"\"x\" y", false, ""},
      {"\"x\",", false, ""},
      {"  \"\"", true, ""},
      {"a\"b\"", true, "a\"b\""},
  };
  for (const Row& row : rows) {
    const auto item = readItem(row.line);
    // A mismatch here ends the whole test and leaves later rows unchecked. The test below is still
    // needed, because a rightly refused row holds no item to dereference.
    ASSERT_EQ(item.has_value(), row.delivered) << "line [" << row.line << "]";
    if (item) {
      EXPECT_EQ(*item, row.item) << "line [" << row.line << "]";
    }
  }
}

}  // namespace
}  // namespace twolist
