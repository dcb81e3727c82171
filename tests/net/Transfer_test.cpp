#include "Transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "LocalServers.h"
#include "TempDir.h"

namespace lw {
namespace {

using test::ReadAll;
using test::WriteAll;

// A document root with a few files, and our HTTP server over it.
class HttpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FBody = "Products\n\tNew release;notes.txt\n";
    for (int i = 0; i < 3000; ++i) FBig += "line " + std::to_string(i) + "\n";
    WriteAll(FRoot.File("news.inf"), FBody);
    WriteAll(FRoot.File("big.txt"), FBig);
    FServer = std::make_unique<test::THttpServer>(FRoot.Path());
    ASSERT_TRUE(FServer->Ok()) << "python3 http server did not start";
  }
  TTransferRequest Request(const std::string& path) {
    TTransferRequest r;
    r.Url = FServer->Url(path);
    r.TimeoutMs = 4000;
    return r;
  }

  test::TTempDir FRoot, FOut;
  std::string FBody, FBig;
  std::unique_ptr<test::THttpServer> FServer;
  TTransfer FTransfer;
};

TEST_F(HttpTransferTest, GetIntoMemoryAndFile) {
  TTransferResult got = FTransfer.Get(Request("/files/news.inf"));
  EXPECT_EQ(got.Status, 200);
  EXPECT_EQ(got.Body, FBody);
  EXPECT_EQ(got.ContentLength, static_cast<std::int64_t>(FBody.size()));
  EXPECT_EQ(got.Bytes, FBody.size());

  const std::string target = FOut.File("news.inf");
  WriteAll(target, "old news");
  got = FTransfer.GetFile(Request("/files/big.txt"), target);
  EXPECT_EQ(got.Bytes, FBig.size());
  EXPECT_EQ(ReadAll(target), FBig);
  // Nothing but the target is left in its directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FOut.Path()), {}), 1);

  // A replaced file keeps its permissions; a new one gets the umask's.
  namespace fs = std::filesystem;
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  FTransfer.GetFile(Request("/files/news.inf"), target);
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  FTransfer.GetFile(Request("/files/news.inf"), FOut.File("new.inf"));
  EXPECT_EQ(static_cast<mode_t>(fs::status(FOut.File("new.inf")).permissions()), 0666 & ~mask);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

int PartFilesIn(const std::string& dir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().find(".part-") != std::string::npos) ++n;
  return n;
}

// Runs the transfer expecting a failure of the given kind; returns its message.
template <typename F>
std::string Failure(F&& transfer, ETransferError::TKind kind) {
  try {
    transfer();
  } catch (const ETransferError& e) {
    EXPECT_EQ(e.Kind(), kind) << e.what();
    return e.what();
  }
  ADD_FAILURE() << "the transfer succeeded";
  return "";
}

TEST_F(HttpTransferTest, FailedDownloadsLeaveTheTargetAsItWas) {
  const std::string target = FOut.File("news.inf");
  WriteAll(target, "old news");
  // An error status with a body: the body never becomes the file.
  std::string message = Failure([&] { FTransfer.GetFile(Request("/status/404"), target); },
                                ETransferError::HttpStatus);
  EXPECT_NE(message.find(FServer->Url("/status/404")), std::string::npos) << message;
  EXPECT_NE(message.find("404"), std::string::npos) << message;
  // The connection drops after half of the announced length.
  message = Failure([&] { FTransfer.GetFile(Request("/cut/big.txt"), target); },
                    ETransferError::Incomplete);
  EXPECT_NE(message.find("/cut/big.txt"), std::string::npos) << message;
  // Into memory the same failure, not a short body.
  Failure([&] { FTransfer.Get(Request("/cut/big.txt")); }, ETransferError::Incomplete);
  EXPECT_EQ(ReadAll(target), "old news");
  EXPECT_EQ(PartFilesIn(FOut.Path()), 0);
}

TEST_F(HttpTransferTest, ErrorStatusCanBeReceivedOnRequest) {
  TTransferRequest r = Request("/status/503");
  try {
    FTransfer.Get(r);
    ADD_FAILURE() << "503 accepted";
  } catch (const ETransferError& e) {
    EXPECT_EQ(e.Status(), 503);
  }
  r.FailOnHttpError = false;
  const TTransferResult got = FTransfer.Get(r);
  EXPECT_EQ(got.Status, 503);
  EXPECT_NE(got.Body.find("Status 503"), std::string::npos);
}

