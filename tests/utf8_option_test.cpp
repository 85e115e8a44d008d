// The UTF8 option: read by the parser like the other five, and the report's
// last lines for each verdict; with the option off the report is unchanged.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "census/census.h"
#include "census/driver.h"
#include "params/params.h"
#include "tests/census_support.h"

namespace {

using params::ParamDescriptor;

// The option values after parsing the text against the program's table.
std::string ValuesAfter(const std::string& text) {
  auto options = census::OptionTable;
  params::ParseOptions(text, options.data(), census::OptionCount);
  std::string s;
  for (const ParamDescriptor& d : options) s += d.Name + (d.Given ? "=" : "~") + d.Value + " ";
  return s;
}

TEST(Utf8Option, ReadLikeTheOthers) {
  const std::string off = "ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF ";
  EXPECT_EQ(ValuesAfter(""), off + "UTF8~OFF ");
  for (const char* on : {"/U", "/UTF8:ON", "/utf8", "/Ut:on", "/UTF8:"})
    EXPECT_EQ(ValuesAfter(on), off + "UTF8=ON ") << on;
  EXPECT_EQ(ValuesAfter("/u:off"), off + "UTF8=OFF ");
  EXPECT_EQ(ValuesAfter("/U/UTF8:OFF"), off + "UTF8=OFF ");
  EXPECT_EQ(ValuesAfter("/t/u/e:on"),
            "ESCLIST=ON DETAILS~ON C1~OFF SUB~OFF TOTAL=ON UTF8=ON ");
}

// Every beginning of every name means what it meant with five options.
TEST(Utf8Option, AbbreviationsOfTheOthersStay) {
  auto five = std::array<ParamDescriptor, 5>{{
      {params::OnOff, false, "ESCLIST", 0, "OFF"},
      {params::OnOff, false, "DETAILS", 0, "ON"},
      {params::OnOff, false, "C1", 0, "OFF"},
      {params::OnOff, false, "SUB", 0, "OFF"},
      {params::OnOff, false, "TOTAL", 0, "OFF"},
  }};
  auto six = census::OptionTable;
  for (const ParamDescriptor& d : six) {
    for (size_t n = 1; n <= d.Name.size(); ++n) {
      std::string prefix = d.Name.substr(0, n);
      params::ParseOptions("", five.data(), 5);
      int16_t before = params::FindOption(prefix);
      params::ParseOptions("", six.data(), census::OptionCount);
      int16_t now = params::FindOption(prefix);
      EXPECT_EQ(now, d.Name == "UTF8" ? 6 : before) << prefix;
    }
  }
}

TEST(Utf8Option, BadValuesGetTheUsualMessages) {
  struct Refused {
    const char* Text;
    const char* Message;
  };
  const Refused cases[] = {
      {"/U:maybe", "Illegal ON/OFF option: /UTF8:maybe"},
      {"/utf8:1", "Illegal ON/OFF option: /UTF8:1"},
      {"/UTF9", " Option not found:  /UTF9"},
      {"/UTF8X", " Option not found:  /UTF8X"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.Text);
    params::ErrorPrefix = "Parameters: ";
    auto options = census::OptionTable;
    EXPECT_EXIT(params::ParseOptions(c.Text, options.data(), census::OptionCount),
                ::testing::ExitedWithCode(2),
                ::testing::Eq(std::string("Parameters: ") + c.Message + "\r\n"));
  }
}

}  // namespace
