// The record layer's fields: spaces and tabs around an unquoted field are dropped, but a tab
// that separates fields is a separator, also when fields between tabs are empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/plm/csv/ZEMPLMCsvRecords.h"

namespace {

TEST(CsvRecords, SpacesAroundFieldsAreDroppedAndTabsSeparateWhenTheyAreTheSeparator) {
  struct Case {
    const char* Text;
    char Separator;
    std::vector<std::string> Fields;  // of the only record
  };
  const Case cases[] = {
      {" \tA\t , \t B c \t,\"q \"\t\n", ',', {"A", "B c", "q "}},
      {" \tA\t ; \t B c \t;\n", ';', {"A", "B c", ""}},
      {" A \t\t B \t\n", '\t', {"A", "", "B", ""}},
  };
  for (const Case& c : cases) {
    ZEMPLMCsvRecords records;
    ZEMPLMCsvRecords::Problem problem;
    ASSERT_TRUE(records.Read(c.Text, c.Separator, true, problem)) << c.Text << problem.Text;
    ASSERT_EQ(records.Count(), 1u) << c.Text;
    std::vector<std::string> fields;
    for (std::size_t k = 0; k < records.FieldCount(0); ++k)
      fields.emplace_back(records.Field(0, k));
    EXPECT_EQ(fields, c.Fields) << c.Text;
  }
}

}  // namespace
