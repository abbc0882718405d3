// Tuning from a server (--remote-url) against a server of the test's own on 127.0.0.1: a good
// object is used and kept; a broken answer, a server too slow for the time limit and no server
// at all fall back to the kept answer, then to the compiled-in defaults; every value passes
// the same checks as --remote, --remote still wins, and the log says where each came from.
#ifndef __EMSCRIPTEN__  // the browser's answer comes from the page

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Cli.h"
#include "GameSession.h"
#include "RemoteTuning.h"
#include "core/DVR.h"
#include "stage/engine.h"
#include "temp_dir.h"

namespace app {
namespace {

// Listens on 127.0.0.1 at a free port and answers every request the same way; a slow server
// reads the request and then holds the connection without a word until the client gives up.
class LocalServer {
 public:
  LocalServer(std::string status, std::string body, bool slow = false)
      : status_(std::move(status)), body_(std::move(body)), slow_(slow) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listen_, 4) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
        pipe(wake_) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LocalServer() {
    if (thread_.joinable()) {
      (void)!write(wake_[1], "x", 1);
      thread_.join();
    }
    for (int fd : {listen_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/remote.json"; }
  int requests() const { return requests_; }

 private:
  // Waits for `fd` to be readable; false when the test is ending.
  bool Readable(int fd) const {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    return poll(p, 2, -1) > 0 && !(p[1].revents & POLLIN);
  }
  void Serve() {
    while (Readable(listen_)) {
      const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++requests_;
      std::string request;
      char chunk[1024];
      while (request.find("\r\n\r\n") == std::string::npos && Readable(client)) {
        const ssize_t got = read(client, chunk, sizeof chunk);
        if (got <= 0) break;
        request.append(chunk, std::size_t(got));
      }
      if (slow_) {
        // Silent until the client closes its end (a read of nothing) or the test ends.
        while (Readable(client) && read(client, chunk, sizeof chunk) > 0) {
        }
      } else {
        const std::string answer =
            "HTTP/1.1 " + status_ +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body_.size()) +
            "\r\nConnection: close\r\n\r\n" + body_;
        (void)!send(client, answer.data(), answer.size(),
                    MSG_NOSIGNAL);  // a client that hung up early is no signal
      }
      close(client);
    }
  }

  std::string status_, body_;
  bool slow_;
  int listen_ = -1, wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// A loopback address where nothing listens: a port the system handed out, then let go.
std::string NoServerUrl() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  (void)bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/remote.json";
}

const char* const kGood = R"({"I_LEVEL_STORAGE": 2, "F_SPEED_MULTIPLIER": 1.5, "B_META_CASH": true})";

std::vector<std::string> TuningLines(stage::Engine& engine) {
  std::vector<std::string> lines;
  for (const auto& line : engine.log().lines())
    if (line.text.rfind("[Tuning] ", 0) == 0) lines.push_back(line.text);
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class RemoteUrl : public ::testing::Test {
 protected:
  void SetUp() override { kicks::DVR::ResetForTests(); }
  void TearDown() override { kicks::DVR::ResetForTests(); }

  // A game session as the front ends open it, reading its tuning from `url`.
  std::unique_ptr<GameSession> Open(const std::string& url, std::vector<std::string> remotes = {}) {
    kicks::DVR::ResetForTests();
    Options options;
    options.dataDir = dir.File("data");
    options.remoteUrl = url;
    options.remotes = std::move(remotes);
    std::unique_ptr<GameSession> session = OpenSession(options, nullptr, 540, 960, err);
    EXPECT_NE(session, nullptr) << err.str();
    return session;
  }

  kicks::test::TempDir dir;
  std::ostringstream err;
};

TEST_F(RemoteUrl, AGoodObjectIsUsedKeptAndLoggedWithWhereEachValueCameFrom) {
  LocalServer server("200 OK", kGood);
  std::unique_ptr<GameSession> session = Open(server.url(), {"I_META_BUTTON=7", "I_LEVEL_STORAGE=3"});
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(kicks::DVR::LEVEL_STORAGE, 3) << "--remote wins over the server";
  EXPECT_EQ(kicks::DVR::SPEED_MULTIPLIER, 1.5);
  EXPECT_TRUE(kicks::DVR::META_CASH);
  const std::vector<std::string> lines = TuningLines(*session->engine);
  EXPECT_TRUE(Has(lines, "[Tuning] read the tuning from " + server.url()));
  EXPECT_TRUE(Has(lines, "[Tuning] F_SPEED_MULTIPLIER = 1.5 (server)"));
  EXPECT_TRUE(Has(lines, "[Tuning] B_META_CASH = true (server)"));
  EXPECT_TRUE(Has(lines, "[Tuning] I_LEVEL_STORAGE = 3 (command line)"));
  EXPECT_TRUE(Has(lines, "[Tuning] I_META_BUTTON = 7 (command line)"));
  EXPECT_TRUE(Has(lines, "[Tuning] I_INT_LEVEL_START = 3 (default)"));
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" = ") != l.npos; }),
      11);
  EXPECT_EQ(err.str(), "");

  const nlohmann::json kept = nlohmann::json::parse(std::ifstream(RemoteCachePath(dir.File("data"))));
  EXPECT_EQ(kept, nlohmann::json::parse(kGood));
}

