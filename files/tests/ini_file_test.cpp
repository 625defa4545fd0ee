/*
 * Tests INI handling at two levels: IniDocument in memory, through Parse, Find, Set and Serialize,
 * and the functions and the CIniFile object that work on a file on disk. A table of small
 * documents fixes the syntax rules, round trips compare exact bytes, and the file tests cover
 * encodings, size limits, refused writes and changes made by another program. The UTF conversions
 * are checked at the end. Lookups take and return UTF-8, whatever the encoding of the file.
 */
#include "files/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "files/tests/temp_dir.h"
#include "files/utf.h"

namespace tolvaren {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// One document and one lookup in it. An empty optional in expected means nothing may be found,
// which differs from "", a key that is present without a value. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct LookupCase {
  const char* name;
  const char* file;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsValueByTheSyntaxRules) {
  IniDocument document;
  document.Parse(GetParam().file);
  EXPECT_EQ(document.Find(GetParam().section, GetParam().key), GetParam().expected);
}

// The less obvious rules: blanks outside quotes go first, then one outer pair of quotes, so K = ":
// " yields a colon and a blank, while a single quote is no pair and stays. Sections of the same
// name are not merged; a key found only in the later one counts as missing. Case is ignored for
// ASCII letters only, so É does not match é.
INSTANTIATE_TEST_SUITE_P(
    Syntax, IniLookup,
    ::testing::Values(
        LookupCase{"Plain", "[TEXT]\nA=one\n", "TEXT", "A", "one"},
        LookupCase{"NamesIgnoreCase", "[Text]\nMain_Caption=x\n", "TEXT", "main_caption", "x"},
        LookupCase{"BlanksAroundNamesAndValues", "  [ TEXT ]  \n\t KEY \t=  a value \t\n",
                   "TEXT", "KEY", "a value"},
        LookupCase{"CrLfLines", "[S]\r\nK=v\r\n", "S", "K", "v"},
        LookupCase{"ValueKeepsLaterEquals", "[S]\nK=a=b\n", "S", "K", "a=b"},
        LookupCase{"EmptyValueIsPresent", "[S]\nK=\n", "S", "K", ""},
        LookupCase{"MissingKey", "[S]\nK=v\n", "S", "L", std::nullopt},
        LookupCase{"KeyOfAnotherSection", "[S]\nK=v\n[T]\n", "T", "K", std::nullopt},
        LookupCase{"MissingSection", "[S]\nK=v\n", "T", "K", std::nullopt},
        LookupCase{"CommentLineIsNoKey", "[S]\n;K=v\n", "S", ";K", std::nullopt},
        LookupCase{"LineWithoutEqualsIgnored", "[S]\nK\nK=v\n", "S", "K", "v"},
        LookupCase{"FirstOfTwoKeysWins", "[S]\nK=1\nK=2\n", "S", "K", "1"},
        LookupCase{"KeyBeforeAnySection", "K=v\n[S]\n", "S", "K", std::nullopt},
        LookupCase{"NoFinalNewline", "[S]\nK=v", "S", "K", "v"},
        LookupCase{"Utf8Bom", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", "v"},
        LookupCase{"QuotedValueKeepsItsBlanks", "[S]\nK = \": \" \n", "S", "K", ": "},
        LookupCase{"QuotesInsideAValueStay", "[S]\nK=say \"hi\"\n", "S", "K", "say \"hi\""},
        LookupCase{"ALoneQuoteStays", "[S]\nK=\"\n", "S", "K", "\""},
        LookupCase{"NamesAskedForWithBlanks", "[S]\nK=v\n", " S ", "\tK ", "v"},
        LookupCase{"FirstOfTwoSectionsOfANameWins", "[S]\nK=1\n[s]\nK=2\n", "S", "K", "1"},
        LookupCase{"KeyOnlyInALaterSectionOfTheNameIsNotFound", "[S]\nK=1\n[T]\n[S]\nL=2\n", "s", "L", std::nullopt},
        LookupCase{"SectionAfterTheRepeatIsItsOwn", "[S]\n[T]\nK=1\n[S]\n[U]\nK=3\n", "U", "K", "3"},
        LookupCase{"HeaderWithoutItsBracket", "[S\nK=v\n", "S", "K", "v"},
        LookupCase{"NamesWithNonAsciiLetters", "[Été]\nClé=v\n", "Été", "Clé", "v"},
        LookupCase{"NonAsciiLettersKeepTheirCase", "[S]\nÉ=v\n", "S", "é", std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// file_ is built from dir_, so dir_ must stay declared before it. The file itself does not exist
// until a test writes it.
class IniFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::filesystem::path file_ = dir_ / "test.ini";
};

// Emits the byte order mark and then each unit with its low byte first, whatever the host's byte
// order: U+952E becomes 2E 95.
std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST_F(IniFileTest, ReadsUtf16LeAndWritesItBackAsUtf16Le) {
  WriteBytes(file_, Utf16LeBytes(u"[TEXT]\r\nMAIN_CAPTION=\u952E\u76D8 Q318\r\nOTHER=x\r\n"));
  EXPECT_EQ(ReadIniString(file_, "TEXT", "MAIN_CAPTION", "#Error"), "\xE9\x94\xAE\xE7\x9B\x98 Q318");

  // The new value goes in as UTF-8 and must land as UTF-16LE, with the mark, the CR LF endings and
  // the other line unchanged.
  ASSERT_TRUE(WriteIniString(file_, "TEXT", "OTHER", "\xE6\x96\xB0"));  // U+65B0
  EXPECT_EQ(ReadBytes(file_),
            Utf16LeBytes(u"[TEXT]\r\nMAIN_CAPTION=\u952E\u76D8 Q318\r\nOTHER=\u65B0\r\n"));
}

TEST_F(IniFileTest, KeepsUtf8WithBomAndCreatesNewFilesAsPlainUtf8) {
  WriteBytes(file_, "\xEF\xBB\xBF[S]\nK=v\n");
  ASSERT_TRUE(WriteIniString(file_, "S", "K", "w"));
  EXPECT_EQ(ReadBytes(file_), "\xEF\xBB\xBF[S]\nK=w\n");

  const auto fresh = dir_ / "fresh.ini";
  // A new file gets its section header, no byte order mark and bare LF endings.
  ASSERT_TRUE(WriteIniString(fresh, "KEYCOLOR", "DengCheck", "1"));
  EXPECT_EQ(ReadBytes(fresh), "[KEYCOLOR]\nDengCheck=1\n");
}

TEST_F(IniFileTest, WritingAValueKeepsEveryOtherLine) {
  WriteBytes(file_,
             "; settings\r\n[A]\r\nx = 1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  // The lookup ignores case, but the file's own spelling of the names stays. The changed line
  // loses the blanks around its equals sign: "x = 1" becomes "x=10".
  ASSERT_TRUE(WriteIniString(file_, "a", "X", "10"));      // replaced in place
  // The new key goes right after y=2, ahead of the blank line that separates the sections, and
  // takes the file's CR LF ending.
  ASSERT_TRUE(WriteIniString(file_, "A", "new", "n"));     // appended to its section
  ASSERT_TRUE(WriteIniString(file_, "C", "k", "v"));       // new section at the end
  EXPECT_EQ(ReadBytes(file_),
            "; settings\r\n[A]\r\nx=10\r\ny=2\r\nnew=n\r\n\r\n[B]\r\nz=3\r\n[C]\r\nk=v\r\n");
  // Nothing but the file is left in the folder (the temporary file was renamed).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Files read and written back without a change give their own bytes again,
// whatever mix of line endings and encodings they hold.
TEST(IniRoundTrip, UnchangedDocumentsKeepTheirBytes) {
  // The fourth text holds a NUL as its ninth byte. Its explicit length of 36 keeps the bytes after
  // that, which a plain literal would drop.
  const std::string files[] = {
      "[S]\nK=v\n",
      "[S]\r\nK=v",
      "[S]\nK=v\r\n\r\n[T]\r\nx=1\n",
      // The first line ends in a bare LF, a later one in CR CR LF.
      std::string("\x01S\x01k\x03 v \x00\nk1S]=[\r\r\n; c\r\n[T]\r\nx = y\r\n", 36),
      "\xEF\xBB\xBF[S]\r\nK=\": \"\n",
      Utf16LeBytes(u"[S]\nK=\u952E\r\n"),
      "",
      "\n\r\n",
  };
  for (const std::string& bytes : files) {
    IniDocument document;
    document.Parse(bytes);
    EXPECT_EQ(document.Serialize(), bytes);
    IniDocument again;
    again.Parse(document.Serialize());
    EXPECT_EQ(again.Serialize(), bytes);
  }
}

TEST(IniRoundTrip, ChangingOneValueKeepsTheOtherLinesEndings) {
  IniDocument document;
  document.Parse(std::string("a\nk1S]=[\r\r\n[T]\r\nx = y\r\n"));
  // Each pass parses the output of the pass before, so an ending that gained or lost a character
  // would show up as growing damage by the third pass.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(document.Set("T", "x", std::to_string(i)));
    document.Parse(document.Serialize());
  }
  EXPECT_EQ(document.Serialize(), "a\nk1S]=[\r\r\n[T]\r\nx=2\r\n");
}

// Lookups after a change find what it wrote: a changed value, a key added to
// a section, a section added, and the first section of a name changed, not a
// later one.
TEST(IniRoundTrip, LookupsAfterSetFindWhatItWrote) {
  const struct {
    const char* section;
    const char* key;
    // The last change is the telling one: L exists only in the second [S], and Find looks only in
    // the first, so Set must add a new L there instead of changing "later".
    const char* value;
  } changes[] = {{"S", "K", "changed"}, {"s", "New", "added"}, {"T", "K", "new section"}, {"S", "L", "first"}};
  IniDocument document;
  document.Parse("[S]\nK=1\n[X]\nY=2\n[S]\nL=later\n");
  for (const auto& change : changes) {
    ASSERT_TRUE(document.Set(change.section, change.key, change.value)) << change.key;
    EXPECT_EQ(document.Find(change.section, change.key), change.value) << change.section << "/" << change.key;
  }
  EXPECT_EQ(document.Find("X", "Y"), "2");
  EXPECT_EQ(document.Find("s", "k"), "changed");
  // The checks above used the document's state in memory; parsing the output again proves that the
  // text says the same.
  IniDocument reread;
  reread.Parse(document.Serialize());
  for (const auto& change : changes) EXPECT_EQ(reread.Find(change.section, change.key), change.value);
}

TEST(IniRoundTrip, NamesWithBlanksAreFoundAndSetInPlace) {
  IniDocument document;
  // The first Set creates the section and key under their trimmed names, and the second must hit
  // that same line. Otherwise the output would hold two entries.
  for (const char* value : {"1", "2"}) ASSERT_TRUE(document.Set(" S ", " K ", value));
  EXPECT_EQ(document.Serialize(), "[S]\nK=2\n");
  EXPECT_EQ(document.Find(" S ", " K "), "2");
}

TEST(IniRoundTrip, ValuesWithOuterBlanksOrQuotesReadBackAsSet) {
  // Reading trims outer blanks and strips one pair of quotes, so Set has to protect such values.
  // Only the value read back is compared, not the form in which it is stored.
  for (const std::string value : {"Macro ", " x", ": ", "\"quoted\"", "\"", "a \"b\""}) {
    IniDocument document;
    ASSERT_TRUE(document.Set("S", "K", value));
    IniDocument read;
    read.Parse(document.Serialize());
    EXPECT_EQ(read.Find("S", "K"), value) << document.Serialize();
  }
}

TEST_F(IniFileTest, LookupsSeeAFileChangedBehindTheirBack) {
  WriteBytes(file_, "[S]\nK=one\n");
  EXPECT_EQ(ReadIniString(file_, "S", "K", ""), "one");
  // The new text also has another length, so the file's size differs even if both writes fall
  // within one clock tick.
  WriteBytes(file_, "[S]\nK=three\n");  // another program
  EXPECT_EQ(ReadIniString(file_, "S", "K", ""), "three");
  ASSERT_TRUE(WriteIniString(file_, "S", "K", "two"));
  EXPECT_EQ(ReadIniString(file_, "S", "K", ""), "two");
  std::filesystem::remove(file_);
  EXPECT_EQ(ReadIniString(file_, "S", "K", "gone"), "gone");
}

// A batch checks the file on disk once: a change behind its back shows after
// it, a write of its own at once; another thread's lookups are not batched.
TEST_F(IniFileTest, ABatchChecksEachFileOnce) {
  WriteBytes(file_, "[S]\nK=one\n");
  {
    IniLookupBatch batch;
    EXPECT_EQ(ReadIniString(file_, "S", "K", ""), "one");
    WriteBytes(file_, "[S]\nK=three\n");  // another program
    {
      // Ending a nested batch must not end the outer one: the next lookup still gives the old
      // value.
      IniLookupBatch inner;
    }
    EXPECT_EQ(ReadIniString(file_, "S", "K", ""), "one");
    std::string seenByAnotherThread;
    // join() comes before the result is read, so the string needs no lock.
    std::thread([&] { seenByAnotherThread = ReadIniString(file_, "S", "K", ""); }).join();
    EXPECT_EQ(seenByAnotherThread, "three");
    // The write must build on the file as it is on disk, not on the batch's older copy, or it
    // would put K=one back over the other program's "three".
    ASSERT_TRUE(WriteIniString(file_, "S", "L", "own"));
    EXPECT_EQ(ReadIniString(file_, "S", "L", ""), "own");
    EXPECT_EQ(ReadIniString(file_, "S", "K", ""), "three");  // the write read the file anew
    // After the write the batch holds its view again, so "four" stays hidden until the batch ends.
    WriteBytes(file_, "[S]\nK=four\n");
    EXPECT_EQ(ReadIniString(file_, "S", "K", ""), "three");
  }
  EXPECT_EQ(ReadIniString(file_, "S", "K", ""), "four");
}

TEST_F(IniFileTest, RefusesWritesThatWouldChangeOtherEntries) {
  WriteBytes(file_, "[S]\nK=v\n");
  // Each name or value here would read back as something else: a line break starts new entries, an
  // equals sign ends the key early, a bracket ends the section name, and an empty key names
  // nothing. The file must keep its bytes after all four refusals.
  EXPECT_FALSE(WriteIniString(file_, "S", "K", "two\n[S]\nK=lines"));
  EXPECT_FALSE(WriteIniString(file_, "S", "a=b", "v"));
  EXPECT_FALSE(WriteIniString(file_, "S]x", "K", "v"));
  EXPECT_FALSE(WriteIniString(file_, "S", "", "v"));
  EXPECT_EQ(ReadBytes(file_), "[S]\nK=v\n");
}

TEST_F(IniFileTest, WritingIntoAMissingFolderFails) {
  // Writing creates a missing file but not a missing folder.
  EXPECT_FALSE(WriteIniString(dir_ / "absent" / "x.ini", "S", "K", "v"));
}

TEST_F(IniFileTest, LongValuesAreCutToTheirLimit) {
  const std::string value(300, 'a');
  WriteBytes(file_, "[S]\nK=" + value + "\n");
  EXPECT_EQ(ReadIniString(file_, "S", "K", ""), std::string(259, 'a'));
  // The limit of 259 applies to the default as well as to a stored value.
  EXPECT_EQ(ReadIniString(file_, "S", "missing", value), std::string(259, 'a'));

  // Characters, not bytes, are counted, and none is split.
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\xE9\x94\xAE";
  WriteBytes(file_, "[S]\nK=" + wide + "\n");
  // Each of these characters takes three bytes in UTF-8, so 259 of them make 777 bytes.
  EXPECT_EQ(ReadIniString(file_, "S", "K", ""), wide.substr(0, 259 * 3));
}

TEST_F(IniFileTest, EmptyValueDiffersFromMissingKey) {
  WriteBytes(file_, "[S]\nEMPTY=\n");
  EXPECT_EQ(ReadIniString(file_, "S", "EMPTY", "#Error"), "");
  EXPECT_EQ(ReadIniString(file_, "S", "ABSENT", "#Error"), "#Error");
  EXPECT_EQ(ReadIniString(dir_ / "no-such.ini", "S", "EMPTY", "#Error"), "#Error");
}

TEST_F(IniFileTest, IniFileObjectReadsUpTo2047Characters) {
  CIniFile ini;
  // Until SetFile is called, reads return the default and writes fail.
  EXPECT_EQ(ini.GetString("S", "K", "dflt"), "dflt");  // holds no path
  EXPECT_FALSE(ini.WriteString("S", "K", "v"));

  ini.SetFile(file_);
  ASSERT_TRUE(ini.WriteString("S", "K", std::string(3000, 'b')));
  EXPECT_EQ(ini.GetString("S", "K", ""), std::string(2047, 'b'));
  EXPECT_EQ(ini.GetString("S", "missing", "dflt"), "dflt");
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  // The literal is split because b is a hexadecimal digit and would otherwise become part of the
  // \xFF escape.
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  // A high surrogate without its partner is replaced by U+FFFD, the bytes EF BF BD, and the x
  // after it survives.
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");  // outside the BMP
}

}  // namespace
}  // namespace tolvaren
