/*
 * Checks the text format of session records in both directions: capturing entries to a file,
 * replaying the file entry by entry, and refusing whatever breaks the format. A capture is started
 * on a path, takes entries through Write and is closed by Finish; a replay is started on the same
 * kind of file and read with ReadNext until it ends or fails. The tests hold the two sides to one
 * rule: what the writer accepts the reader gives back, and a line the reader accepts is written
 * back unchanged. Errors are compared by their text, including the line number.
 */
#include "host/sys/ZEMRecord.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/om/ZEMBaseUnknown_var.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

class Record : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    // Named after the running test, so that tests running at the same time do not share a file.
    path = ::testing::TempDir() + "record_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".surec";
  }
  void TearDown() override {
    // Done here as well as in the test, because a failed ASSERT leaves a test early and the global
    // recorder would stay installed.
    ZEMRecord::SetMain(nullptr);
    std::remove(path.c_str());
    ZEMLeakCheckedTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // replay opens it. Binary mode keeps the bytes as given.
  void WriteFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string ReadFile() {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }
  // Replays the file and gives the verbs read, then "ended" or the error.
  std::string Verbs() {
    ZEMUnicodeString error;
    auto r = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
    if (!r) return "cannot start: " + error.ToUtf8();
    std::string out;
    ZEMRecord::Entry e;
    for (;;) {
      ZEMRecord::Step step = r->ReadNext(e);
      if (step == ZEMRecord::Ended) return out + "ended";
      if (step == ZEMRecord::Failed) return out + r->GetError().ToUtf8();
      out += e.verb + "@" + std::to_string(e.line) + " ";
    }
  }
  std::string path;
};

using A = ZEMRecord::Arg;

TEST_F(Record, CaptureWritesADocumentedTextThatReadsBackTheSame) {
  ZEMUnicodeString error;
  auto r = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(path.c_str(), error));
  ASSERT_TRUE(r) << error.ToUtf8();
  EXPECT_TRUE(r->IsCapture());
  EXPECT_FALSE(r->IsReplay());
  ASSERT_EQ(r->SetSoftwareRecordLevel("SelectUnder_Extension", 1), S_OK);
  // Holds the characters that need an escape (quote, backslash, line feed) and one outside ASCII,
  // which is written as plain UTF-8.
  const ZEMUnicodeString odd("Wheel \"front\"\\ 2\nÄ");
  ASSERT_EQ(r->Write({"pick", {A::MakePath({"Root", odd}), A::MakePath({"Root", "B"})}, 0}), S_OK);
  ASSERT_EQ(r->Write({"select", {A::MakeText("Id_Types"), A::MakeNumber(2)}, 0}), S_OK);
  // Refused entries leave nothing behind: the file compared below has only the level, the pick and
  // the select between header and end line.
  EXPECT_EQ(r->Write({"select", {A::MakeText("Id_Types")}, 0}), E_INVALIDARG);
  EXPECT_EQ(r->Write({"fly", {}, 0}), E_INVALIDARG);
  EXPECT_EQ(r->Write({"end", {}, 0}), E_INVALIDARG);  // only Finish ends a record
  ASSERT_EQ(r->Finish(), S_OK);
  // A finished record takes no more entries, not even well-formed ones; otherwise they would stand
  // after the end line.
  EXPECT_EQ(r->Write({"click", {A::MakeText("Btn_Add")}, 0}), E_UNEXPECTED);
  r = nullptr;
  EXPECT_EQ(ReadFile(), std::string(ZEMRecord::Header) +
                            "\nlevel \"SelectUnder_Extension\" 1\n"
                            "pick [\"Root\" \"Wheel \\\"front\\\"\\\\ 2\\nÄ\"] [\"Root\" \"B\"]\n"
                            "select \"Id_Types\" 2\nend\n");

  auto replay = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
  ASSERT_TRUE(replay);
  // Starts at a value that is not in the file, so the 1 found later can only come from the replay.
  int level = 7;
  // Levels are known only once the reader has passed their line, so asking before the first
  // ReadNext fails.
  EXPECT_EQ(replay->GetSoftwareRecordLevel("SelectUnder_Extension", level), E_FAIL);
  ZEMRecord::Entry e;
  ASSERT_EQ(replay->ReadNext(e), ZEMRecord::GotEntry);  // the level line is taken in
  EXPECT_EQ(replay->GetSoftwareRecordLevel("SelectUnder_Extension", level), S_OK);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(e.verb, "pick");
  EXPECT_EQ(e.line, 3);
  ASSERT_EQ(e.args.size(), 2u);
  EXPECT_EQ(e.args[0].path[1], odd);
  ASSERT_EQ(replay->ReadNext(e), ZEMRecord::GotEntry);
  EXPECT_EQ(e.args[1].number, 2);
  EXPECT_EQ(replay->ReadNext(e), ZEMRecord::Ended);
  // Reading on after the end is allowed and gives the same answer again.
  EXPECT_EQ(replay->ReadNext(e), ZEMRecord::Ended);
  EXPECT_EQ(replay->SetSoftwareRecordLevel("x", 1), S_FALSE);  // a replay writes nothing
}