TEST_F(HttpTransferTest, BodyWithoutLengthReportsTotalZero) {
  std::uint64_t lastReceived = 0, lastTotal = 99;
  int blocks = 0;
  TTransferRequest r = Request("/nolength/big.txt");
  r.OnProgress = [&](std::uint64_t received, std::uint64_t total) {
    EXPECT_GT(received, lastReceived);
    lastReceived = received;
    lastTotal = total;
    ++blocks;
    return true;
  };
  const TTransferResult got = FTransfer.Get(r);
  EXPECT_EQ(got.Body, FBig);
  EXPECT_EQ(got.ContentLength, -1);
  EXPECT_EQ(lastTotal, 0u);
  EXPECT_EQ(lastReceived, FBig.size());
  EXPECT_GE(blocks, 1);
}

TEST_F(HttpTransferTest, RedirectIsFollowed) {
  const TTransferResult got = FTransfer.Get(Request("/redirect/files/news.inf"));
  EXPECT_EQ(got.Body, FBody);
  EXPECT_EQ(got.EffectiveUrl, FServer->Url("/files/news.inf"));
}

// http and https only: a server must not send a download on to another protocol.
TEST_F(HttpTransferTest, RedirectToAnotherSchemeIsRefusedByName) {
  const std::string ftp = "ftp://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/x";
  const std::string message =
      Failure([&] { FTransfer.Get(Request("/redirect/x?" + ftp)); }, ETransferError::BadRequest);
  EXPECT_NE(message.find("redirect to the ftp scheme refused"), std::string::npos) << message;
}

TEST_F(HttpTransferTest, SlowServerTimesOutWhileThePumpKeepsRunning) {
  TTransferRequest r = Request("/slow/5000/news.inf");
  r.TimeoutMs = 600;
  long longestGapMs = 0;
  auto last = std::chrono::steady_clock::now();
  r.Pump = [&] {
    const auto now = std::chrono::steady_clock::now();
    longestGapMs = std::max<long>(
        longestGapMs, std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
    last = now;
    return true;
  };
  const auto start = std::chrono::steady_clock::now();
  const std::string message = Failure([&] { FTransfer.Get(r); }, ETransferError::Timeout);
  const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  EXPECT_GE(tookMs, 550);
  EXPECT_LT(tookMs, 3000);
  EXPECT_NE(message.find("600 ms"), std::string::npos) << message;
  // Generous against a loaded machine; the pump's own contract is 20 ms.
  EXPECT_LE(longestGapMs, 60);
  // A transfer that keeps receiving is not cut by the same time-out.
  r = Request("/drip/30/big.txt");
  r.TimeoutMs = 600;
  EXPECT_EQ(FTransfer.Get(r).Body.size(), FBig.size());
}

TEST_F(HttpTransferTest, CancelFromProgressOrPump) {
  const std::string target = FOut.File("big.txt");
  WriteAll(target, "old");
  TTransferRequest r = Request("/drip/5/big.txt");
  int blocks = 0;
  r.OnProgress = [&](std::uint64_t, std::uint64_t total) {
    EXPECT_EQ(total, FBig.size());
    return ++blocks < 1;
  };
  Failure([&] { FTransfer.GetFile(r, target); }, ETransferError::Cancelled);
  EXPECT_EQ(blocks, 1);
  // Cancel while waiting for a server that has not answered yet.
  r = Request("/slow/5000/big.txt");
  int pumps = 0;
  r.Pump = [&] { return ++pumps < 5; };
  const auto start = std::chrono::steady_clock::now();
  Failure([&] { FTransfer.GetFile(r, target); }, ETransferError::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(PartFilesIn(FOut.Path()), 0);
  // The client is usable again afterwards.
  EXPECT_EQ(FTransfer.Get(Request("/files/news.inf")).Body, FBody);
}

TEST_F(HttpTransferTest, PostSendsBodyAndContentType) {
  TTransferRequest r = Request("/echo");
  r.PostBody = "user=a%20b&ver=2";
  const std::string echo = FTransfer.Get(r).Body;
  EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1", 0), 0u) << echo;
  EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_NE(echo.find("Cache-Control: no-cache"), std::string::npos);
  EXPECT_EQ(echo.substr(echo.size() - r.PostBody->size()), *r.PostBody);
}

TEST_F(HttpTransferTest, RefusedRequestsNameTheirReason) {
  TTransferRequest r = Request("/files/news.inf");
  r.Url = "file:///etc/passwd";
  EXPECT_NE(Failure([&] { FTransfer.Get(r); }, ETransferError::BadRequest).find("file"),
            std::string::npos);
  r = Request("/files/news.inf");
  r.Proxy = "127.0.0.1";
  r.ProxyPort = 0;  // what a port typed as "abc" becomes
  EXPECT_NE(Failure([&] { FTransfer.Get(r); }, ETransferError::BadRequest).find("proxy port 0"),
            std::string::npos);
  // Nobody listens there; the password in the URL never shows in the message.
  r.Proxy.clear();
  r.Url = "http://lw:secret@127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/x";
  const std::string message = Failure([&] { FTransfer.Get(r); }, ETransferError::Connect);
  EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  EXPECT_NE(message.find("http://127.0.0.1:"), std::string::npos) << message;
}

TEST_F(HttpTransferTest, ProxyCarriesTheRequest) {
  test::TTinyProxy proxy(FOut.Path());
  ASSERT_TRUE(proxy.Ok()) << "tinyproxy did not start";
  TTransferRequest r = Request("/echo");
  r.Proxy = "127.0.0.1";
  r.ProxyPort = proxy.Port();
  const std::string echo = FTransfer.Get(r).Body;
  // tinyproxy marks what it forwards; the log names the request too.
  EXPECT_NE(echo.find("tinyproxy"), std::string::npos) << echo;
  EXPECT_NE(proxy.Log().find(FServer->Url("/echo")), std::string::npos) << proxy.Log();
  // The proxy given as a URL with its port works the same.
  r.Proxy = "http://127.0.0.1:" + std::to_string(proxy.Port());
  r.ProxyPort = -1;
  EXPECT_NE(FTransfer.Get(r).Body.find("tinyproxy"), std::string::npos);
  // No proxy: straight to the server.
  EXPECT_EQ(FTransfer.Get(Request("/echo")).Body.find("tinyproxy"), std::string::npos);
  // A proxy that is not there is a connection failure, not a direct fetch.
  r.Proxy = "127.0.0.1";
  r.ProxyPort = test::FreeLoopbackPort();
  Failure([&] { FTransfer.Get(r); }, ETransferError::Connect);
}

// pyftpdlib over a root with a file in a sub-directory.
class FtpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(FRoot.File("pub/updates"));
    for (int i = 0; i < 20000; ++i) FData += static_cast<char>(i * 7);
    WriteAll(FRoot.File("pub/updates/lw.cab"), FData);
    WriteAll(FRoot.File("top.txt"), "top");
    FServer = std::make_unique<test::TFtpServer>(FRoot.Path());
    ASSERT_TRUE(FServer->Ok()) << "pyftpdlib did not start";
  }
  test::TTempDir FRoot, FOut;
  std::string FData;
  std::unique_ptr<test::TFtpServer> FServer;
  TTransfer FTransfer;
};

