// A cell's kinds and stored form: the kinds a value fits when only some are still asked for,
// dates converted once per civil time and then remembered, and the stored form given as a
// view, each against the plain conversion.
#include <gtest/gtest.h>

#include "host/plm/csv/ZEMPLMCsvValue.h"
#include "tests/sys/ZEMScopedEnv.h"

namespace {

using V = ZEMPLMCsvValue;

TEST(CsvValue, FitsTriesOnlyTheWantedKinds) {
  struct Case {
    const char* Value;
    unsigned Fits;
  };
  const unsigned number = V::Fit_Integer | V::Fit_Real;
  const Case cases[] = {
      {"x", V::Fit_Boolean | V::Fit_Marker},
      {"X", V::Fit_Boolean | V::Fit_Marker},
      {"yes", V::Fit_Boolean},
      {"False", V::Fit_Boolean},
      {"n", V::Fit_Boolean},
      {"yess", 0},
      {"1", number},
      {"-3", number},
      {"+4", number},
      {".5", V::Fit_Real},
      {",5", V::Fit_Real},
      {"1,25", V::Fit_Real},
      {"1e5", V::Fit_Real},
      {"007", 0},
      {"2024-03-01", V::Fit_Date},
      {"01/03/2024", V::Fit_Date},
      {"31/02/2024", 0},
      {"abc", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(V::Fits(c.Value), c.Fits) << c.Value;
    for (unsigned wanted : {0u, unsigned(V::Fit_Boolean), unsigned(V::Fit_Marker),
                            unsigned(V::Fit_Real), unsigned(V::Fit_Date), number})
      EXPECT_EQ(V::Fits(c.Value, wanted), c.Fits & wanted) << c.Value << " wanting " << wanted;
  }
}

// Times that differ in one field only, a zone letter, a day that does not exist, and the
// hour the clock skips in spring: each read twice through the memo, as a column's values are.
TEST(CsvValue, RememberedDatesAreThoseOfTheClock) {
  ZEMScopedEnv zone;
  zone.Set("TZ", "America/New_York");
  const char* values[] = {"2024-05-31",          "2024-05-31 10:20:30", "2024-05-31 10:20:31",
                          "2024-05-31 10:21:30", "2024-05-31 11:20:30", "2024-05-30 10:20:30",
                          "2024-04-30 10:20:30", "2023-05-31 10:20:30", "2024-05-31T10:20:30Z",
                          "2024-05-31T10:20",    "31/05/2024",          "31.05.2024",
                          "1-6-2024",            "31/02/2024",          "2024-02-30",
                          "2024-03-10T02:30",    "2024-11-03T01:30"};
  V::DateMemo memo;
  for (int pass = 0; pass < 2; ++pass)
    for (const char* v : values) {
      std::int64_t expected = -1, got = -2;
      bool ok = V::ParseDate(v, expected);
      EXPECT_EQ(V::ParseDate(v, got, &memo), ok) << v << " pass " << pass;
      if (ok) {
        EXPECT_EQ(got, expected) << v << " pass " << pass;
      }
    }
}

TEST(CsvValue, StoredViewEqualsTheStoredText) {
  struct Case {
    const char* Value;
    V::Kind Kind;
    unsigned Fits;
  };
  const unsigned tick = V::Fit_Boolean | V::Fit_Marker;
  const Case cases[] = {
      {"", V::Kind_Boolean, tick},      {"", V::Kind_Boolean, V::Fit_Boolean},
      {"x", V::Kind_Boolean, tick},     {"No", V::Kind_Boolean, V::Fit_Boolean},
      {"+4", V::Kind_Integer, 0},       {"-3", V::Kind_Integer, 0},
      {"+1,25", V::Kind_Real, 0},       {"2.5", V::Kind_Real, 0},
      {"1,5e3", V::Kind_Real, 0},       {"2024-03-02T12:30:00Z", V::Kind_Date, 0},
      {"31.12.2023", V::Kind_Date, 0},  {"Assembly item 123456", V::Kind_Text, 0},
      {"", V::Kind_Text, 0},
  };
  V::DateMemo memo;
  std::string buffer = "left over from before";
  for (const Case& c : cases)
    EXPECT_EQ(V::Stored(c.Value, c.Kind, c.Fits, buffer, &memo), V::Stored(c.Value, c.Kind, c.Fits))
        << c.Value;
}

}  // namespace