TEST_F(Record, DamagedLinesAreNamedAndStopTheReplayThere) {
  const std::string head = std::string(ZEMRecord::Header) + "\n# comment\n\nclick \"Btn_Add\"\n";
  struct Case {
    const char* line;
    const char* why;
  } cases[] = {
      {"jump \"x\"", "line 5: unknown action \"jump\""},
      {"click \"Btn_Add", "line 5: a quoted text is not closed"},
      {"select \"Id_Types\" two", "line 5: a number was expected"},
      {"select \"Id_Types\"", "line 5: \"select\" takes 2 argument(s), not 1"},
      {"pick []", "line 5: a label path is empty"},
      {"pick [\"a\"", "line 5: a label path is not closed with ']'"},
      {"pick \"a\"", "line 5: argument 1 of \"pick\" must be a label path"},
      {"type \"a\" \"b\\q\"", "line 5: unknown escape in a quoted text"},
  };
  for (const Case& c : cases) {
    // Good lines follow the damaged one, so a reader that skipped the damage and went on would
    // show Btn_Remove or "ended".
    WriteFile(head + c.line + "\nclick \"Btn_Remove\"\nend\n");
    const std::string got = Verbs();
    EXPECT_EQ(got.rfind("click@4 Session record", 0), 0u) << got;  // line 4 is played, not 5
    EXPECT_NE(got.find(c.why), std::string::npos) << c.line << " -> " << got;
    EXPECT_EQ(got.find("Btn_Remove"), std::string::npos);  // nothing after it is read
  }
}

TEST_F(Record, ATruncatedRecordIsNamedAfterItsLastLine) {
  WriteFile(std::string(ZEMRecord::Header) + "\nclick \"Btn_Add\"\nclick \"Btn_Re");
  EXPECT_NE(Verbs().find("line 3: a quoted text is not closed"), std::string::npos);
  WriteFile(std::string(ZEMRecord::Header) + "\nclick \"Btn_Add\"\n");
  const std::string got = Verbs();
  EXPECT_EQ(got.rfind("click@2 ", 0), 0u);
  EXPECT_NE(got.find("line 3: the record ends without its end line"), std::string::npos) << got;
}

TEST_F(Record, AFileThatIsNoRecordIsRefusedAtLineOne) {
  WriteFile("hello\nend\n");
  // Looks for the message anywhere in the text, so it holds whether the start or the first read
  // refuses the file.
  EXPECT_NE(Verbs().find("line 1: this is not a session record"), std::string::npos);
  ZEMUnicodeString error;
  // A file that is not there is refused at the start already, with null and a message.
  EXPECT_EQ(ZEMRecord::StartReplay((path + ".missing").c_str(), error), nullptr);
  EXPECT_FALSE(error.IsEmpty());
}

TEST_F(Record, TheMainRecorderIsNullUntilInstalled) {
  EXPECT_EQ(ZEMRecord::GetMain(), nullptr);
  ZEMUnicodeString error;
  auto r = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(path.c_str(), error));
  ZEMRecord::SetMain(r);
  EXPECT_EQ(ZEMRecord::GetMain(), r.get());
  ZEMRecord::SetMain(nullptr);
  EXPECT_EQ(ZEMRecord::GetMain(), nullptr);
}

