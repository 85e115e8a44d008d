// The UTF8 option: read by the parser like the other five, and the JSON
// document's object for each verdict, there only with the option.
#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "census/census.h"
#include "census/driver.h"
#include "output/json.h"
#include "params/params.h"
#include "tests/census_support.h"

namespace {

using params::ParamDescriptor;

// The option values after parsing the text against the program's table.
std::string ValuesAfter(const std::string& text) {
  // Parsing writes values and Given into the array it is handed, so each call works on its own
  // copy and starts again from the defaults.
  auto options = census::OptionTable;
  params::ParseOptions(text, options.data(), census::OptionCount);
  std::string s;
  // The sign between name and value tells a given option from a default: "/u:off" yields
  // "UTF8=OFF", while an empty text yields "UTF8~OFF", though the value is the same.
  for (const ParamDescriptor& d : options) s += d.Name + (d.Given ? "=" : "~") + d.Value + " ";
  return s;
}

TEST(Utf8Option, ReadLikeTheOthers) {
  const std::string off = "ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF ";
  EXPECT_EQ(ValuesAfter(""), off + "UTF8~OFF KIND~OFF WHERE~OFF ");
  // A bare name, any letter case, a shortened name and an empty value after the colon must all
  // turn the option on.
  for (const char* on : {"/U", "/UTF8:ON", "/utf8", "/Ut:on", "/UTF8:"})
    EXPECT_EQ(ValuesAfter(on), off + "UTF8=ON KIND~OFF WHERE~OFF ") << on;
  EXPECT_EQ(ValuesAfter("/u:off"), off + "UTF8=OFF KIND~OFF WHERE~OFF ");
  // The later mention wins: /U sets ON, then /UTF8:OFF sets OFF, and the option still counts as
  // given.
  EXPECT_EQ(ValuesAfter("/U/UTF8:OFF"), off + "UTF8=OFF KIND~OFF WHERE~OFF ");
  // The output follows the table's order, not the order on the command line.
  EXPECT_EQ(ValuesAfter("/t/u/e:on"),
            "ESCLIST=ON DETAILS~ON C1~OFF SUB~OFF TOTAL=ON UTF8=ON KIND~OFF WHERE~OFF ");
  // The text's kind, K, in the same way.
  for (const char* on : {"/K", "/KIND:ON", "/kind", "/Ki:on", "/KIND:"})
    EXPECT_EQ(ValuesAfter(on), off + "UTF8~OFF KIND=ON WHERE~OFF ") << on;
  EXPECT_EQ(ValuesAfter("/k/k:off"), off + "UTF8~OFF KIND=OFF WHERE~OFF ");
  for (const char* on : {"/W", "/WHERE:ON", "/where", "/Wh:on"})
    EXPECT_EQ(ValuesAfter(on), off + "UTF8~OFF KIND~OFF WHERE=ON ") << on;
}

// Every beginning of every name means what it meant with five options (the
// later ones, UTF8, KIND and WHERE, take only beginnings that were free).
TEST(Utf8Option, AbbreviationsOfTheOthersStay) {
  // Same order as the program's table, since the numbers found in the two tables are compared
  // directly.
  auto five = std::array<ParamDescriptor, 5>{{
      {params::OnOff, false, "ESCLIST", 0, "OFF"},
      {params::OnOff, false, "DETAILS", 0, "ON"},
      {params::OnOff, false, "C1", 0, "OFF"},
      {params::OnOff, false, "SUB", 0, "OFF"},
      {params::OnOff, false, "TOTAL", 0, "OFF"},
  }};
  // The whole program table, with KIND and WHERE as well as UTF8.
  auto six = census::OptionTable;
  for (const ParamDescriptor& d : six) {
    for (size_t n = 1; n <= d.Name.size(); ++n) {
      std::string prefix = d.Name.substr(0, n);
      // FindOption takes no table; parsing an empty text first makes this one the table it
      // searches, without setting an option.
      params::ParseOptions("", five.data(), 5);
      int16_t before = params::FindOption(prefix);
      params::ParseOptions("", six.data(), census::OptionCount);
      int16_t now = params::FindOption(prefix);
      // Numbers count from one in table order, so "U" through "UTF8" must give 6. A prefix of an
      // older name must give what the five-entry table gave.
      EXPECT_EQ(now, d.Name == "UTF8" ? 6 : d.Name == "KIND" ? 7 : d.Name == "WHERE" ? 8 : before)
          << prefix;
    }
  }
}

TEST(Utf8Option, BadValuesGetTheUsualMessages) {
  struct Refused {
    const char* Text;
    const char* Message;
  };
  // A bad value is reported under the full name, so /U:maybe is shown as /UTF8:maybe, but an
  // unknown name is shown as typed.
  const Refused cases[] = {
      {"/U:maybe", "Illegal ON/OFF option: /UTF8:maybe"},
      {"/utf8:1", "Illegal ON/OFF option: /UTF8:1"},
      {"/UTF9", " Option not found:  /UTF9"},
      {"/UTF8X", " Option not found:  /UTF8X"},
      {"/K:yes", "Illegal ON/OFF option: /KIND:yes"},
      {"/KINDS", " Option not found:  /KINDS"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.Text);
    params::ErrorPrefix = "Parameters: ";
    auto options = census::OptionTable;
    // ParseOptions ends the process on bad input, so it runs in a child process. Eq compares all
    // of its standard error, so extra output fails too.
    EXPECT_EXIT(params::ParseOptions(c.Text, options.data(), census::OptionCount),
                ::testing::ExitedWithCode(2),
                ::testing::Eq(std::string("Parameters: ") + c.Message + "\r\n"));
  }
}

using nlohmann::json;

TEST(Utf8Json, AnObjectOnlyWithTheOption) {
  engine::CensusCounterSet counters;
  counters.CharCount['a'] = 5;
  census::OptionFlagSet flags;
  EXPECT_FALSE(json::parse(output::JsonDocument(counters, flags, {"/x", false})).contains("utf8"));

  struct Case {
    engine::Utf8Verdict Verdict;
    const char* Object;
  };
  // Fields in order: kind, code points, beyond ASCII, byte order mark, first fault, faults. A
  // first fault of -1 becomes null, and an invalid verdict's unused counts and mark become null
  // rather than 0 and false.
  const Case cases[] = {
      {{engine::Utf8Kind::PureAscii, 5, 0, false, -1, 0},
       R"({"verdict": "pure_ascii", "code_points": 5, "beyond_ascii": 0,
           "byte_order_mark": false, "first_fault": null, "faults": 0})"},
      {{engine::Utf8Kind::Valid, 12, 4, true, -1, 0},
       R"({"verdict": "valid", "code_points": 12, "beyond_ascii": 4,
           "byte_order_mark": true, "first_fault": null, "faults": 0})"},
      {{engine::Utf8Kind::Invalid, 0, 0, false, 14, 19},
       R"({"verdict": "not_valid", "code_points": null, "beyond_ascii": null,
           "byte_order_mark": null, "first_fault": 14, "faults": 19})"},
  };
  flags.Utf8 = true;
  for (const Case& c : cases) {
    // The verdict is set directly and need not match the five counted letters: the writer must
    // report it as it stands.
    counters.Utf8 = c.Verdict;
    json doc = json::parse(output::JsonDocument(counters, flags, {"/x", false}));
    // Comparing parsed values leaves key order and spacing free.
    EXPECT_EQ(doc["utf8"], json::parse(c.Object)) << c.Object;
  }
}

}  // namespace