TEST_F(RemoteUrl, WithoutAGoodAnswerTheKeptOneIsUsedThenTheDefaults) {
  {
    LocalServer good("200 OK", kGood);
    ASSERT_EQ(FetchRemoteTuning(good.url(), dir.File("")).source, "server");
  }
  const std::string cached = RemoteCachePath(dir.File(""));
  struct Case {
    const char* what;
    std::unique_ptr<LocalServer> server;  // none: nothing listens
    const char* note;                     // why the server's answer was not used
  };
  Case cases[] = {
      {"not JSON", std::make_unique<LocalServer>("200 OK", "{\"I_LEVEL_STORAGE\": "), "is not a JSON object"},
      {"an array", std::make_unique<LocalServer>("200 OK", "[1, 2]"), "is not a JSON object"},
      {"status 404", std::make_unique<LocalServer>("404 Not Found", kGood), "status 404"},
      {"too long", std::make_unique<LocalServer>("200 OK", std::string(kMaxRemoteBytes + 1, ' ')),
       "longer than"},
      {"too slow", std::make_unique<LocalServer>("200 OK", kGood, true), "no answer within 2000 ms"},
      {"no server", nullptr, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string url = c.server ? c.server->url() : NoServerUrl();
    const RemoteTuning t = FetchRemoteTuning(url, dir.File(""));
    EXPECT_EQ(t.source, "cache");
    EXPECT_EQ(nlohmann::json::parse(t.values), nlohmann::json::parse(kGood));
    ASSERT_EQ(t.notes.size(), 2u);
    EXPECT_NE(t.notes[0].find(c.note), std::string::npos) << t.notes[0];
    EXPECT_EQ(t.notes[1], "using the last good answer, kept in " + cached);
    if (c.server) {
      EXPECT_EQ(c.server->requests(), 1);
    }
  }
  EXPECT_EQ(nlohmann::json::parse(std::ifstream(cached)), nlohmann::json::parse(kGood))
      << "a bad answer is not kept";

  // The game plays the kept answer, and says so.
  {
    std::unique_ptr<GameSession> session = Open(NoServerUrl());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(kicks::DVR::LEVEL_STORAGE, 1) << "the session's own data directory has nothing kept yet";
  }
  std::filesystem::copy_file(cached, RemoteCachePath(dir.File("data")),
                             std::filesystem::copy_options::overwrite_existing);
  std::unique_ptr<GameSession> session = Open(NoServerUrl());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(kicks::DVR::LEVEL_STORAGE, 2);
  EXPECT_TRUE(Has(TuningLines(*session->engine), "[Tuning] I_LEVEL_STORAGE = 2 (cache)"));
  EXPECT_NE(err.str().find("--remote-url"), std::string::npos) << "the fallback is told on standard error";
}

TEST_F(RemoteUrl, NoAnswerAndNothingKeptPlaysTheDefaultsNotRemoteJson) {
  std::filesystem::create_directories(dir.File("data"));
  std::ofstream(dir.File("data/remote.json")) << R"({"I_LEVEL_STORAGE": 4})";
  std::unique_ptr<GameSession> session = Open(NoServerUrl());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(kicks::DVR::LEVEL_STORAGE, 1);
  const std::vector<std::string> lines = TuningLines(*session->engine);
  EXPECT_TRUE(Has(lines, "[Tuning] I_LEVEL_STORAGE = 1 (default)"));
  EXPECT_TRUE(Has(lines, "[Tuning] no good answer kept in " + RemoteCachePath(dir.File("data")) +
                             "; the compiled-in defaults apply"));
}

// The server's values meet the same checks as every remote value: out of range, the default.
TEST_F(RemoteUrl, AServerValueOutOfRangeIsRefusedAsARemoteOneIs) {
  LocalServer server("200 OK",
                     R"({"I_INTERSTITIAL_INTERVAL": -5, "F_SPEED_MULTIPLIER": 0.01, "I_META_FORCED": 6})");
  std::unique_ptr<GameSession> session = Open(server.url());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(kicks::DVR::INTERSTITIAL_INTERVAL, 45);
  EXPECT_EQ(kicks::DVR::SPEED_MULTIPLIER, 1.0);
  EXPECT_EQ(kicks::DVR::META_FORCED, 6);
  // Each refusal is one line where the player sees it, as for --remote.
  const std::string said = err.str();
  EXPECT_NE(said.find("I_INTERSTITIAL_INTERVAL"), std::string::npos) << said;
  EXPECT_NE(said.find("F_SPEED_MULTIPLIER"), std::string::npos) << said;
  const std::vector<std::string> lines = TuningLines(*session->engine);
  EXPECT_TRUE(Has(lines, "[Tuning] I_INTERSTITIAL_INTERVAL = 45 (default)"));
  EXPECT_TRUE(Has(lines, "[Tuning] F_SPEED_MULTIPLIER = 1 (default)"));
  EXPECT_TRUE(Has(lines, "[Tuning] I_META_FORCED = 6 (server)"));
}

TEST(HttpGet, OnlyWebAddressesAreRead) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/remote.json", "remote.json", ""}) {
    const HttpAnswer a = HttpGet(url, 200);
    EXPECT_FALSE(a.ok) << url;
    EXPECT_EQ(a.error, "only http:// and https:// addresses are read") << url;
  }
}

}  // namespace
}  // namespace app

#endif