// Every line the reader takes in is written back byte for byte: the capture of the entries
// read from a file is that file.
TEST_F(Record, AcceptedLinesAreWrittenBackByteForByte) {
  // Covers the ends of each range and the spellings that must survive. 0x80 and 128 are the same
  // number but come back as written, so an entry has to keep the base too. Control characters
  // without an escape of their own, such as 0x01 and 0x7f, stand in the text as raw bytes. The
  // line with a zero byte gives its length, 14, because the string would otherwise end at that
  // byte.
  const std::string lines[] = {
      "level \"SelectUnder_Extension\" 1",
      "level \"x\" -2147483648",
      "level \"x\" 2147483647",
      "start \"ZEMUNISelectUnderCmd\"",
      "expand [\"Bike\"]",
      "pick [\"Bike\" \"Frame\"] [\"Bike\" \"Wheel \\\"front\\\"\"]",
      "select \"Id_Types\" 0",
      "select \"Id_Types\" -1",
      "button \"SelectUnder_MainPanel\" 0x80",
      "button \"SelectUnder_MainPanel\" 128",
      "button \"w\" 0x7fffffff",
      "button \"w\" 0x0",
      "check \"Chkbx_Invert\" 0",
      "check \"Chkbx_Invert\" 1",
      "date 2023 4 2",
      "date 1 1 1",
      "date 9999 12 31",
      "type \"AttrValue_Types\" \"q \\\" b \\\\ n \\n r \\r t \\t\"",
      "type \"x\" \"\xC3\x84 \xE6\x97\xA5\"",
      "type \"x\" \"\"",
      "type \"x\" \"\x01\x7f\"",
      std::string("type \"x\" \"a\0b\"", 14),
      "calendar \"OK\"",
  };
  std::string file = std::string(ZEMRecord::Header) + "\n";
  ZEMUnicodeString error;
  // Written next to the usual path; TearDown removes only that path, so the test deletes this file
  // itself.
  auto capture = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture((path + ".out").c_str(), error));
  ASSERT_TRUE(capture) << error.ToUtf8();
  for (const std::string& line : lines) {
    ZEMRecord::Entry e;
    std::string why;
    ASSERT_TRUE(ZEMRecord::Parse(line, e, why)) << line << ": " << why;
    // Checked for the single line first, so that a difference is tied to that line before the
    // whole files are compared.
    EXPECT_EQ(ZEMRecord::Format(e), line);
    EXPECT_EQ(capture->Write(e), S_OK) << line;
    file += line + "\n";
  }
  ASSERT_EQ(capture->Finish(), S_OK);
  file += "end\n";
  std::stringstream written;
  written << std::ifstream(path + ".out", std::ios::binary).rdbuf();
  std::remove((path + ".out").c_str());
  EXPECT_EQ(written.str(), file);
}

