// Remote tuning from a server (`--remote-url`): the tuning variables as a JSON object shaped as
// remote.json, fetched over HTTP once at start with a time limit. The last good answer is kept
// in the data directory (remote-cache.json) and used when the server cannot be reached or
// answers with something that is not a JSON object; without one the compiled-in defaults
// apply. The values then pass the same checks as every other remote value (DVR's, at first
// use), and `--remote` still wins over them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stage {
class DesktopPublisher;
class Log;
}  // namespace stage

namespace app {

/// The time a server has to answer, connection included.
constexpr long kRemoteTimeoutMs = 2000;
/// A longer answer is not a tuning object; it is cut off and refused.
constexpr std::size_t kMaxRemoteBytes = std::size_t{64} * 1024;

struct HttpAnswer {
  bool ok = false;    // a whole answer with status 200
  std::string body;   // when ok
  std::string error;  // why not, for the log ("timed out after 2000 ms", "status 404")
};

/// In the browser: where the page leaves the answer it fetched from its own origin before the
/// game started (Module.FS.writeFile in preRun, only on status 200 within kRemoteTimeoutMs).
constexpr const char* kPageAnswerPath = "/page-remote.json";

/// GET `url` (http:// or https:// only) within `timeoutMs`. Desktop: libcurl; the browser:
/// the text at kPageAnswerPath.
HttpAnswer HttpGet(const std::string& url, long timeoutMs);

struct RemoteTuning {
  std::string values;              // the text of the JSON object in use; empty when none (the defaults)
  std::string source;              // "server", "cache", or empty for the defaults
  std::vector<std::string> notes;  // what happened, for the log
};

/// Fetches the tuning at `url`, keeping a good answer in `dataDir`/remote-cache.json, or falls
/// back to that cache, then to none.
RemoteTuning FetchRemoteTuning(const std::string& url, const std::string& dataDir,
                               long timeoutMs = kRemoteTimeoutMs);

/// The cache file of FetchRemoteTuning in `dataDir`.
std::string RemoteCachePath(const std::string& dataDir);

/// Writes the tuning in effect to `log`, one "[Tuning] NAME = VALUE (source)" line per
/// variable; loads it first (the values are fetched once per run of the game).
void LogTuning(stage::DesktopPublisher& publisher, stage::Log& log);

}  // namespace app
