#include "RemoteTuning.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/DVR.h"
#include "stage/debug.h"
#include "stage/services_desktop.h"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

namespace app {

namespace fs = std::filesystem;

#ifdef __EMSCRIPTEN__

// A browser offers no waiting fetch on the main thread, so the page fetches remote.json from
// its own origin before the game starts (within the same time limit) and, when it got status
// 200, leaves the text in the file kPageAnswerPath (Module.FS.writeFile in preRun); no file
// means the server was not reached. The address given is the page's own, so it is not used.
HttpAnswer HttpGet(const std::string&, long) {
  HttpAnswer a;
  std::ifstream in(kPageAnswerPath, std::ios::binary);
  if (!in) {
    a.error = "the page got no answer";
    return a;
  }
  std::ostringstream text;
  text << in.rdbuf();
  a.body = text.str();
  a.ok = a.body.size() <= kMaxRemoteBytes;
  if (!a.ok) a.error = "the answer is longer than " + std::to_string(kMaxRemoteBytes) + " bytes";
  return a;
}

#else

namespace {

struct Sink {
  std::string body;
  bool tooLong = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink.body.size() + n > kMaxRemoteBytes) {
    sink.tooLong = true;
    return 0;  // ends the transfer
  }
  sink.body.append(data, n);
  return n;
}

}  // namespace

HttpAnswer HttpGet(const std::string& url, long timeoutMs) {
  HttpAnswer a;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    a.error = "only http:// and https:// addresses are read";
    return a;
  }
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    a.error = "libcurl cannot start";
    return a;
  }
  Sink sink;
  char why[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Only the address given: no other protocol, no redirect elsewhere, certificates checked.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "flipkicks");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (sink.tooLong)
    a.error = "the answer is longer than " + std::to_string(kMaxRemoteBytes) + " bytes";
  else if (rc == CURLE_OPERATION_TIMEDOUT)
    a.error = "no answer within " + std::to_string(timeoutMs) + " ms";
  else if (rc != CURLE_OK)
    a.error = why[0] ? why : curl_easy_strerror(rc);
  else if (status != 200)
    a.error = "status " + std::to_string(status);
  else {
    a.ok = true;
    a.body = std::move(sink.body);
  }
  return a;
}

#endif

std::string RemoteCachePath(const std::string& dataDir) {
  return (fs::path(dataDir) / "remote-cache.json").string();
}

namespace {

// The text of the JSON object in `path`; empty when there is none.
std::string ReadObject(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() ? j.dump() : "";
}

// Written beside and moved into place, so a game killed mid-write keeps the previous answer.
bool WriteCache(const std::string& path, const std::string& values, std::string& error) {
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << values << '\n';
    out.flush();
    if (!out) {
      error = "cannot write " + temp;
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) error = "cannot move " + temp + " to " + path + ": " + ec.message();
  return !ec;
}

}  // namespace

RemoteTuning FetchRemoteTuning(const std::string& url, const std::string& dataDir, long timeoutMs) {
  RemoteTuning t;
  const HttpAnswer answer = HttpGet(url, timeoutMs);
  const std::string cache = RemoteCachePath(dataDir);
  if (answer.ok) {
    const nlohmann::json j = nlohmann::json::parse(answer.body, nullptr, false);
    if (j.is_object()) {
      t.values = j.dump(1);
      t.source = "server";
      t.notes.push_back("read the tuning from " + url);
      std::string error;
      if (!WriteCache(cache, t.values, error)) t.notes.push_back("the answer is not kept: " + error);
      return t;
    }
    t.notes.push_back(url + ": the answer is not a JSON object");
  } else {
    t.notes.push_back(url + ": " + answer.error);
  }
  t.values = ReadObject(cache);
  if (!t.values.empty()) {
    t.source = "cache";
    t.notes.push_back("using the last good answer, kept in " + cache);
  } else {
    t.notes.push_back("no good answer kept in " + cache + "; the compiled-in defaults apply");
  }
  return t;
}

void LogTuning(stage::DesktopPublisher& publisher, stage::Log& log) {
  using kicks::DVR;
  using Type = stage::DesktopPublisher::RemoteType;
  DVR::EnsureLoaded();
  struct Row {
    const char* name;
    std::variant<std::int64_t*, double*, bool*> field;
  };
  const Row rows[] = {
      {"I_INT_LEVEL_START", &DVR::INT_LEVEL_START},
      {"I_INTERSTITIAL_INTERVAL", &DVR::INTERSTITIAL_INTERVAL},
      {"F_SPEED_MULTIPLIER", &DVR::SPEED_MULTIPLIER},
      {"B_ENABLE_IDFA", &DVR::ENABLE_IDFA},
      {"B_ENABLE_GDPR", &DVR::ENABLE_GDPR},
      {"I_LEVEL_STORAGE", &DVR::LEVEL_STORAGE},
      {"B_BANNER_BOTTOM", &DVR::BANNER_BOTTOM},
      {"I_META_BUTTON", &DVR::META_BUTTON},
      {"I_META_FORCED", &DVR::META_FORCED},
      {"I_REWIND_RV_BUTTON", &DVR::REWIND_RV_BUTTON},
      {"B_META_CASH", &DVR::META_CASH},
  };
  for (const Row& r : rows) {
    // The value as read, before DVR's checks: a source that serves the name answers with its
    // own value whatever the default asked with, so a refused value shows as a difference.
    std::string inEffect, asRead;
    Type type = Type::Int;
    std::visit(
        [&](auto* field) {
          using T = std::remove_pointer_t<decltype(field)>;
          std::ostringstream a, b;
          if constexpr (std::is_same_v<T, bool>) {
            type = Type::Bool;
            a << std::boolalpha << *field;
            b << std::boolalpha << publisher.GetRemoteBool(r.name, *field);
          } else if constexpr (std::is_same_v<T, double>) {
            type = Type::Double;
            a << *field;
            b << publisher.GetRemoteDouble(r.name, *field);
          } else {
            a << *field;
            b << publisher.GetRemoteInt(r.name, *field);
          }
          inEffect = a.str();
          asRead = b.str();
        },
        r.field);
    const std::string source = publisher.RemoteSource(r.name, type);
    std::string line = "[Tuning] ";
    line.append(r.name).append(" = ").append(inEffect).append(" (");
    if (source != "default" && inEffect != asRead)
      line.append("default; the ").append(source).append(" value ").append(asRead).append(" is refused");
    else
      line.append(source);
    log.Write(stage::Log::Level::Info, line.append(")"));
  }
}

}  // namespace app
