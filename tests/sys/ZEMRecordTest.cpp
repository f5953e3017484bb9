#include "host/sys/ZEMRecord.h"

#include <gtest/gtest.h>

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
    path = ::testing::TempDir() + "record_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".surec";
  }
  void TearDown() override {
    ZEMRecord::SetMain(nullptr);
    std::remove(path.c_str());
    ZEMLeakCheckedTest::TearDown();
  }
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
  const ZEMUnicodeString odd("Wheel \"front\"\\ 2\nÄ");
  ASSERT_EQ(r->Write({"pick", {A::MakePath({"Root", odd}), A::MakePath({"Root", "B"})}, 0}), S_OK);
  ASSERT_EQ(r->Write({"select", {A::MakeText("Id_Types"), A::MakeNumber(2)}, 0}), S_OK);
  EXPECT_EQ(r->Write({"select", {A::MakeText("Id_Types")}, 0}), E_INVALIDARG);
  EXPECT_EQ(r->Write({"fly", {}, 0}), E_INVALIDARG);
  EXPECT_EQ(r->Write({"end", {}, 0}), E_INVALIDARG);  // only Finish ends a record
  ASSERT_EQ(r->Finish(), S_OK);
  EXPECT_EQ(r->Write({"click", {A::MakeText("Btn_Add")}, 0}), E_UNEXPECTED);
  r = nullptr;
  EXPECT_EQ(ReadFile(), std::string(ZEMRecord::Header) +
                            "\nlevel \"SelectUnder_Extension\" 1\n"
                            "pick [\"Root\" \"Wheel \\\"front\\\"\\\\ 2\\nÄ\"] [\"Root\" \"B\"]\n"
                            "select \"Id_Types\" 2\nend\n");

  auto replay = ZEMVar<ZEMRecord>::Adopt(ZEMRecord::StartReplay(path.c_str(), error));
  ASSERT_TRUE(replay);
  int level = 7;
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
  EXPECT_NE(Verbs().find("line 1: this is not a session record"), std::string::npos);
  ZEMUnicodeString error;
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

}  // namespace