// A line written any other way, or with a number the host cannot take, is refused, and the
// replay names the file and the line.
TEST_F(Record, RefusedLinesAreNamedByFileAndLine) {
  // The expected texts leave out file and line, which are the same for every case and are checked
  // apart.
  struct Case {
    std::string line;
    const char* why;
  } cases[] = {
      // Numbers out of range do not wrap: 0x100000080 is not 0x80.
      {"button \"SelectUnder_MainPanel\" 0x100000080", "the number 0x100000080 is out of range"},
      {"button \"w\" 0x80000000", "the number 0x80000000 is out of range"},
      {"level \"x\" 2147483648", "the number 2147483648 is out of range"},
      {"level \"x\" -2147483649", "the number -2147483649 is out of range"},
      {"date 0xfffffffffffffff 1 1", "the number 0xfffffffffffffff is out of range"},
      {"select \"w\" 99999999999999999999999", "is out of range"},
      {"date 2023 13 1", "the month of \"date\" is from 1 to 12, not 13"},
      {"date 2023 1 0", "the day of \"date\" is from 1 to 31, not 0"},
      {"date 0 1 1", "the year of \"date\" is from 1 to 9999, not 0"},
      {"check \"w\" 2", "the state of \"check\" is from 0 to 1, not 2"},
      // Only the writer's spelling of a number.
      {"button \"w\" 0X80", "the number 0X80 is written 0x80"},
      {"button \"w\" 0xFF", "the number 0xFF is written 0xff"},
      {"button \"w\" 0x0080", "the number 0x0080 is written 0x80"},
      {"button \"w\" -0x80", "the number -0x80 is written -128"},
      {"select \"w\" 007", "the number 007 is written 7"},
      {"select \"w\" -0", "the number -0 is written 0"},
      {"select \"w\" +1", "a number was expected"},
      {"select \"w\" 0x", "a number was expected"},
      {"select \"w\" -", "a number was expected"},
      // Only the writer's blanks.
      {" click \"x\"", "a line starts with its action word, not with a blank"},
      {"click  \"x\"", "the items of a line are separated by one space"},
      {"click\t\"x\"", "the items of a line are separated by one space"},
      {"click\"x\"", "the items of a line are separated by one space"},
      {"select \"w\"\t1", "the items of a line are separated by one space"},
      {"click \"x\" ", "a line ends with its last item, not with a blank"},
      {"pick [\"a\"  \"b\"]", "the labels of a path are quoted texts, separated by one space"},
      {"pick [\"a\"\"b\"]", "the labels of a path are quoted texts, separated by one space"},
      {"pick [ \"a\"]", "the labels of a path are quoted texts, separated by one space"},
      {"pick [\"a\" ]", "the labels of a path are quoted texts, separated by one space"},
      {"pick [\"a\" \"b\"", "a label path is not closed with ']'"},
      // Only the writer's texts.
      {"type \"x\" \"a\tb\"", "a tab in a quoted text is written \\t"},
      {"type \"x\" \"a\rb\"", "a carriage return in a quoted text is written \\r"},
      {"type \"x\" \"\xff\"", "a quoted text is not valid UTF-8"},
      {"type \"x\" \"\xed\xa0\x80\"", "a quoted text is not valid UTF-8"},
      {"pick [\"\xc3\"]", "a quoted text is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    ZEMRecord::Entry e;
    std::string why;
    // Each line goes through Parse alone and then through a replay, so both ways of reading must
    // agree on refusing it.
    EXPECT_FALSE(ZEMRecord::Parse(c.line, e, why)) << c.line;
    WriteFile(std::string(ZEMRecord::Header) + "\n# two\n" + c.line + "\nend\n");
    const std::string got = Verbs();
    EXPECT_EQ(got.rfind("Session record " + path + ", line 3: ", 0), 0u) << c.line << " -> " << got;
    EXPECT_NE(got.find(c.why), std::string::npos) << c.line << " -> " << got;
  }
}

// What the reader would refuse, the writer does not write.
TEST_F(Record, TheWriterRefusesWhatCouldNotBeReadBack) {
  ZEMUnicodeString error;
  auto r = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartCapture(path.c_str(), error));
  ASSERT_TRUE(r) << error.ToUtf8();
  // Half of a surrogate pair stands for no character and has no valid UTF-8 form. Its bytes would
  // be ED A0 80, the very ones the reader refuses in the test above.
  const ZEMUnicodeString loneSurrogate(QString(QChar(0xD800)));
  // The first two numbers lie outside the range of 32-bit integers, -2147483649 by just one; the
  // others fit but break the range of their action, such as day 0 of a date.
  const ZEMRecord::Entry refused[] = {
      {"button", {A::MakeText("w"), A::MakeNumber(0x100000080LL)}, 0},
      {"button", {A::MakeText("w"), A::MakeNumber(-2147483649LL)}, 0},
      {"check", {A::MakeText("w"), A::MakeNumber(2)}, 0},
      {"date", {A::MakeNumber(2023), A::MakeNumber(2), A::MakeNumber(0)}, 0},
      {"type", {A::MakeText("x"), A::MakeText(loneSurrogate)}, 0},
      {"pick", {A::MakePath({"a", loneSurrogate})}, 0},
  };
  for (const ZEMRecord::Entry& e : refused) EXPECT_EQ(r->Write(e), E_INVALIDARG) << ZEMRecord::Format(e);
  // The capture is still usable after six refusals. The second argument of MakeNumber asks for the
  // hexadecimal form, so the file shows 0x80 and not 128.
  ASSERT_EQ(r->Write({"button", {A::MakeText("w"), A::MakeNumber(0x80, true)}, 0}), S_OK);
  ASSERT_EQ(r->Finish(), S_OK);
  EXPECT_EQ(ReadFile(), std::string(ZEMRecord::Header) + "\nbutton \"w\" 0x80\nend\n");
}

TEST_F(Record, ACaptureThatCannotBeWrittenIsRefusedAtItsStart) {
  struct stat info {};
  // On Linux /dev/full can be opened, but writing to it fails as if the disk were full. Where it
  // is missing or not a character device the test is skipped, since a plain file of that name
  // would take the text.
  if (::stat("/dev/full", &info) != 0 || !S_ISCHR(info.st_mode)) GTEST_SKIP() << "no /dev/full here";
  ZEMUnicodeString error;
  // Opening the device succeeds, so a null result means that the start already pushes output
  // through to the file and checks it, and does not leave the failure to a later Write or Finish.
  EXPECT_EQ(ZEMRecord::StartCapture("/dev/full", error), nullptr);
  EXPECT_EQ(error.ToUtf8(), "Cannot write the session record /dev/full");
}

}  // namespace
