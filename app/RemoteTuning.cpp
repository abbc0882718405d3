#include "RemoteTuning.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <type_traits>
#include <variant>

#include "core/DVR.h"
#include "stage/debug.h"
#include "stage/services_desktop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <curl/curl.h>
#endif

namespace app {

namespace fs = std::filesystem;

namespace {

bool IsHttpUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

#ifdef __EMSCRIPTEN__

// The page fetches remote.json from its own origin before it starts the game (a browser offers
// no waiting fetch on the main thread) and leaves the text in Module.kicksRemoteText; anything
// else there (undefined: no answer in time, or not status 200) means the server was not reached.
EM_JS(char*, kicks_page_remote_text, (), {
  var t = Module.kicksRemoteText;
  if (typeof t != = 'string') return 0;
  var n = lengthBytesUTF8(t) + 1;
  var p = _malloc(n);
  stringToUTF8(t, p, n);
  return p;
});

HttpAnswer HttpGet(const std::string&, long) {
  HttpAnswer a;
  char* text = kicks_page_remote_text();
  if (!text) {
    a.error = "the page got no answer";
    return a;
  }
  a.body = text;
  free(text);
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
  if (!IsHttpUrl(url)) {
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

nlohmann::json ReadObject(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() ? j : nlohmann::json();
}

// Written beside and moved into place, so a game killed mid-write keeps the previous answer.
bool WriteCache(const std::string& path, const nlohmann::json& values, std::string& error) {
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << values.dump(1) << '\n';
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
    nlohmann::json j = nlohmann::json::parse(answer.body, nullptr, false);
    if (j.is_object()) {
      t.values = std::move(j);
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
  if (t.values.is_object()) {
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
    const std::string from = source != "default" && inEffect != asRead
                                 ? "default; the " + source + " value " + asRead + " is refused"
                                 : source;
    log.Write(stage::Log::Level::Info,
              "[Tuning] " + std::string(r.name) + " = " + inEffect + " (" + from + ")");
  }
}

}  // namespace app
