// The text's kind: the Unicode forms with and without a byte order mark,
// cut and odd lengths, the binary reasons, the code pages ranked with their
// equivalent sets, each page's name taken by iconv, and the same verdict
// on every split of the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/codepages.h"
#include "engine/rangesummary.h"
#include "engine/textkind.h"
#include "engine/zeroplaces.h"
#include "scratch_dir.h"

namespace {

using engine::BinaryReason;
using engine::TextForm;
using engine::TextKind;
using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The kind of the input summarised in pieces cut at the given places, as the
// program asks for it: the UTF-8 verdict only as far as its first fault.
TextKind KindOf(const Bytes& input, const std::vector<size_t>& cuts = {}) {
  engine::RangeSummariser s;
  engine::StartSummary(s, false, false, true);
  size_t from = 0;
  for (size_t cut : cuts) {
    engine::FeedSummary(s, std::span<const uint8_t>(input).subspan(from, cut - from));
    from = cut;
  }
  engine::FeedSummary(s, std::span<const uint8_t>(input).subspan(from));
  engine::RangeSummary whole = engine::FinishSummary(s);
  auto counts = engine::CountersOf(whole).CharCount;
  return engine::JudgeTextKind(counts, whole.Zeros, engine::FinishVerdict(whole.Utf8, counts));
}

// The same input as ranges summarised apart and joined.
TextKind KindOfRanges(const Bytes& input, const std::vector<size_t>& cuts) {
  engine::RangeSummary joined;
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(input.size());
  for (size_t cut : ends) {
    engine::AppendRange(joined, engine::SummariseRange(
                                    std::span<const uint8_t>(input).subspan(from, cut - from),
                                    false, false, true));
    from = cut;
  }
  auto counts = engine::CountersOf(joined).CharCount;
  return engine::JudgeTextKind(counts, joined.Zeros, engine::FinishVerdict(joined.Utf8, counts));
}

// Text beyond ASCII and beyond the first plane, as code points.
const std::u32string Sample =
    U"Grüße aus Zürich, привет, 日本語 and 😀 at the end of the line.\n"
    U"A second line: tabs\tand CR LF.\r\n";

Bytes Utf16(const std::u32string& text, bool bigEndian, bool mark) {
  std::vector<uint16_t> units;
  if (mark) units.push_back(0xFEFF);
  for (char32_t c : text) {
    if (c >= 0x10000) {
      c -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(c));
    }
  }
  Bytes out;
  for (uint16_t u : units) {
    uint8_t hi = static_cast<uint8_t>(u >> 8), lo = static_cast<uint8_t>(u);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  }
  return out;
}

Bytes Utf32(const std::u32string& text, bool bigEndian, bool mark) {
  std::u32string all = mark ? U"\uFEFF" + text : text;
  Bytes out;
  for (char32_t c : all) {
    for (int i = 0; i < 4; ++i) {
      int shift = bigEndian ? 24 - 8 * i : 8 * i;
      out.push_back(static_cast<uint8_t>(c >> shift));
    }
  }
  return out;
}

Bytes Utf8(const std::u32string& text, bool mark) {
  Bytes out;
  if (mark) out = {0xEF, 0xBB, 0xBF};
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<uint8_t>(0xC0 | c >> 6));
      out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<uint8_t>(0xE0 | c >> 12));
      out.push_back(static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<uint8_t>(0xF0 | c >> 18));
      out.push_back(static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Every cut of the input in two, and a few in many pieces, give the verdict
// of the whole, fed in pieces and as ranges joined.
void ExpectSameOnEverySplit(const Bytes& input, const TextKind& whole) {
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    ASSERT_EQ(KindOf(input, {cut}), whole) << "fed, cut at " << cut;
    ASSERT_EQ(KindOfRanges(input, {cut}), whole) << "joined, cut at " << cut;
  }
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<size_t> cuts;
    for (size_t at = 0; at < input.size(); at += 1 + random() % 5) cuts.push_back(at);
    ASSERT_EQ(KindOfRanges(input, cuts), whole) << "round " << round;
  }
}

struct UnicodeCase {
  const char* Name;
  Bytes Input;
  TextForm Form;
  bool Mark;
};

