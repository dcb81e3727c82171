// What an unsigned control file may do, the limits on everything a run fetches, the modes of
// replaced files, and two runs at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "EngineFixture.h"

namespace lw {
namespace {

using test::Exists;
using test::ReadFile;
using test::Shell;
using test::TEngineFixture;
using test::WriteFile;

class TrustTest : public TEngineFixture {
 protected:
  void SetUp() override {
    TEngineFixture::SetUp();
    Engine.UpdateUpdate = nuuSilent;
    Engine.Layout.DataDir = Work("data/");
    ::mkdir(Work("data").c_str(), 0755);
    WriteFile(Root("f.bin"), "payload");
  }
  // An unsigned control file over plain http.
  void ServeUnsigned(const std::string& text) {
    Engine.UpdatePublicKey.clear();
    WriteFile(Root("u.inf"), text);
    Engine.URL = Url("u.inf");
  }
  std::string FileEntry(const std::string& targetDir, const std::string& extra = "") const {
    return "[files]\ncount=1\n[file1]\nurl=" + Url("f.bin") + "\ntargetdir=" + targetDir + "\n" +
           extra;
  }
  int Count(int id) const { return static_cast<int>(std::count(Ids.begin(), Ids.end(), id)); }
  mode_t Mode(const std::string& path) const {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
};

TEST_F(TrustTest, UnsignedOverHttpMayOnlyFetchData) {
  ASSERT_EQ(::symlink(WorkDir().c_str(), Work("data/out").c_str()), 0);  // a way out
  const std::string ran = Work("ran");
  const struct {
    std::string Control;
    std::string Written;  // the file the run may write, or must not
    bool Allowed;
    int Refusals;
  } cases[] = {
      {"[action]\nrunbefore=touch " + ran + "\n", ran, false, 1},
      {"[action]\nrunafter=touch " + ran + "\n", ran, false, 1},
      {"[action]\nupdateURL=https://elsewhere.example/u.inf\n", "", false, 1},
      {"[application]\nappupdate=1\nappname=" + ran + "\nappcomps=f.bin\n" +
           FileEntry(Work("data/")),
       Work("data/f.bin"), false, 2},
      {FileEntry(Work("data/../")), Work("f.bin"), false, 1},
      {FileEntry(Work("data/out/")), Work("f.bin"), false, 1},
      {FileEntry("/etc/"), "/etc/f.bin", false, 1},
      {FileEntry(Work("data/sub/")), Work("data/sub/f.bin"), true, 0},
      {FileEntry("{TMP}"), FTmp.File("f.bin"), true, 0},
  };
  for (const auto& c : cases) {
    ServeUnsigned("[update]\n" + c.Control);
    Ids.clear();
    Engine.DoUpdate();
    ::usleep(c.Written == ran ? 100000 : 0);
    EXPECT_EQ(Count(usRefusedUnsigned), c.Refusals) << c.Control << AllLines();
    EXPECT_EQ(Engine.Failures(), c.Refusals) << c.Control;
    EXPECT_EQ(!c.Written.empty() && Exists(c.Written), c.Allowed) << c.Control;
    if (!c.Written.empty() && c.Written != "/etc/f.bin") ::unlink(c.Written.c_str());
  }
  // The same refused file, signed, is acted on as it says.
  Engine.UpdatePublicKey = PublicKey();
  Serve("u.inf", "[update]\n" + FileEntry(Work("data/../")));
  Ids.clear();
  Engine.DoUpdate();
  EXPECT_EQ(Count(usRefusedUnsigned), 0) << AllLines();
  EXPECT_TRUE(Exists(Work("f.bin")));
}

TEST_F(TrustTest, EverythingFetchedHasALimit) {
  const std::string big(TNetUpdate::kMaxControlBytes + 1, ';');
  const struct {
    std::string Name;
    std::function<void()> Prepare;
    std::vector<int> Expected;
  } cases[] = {
      {"control file over 1 MiB",
       [&] { Serve("u.inf", "[update]\n" + big); },
       {918, 921, 915, 953, 925, 949}},
      {"signature over 4 KiB",
       [&] {
         Serve("u.inf", "[update]\n");
         WriteFile(Root("u.inf.minisig"),
                   ReadFile(Root("u.inf.minisig")) + std::string(5000, '\n'));
       },
       {918, 921, 915, 926, 927, 949}},
      {"download past its new size",
       [&] { Serve("u.inf", "[update]\n" + FileEntry(Work("data/"), "newsize=3\n")); },
       {918, 921, 915, 926, 929, 943, 945, 915, 953, 946, 948, 949}},
      {"download past its announced size",
       [&] { Serve("u.inf", "[update]\n" + FileEntry(Work("data/"), "size=3\n")); },
       {918, 921, 915, 926, 929, 943, 945, 915, 953, 946, 948, 949}},
      {"a count far past the entries present",
       [&] {
         std::string text = "[update]\n" + FileEntry(Work("data/"));
         Serve("u.inf", text.replace(text.find("count=1"), 7, "count=2147483647"));
       },
       {918, 921, 915, 926, 929, 943, 945, 915, 948, 949}},
  };
  for (const auto& c : cases) {
    c.Prepare();
    Ids.clear();
    Engine.DoUpdate();
    EXPECT_EQ(Ids, c.Expected) << c.Name << "\n" << AllLines();
    EXPECT_TRUE(NoPartFilesIn(Work("data")) && NoPartFilesIn(FTmp.Path())) << c.Name;
  }
}

TEST_F(TrustTest, ReplacedFilesKeepTheirModeAndOnlyCabNamesStayPacked) {
  ASSERT_EQ(::mkdir(Work("data/my.cabinet").c_str(), 0755), 0);
  const std::string script = Work("data/my.cabinet/f.bin");
  WriteFile(script, "old");
  ::chmod(script.c_str(), 0750);
  WriteFile(Work("tool.sh"), "#!/bin/sh\necho new\n");
  ASSERT_TRUE(Shell(WorkDir(), "mscompress tool.sh && mv tool.sh_ " + Root("tool.sh_")));
  const std::string tool = Work("data/my.cabinet/tool.sh");
  WriteFile(tool, "old");
  ::chmod(tool.c_str(), 0750);
  Serve("u.inf", "[update]\n[files]\ncount=2\n[file1]\nurl=" + Url("f.bin") + "\ntargetdir=" +
                     Work("data/my.cabinet") + "\n[file2]\nurl=" + Url("tool.sh_") +
                     "\ncompressed=1\ntargetdir=" + Work("data/my.cabinet") + "\n");
  Engine.DoUpdate();
  EXPECT_EQ(ReadFile(script), "payload") << AllLines();
  EXPECT_EQ(Mode(script), 0750u);
  EXPECT_EQ(ReadFile(tool), "#!/bin/sh\necho new\n")
      << AllLines();  // expanded, though in a ".cab…" folder
  EXPECT_EQ(Mode(tool), 0750u);
}

// Two runs at once, one on a signed control file, one on an unsigned file of the same name
// that asks for a command: each acts on what it verified itself.
TEST_F(TrustTest, TwoRunsAtOnceEachActOnTheirOwnFile) {
  ServeSigned("u.inf", "[update]\n" + FileEntry(Work("data/")));
  ASSERT_EQ(::mkdir(Work("b").c_str(), 0755), 0);
  WriteFile(Work("b/u.inf"), "[update]\n[action]\nrunafter=touch " + Work("ran") + "\n");
  test::THttpServer otherServer(Work("b"));
  ASSERT_TRUE(otherServer.Ok());
  for (int round = 0; round < 10; ++round) {
    TNetUpdate signedRun, unsignedRun;
    for (TNetUpdate* e : {&signedRun, &unsignedRun}) {
      e->UpdateType = httpUpdate;
      e->UpdateUpdate = nuuSilent;
      e->ConnectedCheck = [] { return true; };
      e->Layout.DataDir = Work("data/");
    }
    signedRun.UpdatePublicKey = PublicKey();
    signedRun.URL = Url("u.inf");
    unsignedRun.URL = otherServer.Url("/files/u.inf");
    std::thread other([&] { unsignedRun.DoUpdate(); });
    signedRun.DoUpdate();
    other.join();
    EXPECT_TRUE(signedRun.Finished() && signedRun.Failures() == 0);
    EXPECT_EQ(unsignedRun.Failures(), 1);
  }
  ::usleep(100000);
  EXPECT_FALSE(Exists(Work("ran")));
  EXPECT_EQ(ReadFile(Work("data/f.bin")), "payload");
}

TEST_F(TrustTest, FailuresNameTheirReasonWithoutPasswords) {
  const std::string port = std::to_string(test::FreeLoopbackPort());
  const struct {
    std::string Url, Line;
  } cases[] = {
      {"http://127.0.0.1:" + port + "/x.bin",
       "File not found : http://127.0.0.1:" + port + "/x.bin (connection refused)"},
      {"http://user:secret@127.0.0.1:" + port + "/x.bin",
       "File not found : http://127.0.0.1:" + port + "/x.bin (connection refused)"},
      {"http://no-such-host.invalid/x.bin",
       "File not found : http://no-such-host.invalid/x.bin (host not found)"},
  };
  for (const auto& c : cases) {
    Lines.clear();
    EXPECT_FALSE(Engine.URLGetFile(c.Url, false, Work("data/")));
    EXPECT_EQ(Lines.back(), "[2 - 1] " + c.Line);
    EXPECT_EQ(AllLines().find("secret"), std::string::npos) << AllLines();
  }
}

}  // namespace
}  // namespace lw