TEST_F(FtpTransferTest, PassiveGetWithDirectoryAndSize) {
  TTransferRequest r;
  r.Url = FServer->Url("/lw.cab");
  r.FtpDirectory = "pub/updates";
  r.TimeoutMs = 4000;
  std::uint64_t total = 0;
  r.OnProgress = [&](std::uint64_t, std::uint64_t t) {
    total = t;
    return true;
  };
  EXPECT_EQ(FTransfer.RemoteSize(r), static_cast<std::int64_t>(FData.size()));
  const std::string target = FOut.File("lw.cab");
  const TTransferResult got = FTransfer.GetFile(r, target);
  EXPECT_EQ(ReadAll(target), FData);
  EXPECT_EQ(got.ContentLength, static_cast<std::int64_t>(FData.size()));
  EXPECT_EQ(total, FData.size());
  // Absolute directory, Windows separators, a login, active mode.
  r.Url = "ftp://lw:secret@127.0.0.1:" + std::to_string(FServer->Port()) + "/x/lw.cab";
  r.FtpDirectory = "\\pub\\updates";
  r.FtpPassive = false;
  EXPECT_EQ(FTransfer.Get(r).Body, FData);
  // The directory written in the URL works without FtpDirectory.
  r.FtpDirectory.clear();
  r.Url = FServer->Url("/pub/updates/lw.cab");
  EXPECT_EQ(FTransfer.Get(r).Body, FData);
}

TEST_F(FtpTransferTest, MissingFileOrDirectoryIsNotFound) {
  TTransferRequest r;
  r.Url = FServer->Url("/nothere.cab");
  r.TimeoutMs = 4000;
  Failure([&] { FTransfer.Get(r); }, ETransferError::NotFound);
  Failure([&] { FTransfer.RemoteSize(r); }, ETransferError::NotFound);
  r.Url = FServer->Url("/lw.cab");
  r.FtpDirectory = "no/such/dir";
  const std::string target = FOut.File("lw.cab");
  Failure([&] { FTransfer.GetFile(r, target); }, ETransferError::NotFound);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(PartFilesIn(FOut.Path()), 0);
}

}  // namespace
}  // namespace lw