TEST(TextKind, UnicodeFormsWithAndWithoutAByteOrderMark) {
  const std::vector<UnicodeCase> cases = {
      {"utf-8", Utf8(Sample, false), TextForm::Utf8, false},
      {"utf-8 with mark", Utf8(Sample, true), TextForm::Utf8, true},
      {"utf-16le", Utf16(Sample, false, false), TextForm::Utf16Le, false},
      {"utf-16le with mark", Utf16(Sample, false, true), TextForm::Utf16Le, true},
      {"utf-16be", Utf16(Sample, true, false), TextForm::Utf16Be, false},
      {"utf-16be with mark", Utf16(Sample, true, true), TextForm::Utf16Be, true},
      {"utf-32le", Utf32(Sample, false, false), TextForm::Utf32Le, false},
      {"utf-32le with mark", Utf32(Sample, false, true), TextForm::Utf32Le, true},
      {"utf-32be", Utf32(Sample, true, false), TextForm::Utf32Be, false},
      {"utf-32be with mark", Utf32(Sample, true, true), TextForm::Utf32Be, true},
      // One character beyond ASCII is enough.
      {"utf-8 with one letter", Of("plain ASCII text and one letter: \xC3\xA9.\n"),
       TextForm::Utf8, false},
      {"utf-16le of one letter", Utf16(U"a", false, false), TextForm::Utf16Le, false},
      {"utf-32be of one letter", Utf32(U"a", true, false), TextForm::Utf32Be, false},
      {"utf-16le mark alone", {0xFF, 0xFE}, TextForm::Utf16Le, true},
      {"ascii", Of("just ASCII\r\n\x1B[1m bold\x08\x08\n"), TextForm::Ascii, false},
      {"empty", {}, TextForm::Ascii, false},
  };
  for (const UnicodeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TextKind kind = KindOf(c.Input);
    EXPECT_EQ(kind.Form, c.Form) << engine::TextFormName(kind.Form);
    EXPECT_EQ(kind.ByteOrderMark, c.Mark);
    ExpectSameOnEverySplit(c.Input, kind);
  }
}

// A UTF-16 or UTF-32 input cut inside a code unit, or holding what no
// well-formed decoding gives (U+0000, a plane beyond 16, a surrogate), is
// no Unicode text: it holds zero bytes, so it is binary, with the first.
TEST(TextKind, CutOrIllFormedUnicodeIsBinaryAtItsFirstNul) {
  Bytes cut16 = Utf16(Sample, false, false);
  cut16.pop_back();
  Bytes cut16mark = Utf16(Sample, true, true);
  cut16mark.pop_back();
  Bytes cut32 = Utf32(Sample, false, false);
  cut32.erase(cut32.end() - 2, cut32.end());
  struct Case {
    const char* Name;
    Bytes Input;
    int64_t FirstNul;
  };
  const std::vector<Case> cases = {
      {"utf-16le cut in its last unit", cut16, 1},
      {"utf-16be with mark cut in its last unit", cut16mark, 2},
      {"utf-32le cut", cut32, 1},
      {"utf-16le with U+0000", Utf16(std::u32string(U"ab") + char32_t(0) + U"cd", false, false),
       1},
      {"utf-32le beyond U+10FFFF", Utf32(std::u32string(U"ab") + char32_t(0x110000) + U"c", false, false), 1},
      {"utf-32be with a surrogate",
       Utf32(std::u32string(U"ab") + char32_t(0xD800) + U"c", true, false), 0},
      {"latin-1 text with a NUL", Of(std::string("caf\xE9 ") + '\0' + " au lait, s'il vous pla\xEEt"),
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TextKind kind = KindOf(c.Input);
    EXPECT_EQ(kind.Form, TextForm::Binary) << engine::TextFormName(kind.Form);
    EXPECT_EQ(kind.Reason, BinaryReason::Nul);
    EXPECT_EQ(kind.FirstNul, c.FirstNul);
    ExpectSameOnEverySplit(c.Input, kind);
  }
}

// The kind asks of UTF-8 only whether it is valid, and stops a range's
// verdict at its first fault; a fault far into the text still counts.
TEST(TextKind, AFaultFarIntoUtf8TextMakesItASingleByteText) {
  Bytes text;
  while (text.size() < 200000) {
    Bytes line = Utf8(Sample, false);
    text.insert(text.end(), line.begin(), line.end());
  }
  Bytes faulty = text;
  faulty.insert(faulty.end() - 10, 0xE9);  // Latin-1 e acute
  EXPECT_EQ(KindOf(text).Form, TextForm::Utf8);
  for (const std::vector<size_t>& cuts : std::vector<std::vector<size_t>>{
           {}, {1}, {65536}, {100000}, {faulty.size() - 11}, {faulty.size() - 10}}) {
    EXPECT_EQ(KindOf(faulty, cuts).Form, TextForm::SingleByte);
    EXPECT_EQ(KindOfRanges(faulty, cuts).Form, TextForm::SingleByte);
  }
}

TEST(TextKind, ControlBytesBeyondOneIn64MakeABinaryFile) {
  // Text's own controls (HT, VT, FF, CR, LF, BS, SUB, ESC) never count.
  Bytes text = Of(std::string(64, '\x1B') + std::string(64, '\b') + "\x1A\f\v\t ok\n");
  EXPECT_EQ(KindOf(text).Form, TextForm::Ascii);
  Bytes edge = Of(std::string(126, 'a') + "\x01\x7F");  // one in 64: not beyond
  EXPECT_EQ(KindOf(edge).Form, TextForm::Ascii);
  Bytes beyond = Of(std::string(125, 'a') + "\x01\x02\x1F");  // 3 in 128
  TextKind kind = KindOf(beyond);
  EXPECT_EQ(kind.Form, TextForm::Binary);
  EXPECT_EQ(kind.Reason, BinaryReason::Controls);
  EXPECT_EQ(kind.ControlBytes, 3);
  EXPECT_EQ(kind.Length, 128);
  Bytes high = Of(std::string(40, '\xE9') + std::string(4, '\x03'));  // high bytes too
  EXPECT_EQ(KindOf(high).Reason, BinaryReason::Controls);
}

// iconv, as the program's user would run it, on a file of the scratch
// directory: its output, or nothing with ok false where it fails.
std::string RunIconv(const testing_support::ScratchDir& dir, const std::string& from,
                     const std::string& to, const std::string& input, bool& ok) {
  std::string in = dir.File("in"), out = dir.File("out");
  std::ofstream(in, std::ios::binary) << input;
  std::string command =
      "iconv -f '" + from + "' -t '" + to + "' <'" + in + "' >'" + out + "' 2>/dev/null";
  ok = std::system(command.c_str()) == 0;
  std::ifstream file(out, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return ok ? text.str() : std::string();
}

size_t PageIndex(const std::string& name) {
  for (size_t p = 0; p < engine::CodePageCount; ++p)
    if (name == engine::CodePageNames[p]) return p;
  ADD_FAILURE() << "no page " << name;
  return 0;
}

struct PageCase {
  const char* Page;
  const char* Text;  // UTF-8, in a language the page serves
  const char* Language;
};

// Texts of their own, written for these tests (the profiles come from the
// system's message catalogues).
const char* const German =
    "Größere Übungen für Bürger: Öfen, Äpfel und Süßigkeiten müssen während der "
    "Prüfung geöffnet bleiben, sagte die Lehrerin, bevor sie nach Hause ging.\n";
const char* const French =
    "Le cœur léger, l'élève a réussi son examen après une journée très longue ; à "
    "côté, la forêt était bruyante et l'hôtel fermé. « Œuvre » coûte 5 €.\n";
const char* const FrenchPlain =
    "L'élève a réussi son examen après une longue journée ; à côté, la forêt était "
    "très bruyante et l'hôtel était fermé pour les fêtes de Noël.\n";
const char* const Portuguese =
    "Não há ação sem razão: as canções são lições, e o coração da nação não esquece "
    "as orações das mães.\n";
const char* const Danish =
    "Høje bølger slog ind over øen, så både og får måtte søge læ; æblerne blev røde, "
    "og pigen gik hjem over broen i går.\n";
const char* const Polish =
    "Zażółć gęślą jaźń. Pchnąć w tę łódź jeża lub ośm skrzyń fig. Wróżka śpiewała "
    "piosenkę o źródle, gdzie pływały łabędzie.\n";
const char* const Czech =
    "Příliš žluťoučký kůň úpěl ďábelské ódy. Šťastný člověk se vrátil domů, kde "
    "na něj čekala žena s večeří.\n";
const char* const Russian =
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая "
    "электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.\n";

const std::vector<PageCase>& PageCases() {
  static const std::vector<PageCase> cases = {
      {"ISO-8859-1", German, "de"},      {"ISO-8859-2", Polish, "pl"},
      {"ISO-8859-5", Russian, "ru"},     {"ISO-8859-15", French, "fr"},
      {"WINDOWS-1250", Czech, "cs"},     {"WINDOWS-1251", Russian, "ru"},
      {"WINDOWS-1252", French, "fr"},    {"CP437", German, "de"},
      {"CP850", Portuguese, "pt"},       {"CP852", Polish, "pl"},
      {"CP865", Danish, "da"},           {"CP866", Russian, "ru"},
      {"KOI8-R", Russian, "ru"},         {"MACINTOSH", FrenchPlain, "fr"},
  };
  return cases;
}

// Every page named: a text converted to it by iconv is judged a single-byte
// text whose first set holds the page; iconv takes every name of that set
// as printed and gives the text back from each, which is what makes them
// equivalent; and the language is the text's.
TEST(TextKind, EveryNamedPageComesBackThroughIconvUnderEveryNameOfItsSet) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(PageCases().size(), engine::CodePageCount);
  for (const PageCase& c : PageCases()) {
    SCOPED_TRACE(c.Page);
    bool ok = false;
    std::string bytes = RunIconv(dir, "UTF-8", c.Page, c.Text, ok);
    ASSERT_TRUE(ok) << "iconv cannot write the text in " << c.Page;
    TextKind kind = KindOf(Of(bytes));
    ASSERT_EQ(kind.Form, TextForm::SingleByte) << engine::TextFormName(kind.Form);
    ASSERT_GT(kind.ChoiceCount, 0);
    const engine::PageChoice& first = kind.Choices[0];
    EXPECT_TRUE(first.Pages >> PageIndex(c.Page) & 1);
    EXPECT_STREQ(engine::LanguageCodes[first.Language], c.Language);
    EXPECT_GT(first.Score, 0.5);
    for (size_t p = 0; p < engine::CodePageCount; ++p) {
      if ((first.Pages >> p & 1) == 0) continue;
      EXPECT_EQ(RunIconv(dir, engine::CodePageNames[p], "UTF-8", bytes, ok), c.Text)
          << engine::CodePageNames[p];
      EXPECT_TRUE(ok) << engine::CodePageNames[p];
    }
    ExpectSameOnEverySplit(Of(bytes), kind);
  }
}

std::vector<std::string> NamesOf(uint16_t pages) {
  std::vector<std::string> names;
  for (size_t p = 0; p < engine::CodePageCount; ++p)
    if (pages >> p & 1) names.push_back(engine::CodePageNames[p]);
  return names;
}

std::vector<std::string> AllCandidates(const TextKind& kind) {
  std::vector<std::string> all;
  for (size_t i = 0; i < kind.ChoiceCount; ++i)
    for (const std::string& n : NamesOf(kind.Choices[i].Pages)) all.push_back(n);
  return all;
}

// Pages that decode this input alike are one set, never a choice between
// them; a byte they decode apart splits the set; a byte in the C1 range
// leaves out the ISO pages, which hold controls there.
TEST(TextKind, EquivalentPagesAreOneSetAndTheC1RangeLeavesOutTheIsoPages) {
  testing_support::ScratchDir dir;
  bool ok = false;
  std::string latin = RunIconv(dir, "UTF-8", "ISO-8859-1", German, ok);
  ASSERT_TRUE(ok);
  TextKind kind = KindOf(Of(latin));
  ASSERT_EQ(kind.Form, TextForm::SingleByte);
  // German letters sit at the same bytes in the Western and Central European
  // pages alike.
  EXPECT_EQ(NamesOf(kind.Choices[0].Pages),
            (std::vector<std::string>{"ISO-8859-1", "ISO-8859-2", "ISO-8859-15", "WINDOWS-1250",
                                      "WINDOWS-1252"}));

  // The euro sign: A4 in ISO-8859-15 alone, 80 in Windows-1252 alone.
  std::string euro15 = RunIconv(dir, "UTF-8", "ISO-8859-15", std::string(German) + "5 €\n", ok);
  ASSERT_TRUE(ok);
  kind = KindOf(Of(euro15));
  EXPECT_EQ(NamesOf(kind.Choices[0].Pages), (std::vector<std::string>{"ISO-8859-15"}));

  // Curly quotes are in the C1 range of Windows-1252 and 1250 alike.
  std::string quotes =
      RunIconv(dir, "UTF-8", "WINDOWS-1252", std::string("„Grüße“, sagte er. ") + German, ok);
  ASSERT_TRUE(ok);
  kind = KindOf(Of(quotes));
  EXPECT_EQ(NamesOf(kind.Choices[0].Pages),
            (std::vector<std::string>{"WINDOWS-1250", "WINDOWS-1252"}));
  for (const std::string& name : AllCandidates(kind))
    EXPECT_NE(name.rfind("ISO-", 0), 0u) << name << " holds a C1 control there";

  // German in code page 437 reads the same in 850, 852 and 865.
  std::string dos = RunIconv(dir, "UTF-8", "CP437", German, ok);
  ASSERT_TRUE(ok);
  kind = KindOf(Of(dos));
  EXPECT_EQ(NamesOf(kind.Choices[0].Pages),
            (std::vector<std::string>{"CP437", "CP850", "CP852", "CP865"}));
  // Scores are shares of one whole, the best first.
  double sum = 0;
  for (size_t i = 0; i < kind.ChoiceCount; ++i) {
    sum += kind.Choices[i].Score;
    if (i > 0) {
      EXPECT_LE(kind.Choices[i].Score, kind.Choices[i - 1].Score);
    }
  }
  EXPECT_LE(sum, 1.0 + 1e-9);
}

}  // namespace
