/*
 * Plays many headless games with a bot on one or two tunings and writes a report comparing them.
 * RunSimulate checks the tunings, forks workers that play the jobs, reads their JSON lines back
 * and writes report.json, levels.csv and index.html from the merged runs. A PlayerRun reaches the
 * parent only as a line in a part file, so ToJson and FromJson must agree. A player has the same
 * seed on each tuning, so that the tunings are compared on equal draws. The last sample of an
 * incomplete run is the level it hung in, which the statistics leave out.
 */
#include "Simulate.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Bot.h"
#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/services.h"
#include "stage/services_desktop.h"

namespace app {

namespace fs = std::filesystem;
using nlohmann::json;
using Outcome = LevelSample::Outcome;

namespace {

// Debian's libjs-chart.js (scripts/setup installs it), then the npm package's layout.
const char* const kChartJsPaths[] = {"/usr/share/javascript/chart.js/chart.min.js",
                                     "/usr/share/nodejs/chart.js/dist/chart.min.js"};

constexpr int kChoices = 6;  // the finish choices ChoiceForLevel cycles through

// These names go into the part files and the CSV. OutcomeFromName must know them too, as it turns
// an unfamiliar name into None without complaint.
const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Sold:
      return "sold";
    case Outcome::Kept:
      return "kept";
    case Outcome::None:
      break;
  }
  return "none";
}

Outcome OutcomeFromName(const std::string& s) {
  if (s == "sold") return Outcome::Sold;
  if (s == "kept") return Outcome::Kept;
  return Outcome::None;
}

// The keys have to match those FromJson reads, or the players are lost on the way to the parent.
// `remote` is an array of [name, value] pairs rather than an object, which keeps the order of
// RemoteValues; a JSON object here would sort the names.
json ToJson(const PlayerRun& run) {
  json levels = json::array();
  for (const LevelSample& l : run.levels)
    levels.push_back({{"level", l.level},
                      {"gameLevel", l.gameLevel},
                      {"coins", l.coins},
                      {"price", l.price},
                      {"moneyLevel", l.moneyLevel},
                      {"incomeLevel", l.incomeLevel},
                      {"outcome", OutcomeName(l.outcome)},
                      {"rewardedWatched", l.rewardedWatched},
                      {"rewardedClosed", l.rewardedClosed},
                      {"interstitials", l.interstitials},
                      {"shoe", l.shoe},
                      {"decision", l.decision}});
  json remote = json::array();
  for (const auto& [name, value] : run.remote) remote.push_back({name, value});
  return {{"tuning", run.tuning},     {"player", run.player}, {"seed", run.seed},
          {"complete", run.complete}, {"levels", levels},     {"remote", remote}};
}

// Throws json::exception on a missing key or a wrong type; ReadRuns catches it and drops that
// player.
PlayerRun FromJson(const json& j) {
  PlayerRun run;
  run.tuning = j.at("tuning").get<int>();
  run.player = j.at("player").get<int>();
  run.seed = j.at("seed").get<std::uint32_t>();
  run.complete = j.at("complete").get<bool>();
  for (const json& l : j.at("levels")) {
    LevelSample s;
    s.level = l.at("level").get<int>();
    s.gameLevel = l.at("gameLevel").get<int>();
    s.coins = l.at("coins").get<double>();
    s.price = l.at("price").get<int>();
    s.moneyLevel = l.at("moneyLevel").get<int>();
    s.incomeLevel = l.at("incomeLevel").get<int>();
    s.outcome = OutcomeFromName(l.at("outcome").get<std::string>());
    s.rewardedWatched = l.at("rewardedWatched").get<int>();
    s.rewardedClosed = l.at("rewardedClosed").get<int>();
    s.interstitials = l.at("interstitials").get<int>();
    s.shoe = l.at("shoe").get<std::string>();
    s.decision = l.at("decision").get<std::string>();
    run.levels.push_back(std::move(s));
  }
  for (const json& r : j.at("remote"))
    run.remote.emplace_back(r.at(0).get<std::string>(), r.at(1).get<std::string>());
  return run;
}

std::vector<std::pair<std::string, std::string>> RemoteValues() {
  using kicks::DVR;
  // Keeps a value as JSON text, `true` for a bool or `3` for an int, so TuningReport can parse it
  // back to its own type.
  auto num = [](auto v) { return json(v).dump(); };
  return {{"I_INT_LEVEL_START", num(DVR::INT_LEVEL_START)},
          {"I_INTERSTITIAL_INTERVAL", num(DVR::INTERSTITIAL_INTERVAL)},
          {"F_SPEED_MULTIPLIER", num(DVR::SPEED_MULTIPLIER)},
          {"B_ENABLE_IDFA", num(DVR::ENABLE_IDFA)},
          {"B_ENABLE_GDPR", num(DVR::ENABLE_GDPR)},
          {"I_LEVEL_STORAGE", num(DVR::LEVEL_STORAGE)},
          {"B_BANNER_BOTTOM", num(DVR::BANNER_BOTTOM)},
          {"I_META_BUTTON", num(DVR::META_BUTTON)},
          {"I_META_FORCED", num(DVR::META_FORCED)},
          {"I_REWIND_RV_BUTTON", num(DVR::REWIND_RV_BUTTON)},
          {"B_META_CASH", num(DVR::META_CASH)}};
}

int Count(const std::vector<std::string>& events, const std::string& what) {
  return int(std::count(events.begin(), events.end(), what));
}

// ---- workers --------------------------------------------------------------------------------

struct Job {
  int tuning = 0;
  // Added to the base seed, so one number means the same player on each tuning.
  int player = 0;
};

/// How many cores this process may run on (taskset narrows it).
int UsableCores() {
#ifdef __EMSCRIPTEN__
  return 1;  // the browser's build has one thread and no affinity
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts the cores left to this process. The fallback below counts all that
  // are online and may get -1 from sysconf, which max turns into 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, int(sysconf(_SC_NPROCESSORS_ONLN)));
#endif
}

/// The body of a worker process: its players one after another, a JSON line each, written as
/// soon as the player is done so a crash loses only the player it happened in.
int RunWorker(const std::vector<Tuning>& tunings, const std::vector<Job>& jobs, std::uint32_t baseSeed,
              int levels, const std::string& part) {
  // Truncates, so a part file left by an earlier run cannot add its players to this one.
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) return 1;
  for (const Job& job : jobs) {
    // The seed depends on the player alone: with base seed 100, player 3 plays with 103 on A and
    // on B.
    const PlayerRun run = PlayPlayer(tunings[std::size_t(job.tuning)], job.tuning, job.player,
                                     baseSeed + std::uint32_t(job.player), levels);
    out << ToJson(run).dump() << '\n';
    out.flush();
    if (!out) return 1;
  }
  return 0;
}

// ---- statistics -----------------------------------------------------------------------------

/// Nearest-rank percentile of `v` (sorted here); 0 for no values.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // With 5 values, p 10 gives ceil(0.5) = 1, the smallest; p 50 gives ceil(2.5) = 3, the middle
  // one; p 90 gives ceil(4.5) = 5, the largest. The max keeps the rank at 1 or more, since the
  // subtraction below would wrap around for 0.
  const std::size_t rank = std::size_t(std::max(1.0, std::ceil(p / 100.0 * double(v.size()))));
  return v[std::min(rank, v.size()) - 1];
}

double Mean(const std::vector<double>& v) {
  if (v.empty()) return 0;
  double sum = 0;
  for (double x : v) sum += x;
  return sum / double(v.size());
}

// Serves one level across the players as well as all levels together. `players` therefore counts
// samples: in the totals, 10 players who finished 50 levels each give 500.
json LevelStats(const std::vector<const LevelSample*>& at) {
  std::vector<double> coins, price, money, income, watched, closed, inter;
  int kept = 0, sold = 0;
  for (const LevelSample* s : at) {
    coins.push_back(s->coins);
    price.push_back(s->price);
    money.push_back(s->moneyLevel);
    income.push_back(s->incomeLevel);
    watched.push_back(s->rewardedWatched);
    closed.push_back(s->rewardedClosed);
    inter.push_back(s->interstitials);
    kept += s->outcome == Outcome::Kept;
    sold += s->outcome == Outcome::Sold;
  }
  // At least 1, so a level nobody finished gets shares of 0 instead of a division by zero.
  const double n = std::max<double>(1, double(at.size()));
  return {{"players", at.size()},
          {"coinsP10", Percentile(coins, 10)},
          {"coinsP50", Percentile(coins, 50)},
          {"coinsP90", Percentile(coins, 90)},
          {"priceP10", Percentile(price, 10)},
          {"priceP50", Percentile(price, 50)},
          {"priceP90", Percentile(price, 90)},
          {"moneyLevelP50", Percentile(money, 50)},
          {"moneyLevelMean", Mean(money)},
          {"incomeLevelP50", Percentile(income, 50)},
          {"incomeLevelMean", Mean(income)},
          {"keptShare", kept / n},
          {"soldShare", sold / n},
          {"rewardedWatchedMean", Mean(watched)},
          {"rewardedClosedMean", Mean(closed)},
          {"interstitialsMean", Mean(inter)}};
}

// Collects the runs whose tuning equals `index`, so `index` has to be the position the workers
// were given. The samples are held as pointers into `runs`, which must not change until the
// statistics are done.
json TuningReport(const Tuning& tuning, int index, const std::vector<PlayerRun>& runs, int levels) {
  std::vector<std::vector<const LevelSample*>> byLevel(static_cast<std::size_t>(levels));
  std::vector<const LevelSample*> all;
  int incomplete = 0, played = 0;
  json remote = json::object();
  for (const PlayerRun& run : runs) {
    if (run.tuning != index) continue;
    ++played;
    if (!run.complete) ++incomplete;
    // The first run that carries values speaks for the whole tuning; a run whose scene failed to
    // load carries them too, as they are read before the scene.
    if (remote.empty())
      for (const auto& [name, value] : run.remote) remote[name] = json::parse(value);
    // By reference, because the hung level is recognised by its address. A copy would never equal
    // the last element, and the unfinished level would be counted.
    for (const LevelSample& s : run.levels) {
      // The level a player hung in has no finish to count.
      if (!run.complete && &s == &run.levels.back()) continue;
      if (s.level < 1 || s.level > levels) continue;
      byLevel[std::size_t(s.level - 1)].push_back(&s);
      all.push_back(&s);
    }
  }
  json perLevel = json::array();
  // A level without samples still gets an entry, so position l stands for level l + 1. The page
  // takes its labels from the first tuning and draws the other against them by position.
  for (int l = 0; l < levels; ++l) {
    json stats = LevelStats(byLevel[std::size_t(l)]);
    stats["level"] = l + 1;
    perLevel.push_back(std::move(stats));
  }
  // Computed from the samples themselves, not averaged over the levels, so a level that fewer
  // players finished weighs less.
  json totals = LevelStats(all);
  return {{"label", tuning.label},    {"source", tuning.source}, {"remote", remote}, {"players", played},
          {"incomplete", incomplete}, {"levels", perLevel},      {"totals", totals}};
}

// ---- output ---------------------------------------------------------------------------------

std::string CsvField(const std::string& s) {
  // Quotes only when a comma, a quote or a line break demands it, and doubles the quotes inside:
  // a,"b" becomes "a,""b""".
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

bool WriteCsv(const std::string& path, const std::vector<Tuning>& tunings,
              const std::vector<PlayerRun>& runs) {
  // A stream that failed to open ignores the writes and stays failed, so the check at the end
  // covers the opening too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "tuning,player,seed,level,game_level,coins,price,money_level,income_level,outcome,"
         "rewarded_watched,rewarded_closed,interstitials,completed,shoe,decision\n";
  for (const PlayerRun& run : runs)
    for (const LevelSample& s : run.levels) {
      // A hung level gets its row here with completed 0, while TuningReport drops it; figures
      // worked out from this table match the report only after filtering on that column.
      const bool completed = run.complete || &s != &run.levels.back();
      char coins[32];
      // A plain stream would print 1234567 as 1.23457e+06; this writes the digits out.
      std::snprintf(coins, sizeof coins, "%.0f", s.coins);
      // The label goes out unquoted, which holds as long as labels are as plain as the "A" and "B"
      // of GatherTunings.
      out << tunings[std::size_t(run.tuning)].label << ',' << run.player << ',' << run.seed << ',' << s.level
          << ',' << s.gameLevel << ',' << coins << ',' << s.price << ',' << s.moneyLevel << ','
          << s.incomeLevel << ',' << OutcomeName(s.outcome) << ',' << s.rewardedWatched << ','
          << s.rewardedClosed << ',' << s.interstitials << ',' << (completed ? 1 : 0) << ','
          << CsvField(s.shoe) << ',' << CsvField(s.decision) << '\n';
    }
  out.flush();
  return bool(out);
}

/// Text for inside a <script> element: nothing in it may close the element early.
std::string ScriptSafe(std::string s) {
  // Inside a JavaScript or JSON string the added backslash changes nothing, since an escaped slash
  // reads back as a slash. The step of 3 carries the search past the replacement.
  for (std::size_t at = 0; (at = s.find("</", at)) != std::string::npos; at += 3) s.replace(at, 2, "<\\/");
  return s;
}

// Ends inside an open script element: WritePage puts Chart.js there and kPageBody begins by
// closing it, so the three belong together in that order.
const char* const kPageHead = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Flip Kicks balance report</title>
<style>
  body { font: 15px/1.4 system-ui, sans-serif; margin: 24px auto; max-width: 1100px; color: #222; }
  h1 { font-size: 24px; margin-bottom: 4px; }
  h2 { font-size: 18px; margin: 28px 0 2px; }
  p.note { color: #666; margin: 2px 0 8px; }
  table { border-collapse: collapse; margin: 8px 0; }
  th, td { border: 1px solid #ddd; padding: 3px 10px; text-align: right; }
  th:first-child, td:first-child { text-align: left; }
  tr.differs td { background: #fff4cc; }
  .chart { position: relative; height: 340px; }
  .warn { color: #a00; font-weight: bold; }
</style>
<script>
)";

// kPageScript looks the tables and canvases up by these ids, so renaming one means changing both
// strings.
const char* const kPageBody = R"(
</script>
</head>
<body>
<h1>Flip Kicks balance report</h1>
<p class="note" id="about"></p>
<div id="warnings"></div>
<h2>Tunings</h2>
<table id="tunings"></table>
<h2>Summary</h2>
<table id="summary"></table>
<h2>Coins after each level</h2>
<p class="note">Median player, band from the 10th to the 90th percentile; logarithmic scale.</p>
<div class="chart"><canvas id="coins"></canvas></div>
<h2>Price at the finish</h2>
<p class="note">The price on the runner's tag when it crosses the finish; logarithmic scale.</p>
<div class="chart"><canvas id="price"></canvas></div>
<h2>Upgrade levels reached</h2>
<p class="note">Mean level of each upgrade after the level: solid more money at the start, dashed more income per sale.</p>
<div class="chart"><canvas id="upgrades"></canvas></div>
<h2>Shoes kept and sold</h2>
<p class="note">Share of players at each level: solid kept, dashed sold (the rest made no choice).</p>
<div class="chart"><canvas id="outcome"></canvas></div>
<h2>Advertisements per level</h2>
<p class="note">Per player: solid rewarded advertisements watched to the end, dashed interstitials.</p>
<div class="chart"><canvas id="ads"></canvas></div>
)";

// Draws every plot with Chart.js from the report island; tuning A is blue, B red.
const char* const kPageScript = R"(<script>
const report = JSON.parse(document.getElementById('report').textContent);
const colours = ['#1f6fd1', '#d1361f'];
const labels = report.tunings[0].levels.map(l => l.level);
const positive = v => (v > 0 ? v : null);

function el(tag, text) { const e = document.createElement(tag); if (text !== undefined) e.textContent = text; return e; }
function row(table, cells, head) {
  const tr = el('tr');
  cells.forEach(c => tr.appendChild(el(head ? 'th' : 'td', c)));
  table.appendChild(tr);
  return tr;
}
const fmt = v => v >= 1e4 ? Intl.NumberFormat('en', {notation: 'compact', maximumFractionDigits: 1}).format(v)
                           : (Math.round(v * 100) / 100).toString();
const pct = v => Math.round(v * 1000) / 10 + '%';

document.getElementById('about').textContent =
  report.players + ' players × ' + report.levels + ' levels, seeds ' + report.seed + '…' +
  (report.seed + report.players - 1) + ', the same players on every tuning.';
const warnings = document.getElementById('warnings');
report.tunings.forEach(t => {
  if (t.incomplete > 0) {
    const p = el('p', t.label + ': ' + t.incomplete + ' of ' + t.players +
                 ' players hung in a level; they count only up to the level before it.');
    p.className = 'warn';
    warnings.appendChild(p);
  }
});

const tunings = document.getElementById('tunings');
row(tunings, ['remote variable'].concat(report.tunings.map(t => t.label + ': ' + t.source)), true);
Object.keys(report.tunings[0].remote).forEach(name => {
  const values = report.tunings.map(t => JSON.stringify(t.remote[name]));
  const tr = row(tunings, [name].concat(values));
  if (values.some(v => v !== values[0])) tr.className = 'differs';
});

const summary = document.getElementById('summary');
row(summary, [''].concat(report.tunings.map(t => t.label)), true);
const last = t => t.levels[t.levels.length - 1];
[['median coins after the last level', t => fmt(last(t).coinsP50)],
 ['median price at the last finish', t => fmt(last(t).priceP50)],
 ['mean upgrade levels at the end (money / income)',
  t => fmt(last(t).moneyLevelMean) + ' / ' + fmt(last(t).incomeLevelMean)],
 ['shoes kept', t => pct(t.totals.keptShare)],
 ['shoes sold', t => pct(t.totals.soldShare)],
 ['rewarded ads watched per level', t => fmt(t.totals.rewardedWatchedMean)],
 ['rewarded ads closed early per level', t => fmt(t.totals.rewardedClosedMean)],
 ['interstitials per level', t => fmt(t.totals.interstitialsMean)],
 ['players that hung in a level', t => t.incomplete + ' of ' + t.players]]
  .forEach(([name, f]) => row(summary, [name].concat(report.tunings.map(f))));

const common = (yTitle, scale) => ({
  animation: false, responsive: true, maintainAspectRatio: false, spanGaps: true,
  interaction: {mode: 'index', intersect: false},
  elements: {point: {radius: 0}, line: {borderWidth: 2}},
  scales: {x: {title: {display: true, text: 'level'}},
           y: Object.assign({title: {display: true, text: yTitle}}, scale || {})},
  plugins: {legend: {labels: {filter: item => !item.text.endsWith(' p10')}}},
});

function bands(key) {
  const sets = [];
  report.tunings.forEach((t, i) => {
    const c = colours[i];
    sets.push({label: t.label + ' p10', data: t.levels.map(l => positive(l[key + 'P10'])),
               borderColor: 'transparent', backgroundColor: c + '30', fill: false});
    sets.push({label: t.label + ' 10th–90th percentile', data: t.levels.map(l => positive(l[key + 'P90'])),
               borderColor: 'transparent', backgroundColor: c + '30', fill: '-1'});
    sets.push({label: t.label + ' median', data: t.levels.map(l => positive(l[key + 'P50'])),
               borderColor: c, backgroundColor: c, fill: false});
  });
  return sets;
}

function pairs(first, second, names) {
  const sets = [];
  report.tunings.forEach((t, i) => {
    const c = colours[i];
    sets.push({label: t.label + ' ' + names[0], data: t.levels.map(first), borderColor: c, backgroundColor: c});
    sets.push({label: t.label + ' ' + names[1], data: t.levels.map(second), borderColor: c, backgroundColor: c,
               borderDash: [6, 4]});
  });
  return sets;
}

new Chart(document.getElementById('coins'),
          {type: 'line', data: {labels, datasets: bands('coins')}, options: common('coins', {type: 'logarithmic'})});
new Chart(document.getElementById('price'),
          {type: 'line', data: {labels, datasets: bands('price')}, options: common('price', {type: 'logarithmic'})});
new Chart(document.getElementById('upgrades'), {type: 'line',
  data: {labels, datasets: pairs(l => l.moneyLevelMean, l => l.incomeLevelMean, ['money at start', 'income per sale'])},
  options: common('upgrade level', {beginAtZero: true})});
new Chart(document.getElementById('outcome'), {type: 'line',
  data: {labels, datasets: pairs(l => l.keptShare * 100, l => l.soldShare * 100, ['kept', 'sold'])},
  options: common('% of players', {min: 0, max: 100})});
new Chart(document.getElementById('ads'), {type: 'line',
  data: {labels, datasets: pairs(l => l.rewardedWatchedMean, l => l.interstitialsMean, ['rewarded watched', 'interstitials'])},
  options: common('per player', {beginAtZero: true})});
</script>
</body>
</html>
)";

// The drawing script runs as soon as the browser reaches it, so the library, the canvases and the
// data all have to come before it. In that script, values of 0 or less become null, as a
// logarithmic scale has no place for them. The percentile band is the p90 line filled towards the
// dataset just before it, so p10 must directly precede p90.
bool WritePage(const std::string& path, const std::string& chartJs, const json& report) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kPageHead << ScriptSafe(chartJs) << kPageBody;
  // The numbers as a JSON island, ahead of the script that draws them.
  out << "<script type=\"application/json\" id=\"report\">" << ScriptSafe(report.dump()) << "</script>\n";
  out << kPageScript;
  out.flush();
  return bool(out);
}

// A file that cannot be opened leaves `text` as it was, which lets ReadChartJs go on to its next
// path. An empty file is a success with empty text.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return bool(in) || in.eof();
}

/// A remote.json to play: absent is fine for the game's own one (the defaults), but whatever is
/// there must be a JSON object, or the report would show a tuning nobody plays.
bool CheckRemoteFile(const std::string& path, bool mustExist, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    // Only a path where nothing exists counts as absent; a directory of that name is an error even
    // for the optional file.
    if (!mustExist && !fs::exists(path, ec)) return true;
    error = path + " is not a readable file";
    return false;
  }
  std::string text;
  if (!ReadFile(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  // The false turns exceptions off: malformed text comes back as a discarded value. Arrays and
  // bare numbers parse well enough, hence the second test.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = path + " is not a JSON object";
    return false;
  }
  return true;
}

// A tuning file as `dir`/remote.json, where a publisher reads it; false after saying why.
bool CopyTuning(const std::string& file, const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Overwrites, since the report's directory may still hold the copy from an earlier run.
  if (!ec) fs::copy_file(file, dir / "remote.json", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::cerr << "flipkicks simulate: cannot copy " << file << " to " << dir.string() << ": " << ec.message()
              << "\n";
    return false;
  }
  return true;
}

}  // namespace

// The later word wins: in "keep,sell" rfind gives 0 for keep and 5 for sell, so the outcome is
// Sold. The cases with a word missing are settled first, because npos is the largest value and
// would win the comparison.
Outcome OutcomeOf(const std::string& decision) {
  const std::size_t sell = decision.rfind("sell"), keep = decision.rfind("keep");
  if (sell == std::string::npos && keep == std::string::npos) return Outcome::None;
  if (sell == std::string::npos) return Outcome::Kept;
  if (keep == std::string::npos) return Outcome::Sold;
  return sell > keep ? Outcome::Sold : Outcome::Kept;
}

// Plays one player through up to `levels` levels, with a sample for each level begun. The values
// are read from static members of DVR, which are reset for each player, so two players must not
// run at once in one process; the parallel play comes from separate processes instead.
PlayerRun PlayPlayer(const Tuning& tuning, int tuningIndex, int player, std::uint32_t seed, int levels) {
  PlayerRun run;
  run.tuning = tuningIndex;
  run.player = player;
  run.seed = seed;

  auto publisher = std::make_shared<stage::DesktopPublisher>(nullptr, tuning.dir);
  // A card's countdown only costs frames: closing at once pays the same reward.
  publisher->rewardedSeconds = 0;
  publisher->interstitialSeconds = 0;
  // The game's check, as in a game; the refusals were said once already, before the workers.
  publisher->checkRemote = kicks::DVR::CheckRemote;
  publisher->onRefused = [](const std::string&) {};
  // The overrides have to be in place before EnsureLoaded below takes the values. No error text is
  // asked for, as GatherTunings has already tried the same strings.
  for (const std::string& o : tuning.overrides) publisher->AddRemoteOverride(o, nullptr);
  stage::EngineOptions eo = stage::EngineOptions::Headless();
  eo.seed = seed;
  eo.publisher = publisher;
  stage::Engine engine(std::move(eo));
  // Each player is a run of the game of its own: the remote values are fetched anew from this
  // engine's publisher, not kept from the player before.
  kicks::DVR::ResetForTests();
  kicks::DVR::EnsureLoaded();
  run.remote = RemoteValues();
  // Leaves `complete` false and no samples, so the player counts as incomplete without adding to a
  // level's figures.
  if (!engine.LoadSceneNow("level")) return run;

  std::mt19937 choices(seed);
  Bot bot(engine);
  for (int i = 0; i < levels; ++i) {
    // Drawn in the same order every level, so the player's choices never depend on the tuning.
    const Bot::Choice choice = ChoiceForLevel(int(choices() % kChoices));
    // This is the second of two draws a level, taken whether or not an advertisement comes up.
    // Making either draw conditional would shift the choices of the levels after it.
    bot.closeAdsEarly = choices() % 7 == 0;  // now and then a player gives up on an advertisement
    bot.plannedVisit = VisitForLevel(i);
    const bool ended = bot.PlayLevel(choice);
    // Filled after PlayLevel, so coins and upgrade levels are those the player is left with.
    // Samples number the levels from 1, while VisitForLevel above takes an index from 0.
    LevelSample s;
    s.level = i + 1;
    s.gameLevel = kicks::GamePreferences::GetLevel();
    s.coins = kicks::GamePreferences::GetGameCoins();
    s.price = bot.price();
    s.moneyLevel = kicks::GamePreferences::GetAdditionMoneyLevel();
    s.incomeLevel = kicks::GamePreferences::GetResellPriceLevel();
    s.outcome = OutcomeOf(bot.decision());
    s.rewardedWatched = Count(bot.events(), "ad:watched");
    s.rewardedClosed = Count(bot.events(), "ad:closed-early");
    s.interstitials = Count(bot.events(), "interstitial");
    s.shoe = bot.shoe();
    s.decision = bot.decision();
    run.levels.push_back(std::move(s));
    // The sample is stored before this return because TuningReport and WriteCsv take the last
    // sample of an incomplete run for the level that hung.
    if (!ended) return run;
  }
  run.complete = true;
  return run;
}

namespace {

// ---- the phases of a report ----------------------------------------------------------------

bool ReadChartJs(std::string& chartJs) {
  for (const char* path : kChartJsPaths)
    if (ReadFile(path, chartJs)) break;
  if (!chartJs.empty()) return true;
  std::cerr << "flipkicks simulate: Chart.js not found at " << kChartJsPaths[0]
            << " (scripts/setup installs libjs-chart.js)\n";
  return false;
}

/// The tunings to play, each checked before anyone plays: A is what the game itself would read
/// (or the --remote-file), with --remote on top; B, when asked for, is the --compare file
/// alone. Makes the report's directory. -1 when all is well, else the exit code.
int GatherTunings(const Options& options, std::vector<Tuning>& tunings) {
  const SimulateOptions& sim = options.sim;
  const std::string dataDir = options.dataDir.empty() ? stage::DefaultDataDir() : options.dataDir;
  std::string error;
  const bool ownFile = sim.remoteFile.empty();
  const std::string ownRemote = ownFile ? (fs::path(dataDir) / "remote.json").string() : sim.remoteFile;
  if (!CheckRemoteFile(ownRemote, !ownFile, error)) {
    std::cerr << "flipkicks simulate: " << (ownFile ? "" : "--remote-file ") << error << "\n";
    // 2 stands for input that is refused, 1 for a failure to write. The report's directory is made
    // only after the checks, so refused input leaves none behind.
    return 2;
  }
  // Overrides are checked here rather than dropped silently in every worker.
  stage::DesktopPublisher check(nullptr, "");
  check.checkRemote = kicks::DVR::CheckRemote;
  check.onRefused = [](const std::string& text) { std::cerr << "flipkicks simulate: " << text << "\n"; };
  for (const std::string& o : options.remotes)
    if (!check.AddRemoteOverride(o, &error)) {
      std::cerr << "flipkicks simulate: --remote " << o << ": " << error << "\n";
      return 2;
    }
  if (!sim.compare.empty() && !CheckRemoteFile(sim.compare, true, error)) {
    std::cerr << "flipkicks simulate: --compare " << error << "\n";
    return 2;
  }
  // So are the files' values, whose refusals the workers keep to themselves.
  for (const std::string& file : {ownRemote, sim.compare}) {
    std::string text;
    std::error_code missing;
    // The result is not looked at: unlike a bad --remote, a refused value in a file does not stop
    // the run.
    if (!file.empty() && fs::exists(file, missing) && ReadFile(file, text)) check.CheckRemoteObject(text, file);
  }
  std::error_code ec;
  fs::create_directories(sim.out, ec);
  if (ec || !fs::is_directory(sim.out)) {
    std::cerr << "flipkicks simulate: cannot create " << sim.out << ": " << ec.message() << "\n";
    return 1;
  }

  // The data directory itself serves as the publisher's directory here, as the game's own
  // remote.json lies in it. The source text is what the page shows in the table of tunings.
  Tuning a{"A", ownRemote, dataDir, options.remotes};
  if (!fs::exists(ownRemote, ec)) a.source = "defaults (no " + ownRemote + ")";
  // The publisher reads remote.json from a directory: a tuning file gets one of its own in the
  // report's.
  if (!ownFile) {
    const fs::path dir = fs::path(sim.out) / "tuning-a";
    if (!CopyTuning(ownRemote, dir)) return 1;
    a.dir = dir.string();
  }
  for (const std::string& o : options.remotes) a.source += " --remote " + o;
  // The order is the numbering: A is tuning 0 and B is 1 in the jobs, the runs and the report.
  tunings.push_back(std::move(a));
  // B gets no overrides, so --remote changes A alone. The page's script holds two colours, one per
  // tuning, so a third tuning would need another there.
  if (!sim.compare.empty()) {
    const fs::path dir = fs::path(sim.out) / "tuning-b";
    if (!CopyTuning(sim.compare, dir)) return 1;
    tunings.push_back(Tuning{"B", sim.compare, dir.string(), {}});
  }
  return -1;
}

/// Plays `jobs` in `workers` processes, each writing its players to a part file of its own
/// (named in `parts`, in the report's directory); false when a worker could not start or failed.
bool RunWorkers(const Options& options, const std::vector<Tuning>& tunings, const std::vector<Job>& jobs,
                int workers, std::vector<std::string>& parts) {
  const SimulateOptions& sim = options.sim;
  std::vector<pid_t> pids;
  for (int w = 0; w < workers; ++w) {
    std::vector<Job> mine;
    // Worker w takes every `workers`-th job starting at w: with 8 jobs and 3 workers, worker 1
    // gets jobs 1, 4 and 7.
    for (std::size_t j = std::size_t(w); j < jobs.size(); j += std::size_t(workers)) mine.push_back(jobs[j]);
    parts.push_back((fs::path(sim.out) / (".worker-" + std::to_string(w) + ".jsonl")).string());
    // The child works on its own copy of memory, including `mine` and `parts`, whose last entry is
    // its own file. Its results reach the parent only through that file and the exit code.
    const pid_t pid = fork();
    if (pid == 0) {
      // Stays 1 when an exception caught below ends RunWorker, so the parent counts the worker as
      // failed.
      int code = 1;
      try {
        code = RunWorker(tunings, mine, options.seed, sim.levels, parts.back());
      } catch (const std::exception& e) {
        std::cerr << "flipkicks simulate: worker " << w << ": " << e.what() << "\n";
      }
      // _exit flushes no streams, so messages have to go out before it. The part file is closed
      // already, as RunWorker's stream ended with the call.
      std::cerr.flush();
      // Straight out: the parent's atexit handlers and static destructors are not the child's.
      _exit(code);
    }
    if (pid < 0) {
      std::cerr << "flipkicks simulate: cannot start a worker process\n";
      // Waiting lets the workers already started finish their jobs and leaves no child
      // uncollected. Emptying `parts` then tells RunSimulate that the play never got going, as
      // opposed to a worker failing later.
      for (pid_t started : pids) waitpid(started, nullptr, 0);
      parts.clear();
      return false;
    }
    pids.push_back(pid);
  }
  bool ok = true;
  for (std::size_t w = 0; w < pids.size(); ++w) {
    int status = 0;
    // WIFEXITED is false for a worker ended by a signal, as in a crash, and its exit status would
    // then mean nothing. The loop goes on after a failure, so the remaining children are collected
    // and their players can still be reported.
    if (waitpid(pids[w], &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::cerr << "flipkicks simulate: worker " << w << " failed\n";
      ok = false;
    }
  }
  return ok;
}

/// The players the part files hold (the files are removed), by tuning and then player; false
/// when a record was unreadable or players are missing.
bool ReadRuns(const std::vector<std::string>& parts, std::size_t expected, std::vector<PlayerRun>& runs) {
  bool ok = true;
  for (const std::string& part : parts) {
    std::ifstream in(part, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const json j = json::parse(line, nullptr, false);
      // Not marked as a failure here, since the count after the loop notices the missing player.
      if (j.is_discarded()) continue;  // a worker that died mid-line
      try {
        runs.push_back(FromJson(j));
      } catch (const json::exception&) {
        ok = false;
      }
    }
    in.close();
    std::error_code ec;
    fs::remove(part, ec);
  }
  if (runs.size() != expected) {
    std::cerr << "flipkicks simulate: " << (expected - runs.size()) << " of " << expected
              << " players are missing from the report\n";
    ok = false;
  }
  // The order in the part files depends on how many workers there were; sorting by tuning and
  // player gives the CSV the same row order for 1 worker or 16.
  std::sort(runs.begin(), runs.end(), [](const PlayerRun& a, const PlayerRun& b) {
    return std::pair(a.tuning, a.player) < std::pair(b.tuning, b.player);
  });
  return ok;
}

/// Writes report.json, levels.csv and index.html into the report's directory; `written` is
/// false when report.json could not be; the exit code when the rest could not be, else -1.
int WriteReport(const Options& options, const std::vector<Tuning>& tunings,
                const std::vector<PlayerRun>& runs, const std::string& chartJs, bool& written,
                int& incomplete) {
  const SimulateOptions& sim = options.sim;
  json report = {{"players", sim.players}, {"levels", sim.levels}, {"seed", options.seed}};
  report["tunings"] = json::array();
  incomplete = 0;
  for (std::size_t t = 0; t < tunings.size(); ++t) {
    // int(t) has to be the index stored in the runs, which holds because the jobs were numbered
    // from this same vector.
    report["tunings"].push_back(TuningReport(tunings[t], int(t), runs, sim.levels));
    incomplete += report["tunings"].back()["incomplete"].get<int>();
  }
  const fs::path out(sim.out);
  {
    std::ofstream js(out / "report.json", std::ios::binary | std::ios::trunc);
    js << report.dump(1) << '\n';
    written = bool(js);
  }
  if (!WriteCsv((out / "levels.csv").string(), tunings, runs) ||
      !WritePage((out / "index.html").string(), chartJs, report)) {
    std::cerr << "flipkicks simulate: cannot write the report into " << sim.out << "\n";
    return 1;
  }
  return -1;
}

}  // namespace

// Returns 0 for a full report, 2 for refused input, 3 when the report is whole but players hung in
// a level, and 1 for other failures. A report can exist in spite of a 1: players lost with a
// worker are left out and the rest is still written.
int RunSimulate(const Options& options) {
  const SimulateOptions& sim = options.sim;
  const auto started = std::chrono::steady_clock::now();
  std::string chartJs;
  // Comes first, so a missing library is known before the long play rather than after it.
  if (!ReadChartJs(chartJs)) return 1;
  std::vector<Tuning> tunings;
  if (const int code = GatherTunings(options, tunings); code >= 0) return code;

  // Interleaved, so every worker gets a share of each tuning.
  std::vector<Job> jobs;
  for (int p = 0; p < sim.players; ++p)
    for (int t = 0; t < int(tunings.size()); ++t) jobs.push_back({t, p});
  // No more workers than jobs: 2 players on 2 tunings make 4 jobs, which start 4 workers even on
  // 16 cores.
  const int workers = std::min(int(jobs.size()), sim.jobs > 0 ? sim.jobs : UsableCores());
  std::cout << "simulate: " << sim.players << " players x " << sim.levels << " levels on " << tunings.size()
            << (tunings.size() == 1 ? " tuning, " : " tunings, ") << workers << " worker processes"
            << std::endl;
  // Text still buffered at the fork would be copied into each child and could come out again;
  // std::endl has done the same for std::cout.
  std::cerr.flush();

  std::vector<std::string> parts;
  bool ok = RunWorkers(options, tunings, jobs, workers, parts);
  // Both conditions matter: a worker that failed after starting leaves `parts` filled, and the
  // files may still hold finished players.
  if (!ok && parts.empty()) return 1;  // not started
  std::vector<PlayerRun> runs;
  // ReadRuns stands left of the && so that it runs even when `ok` is already false; otherwise the
  // part files would be neither read nor removed.
  ok = ReadRuns(parts, jobs.size(), runs) && ok;
  if (runs.empty()) return 1;

  bool written = true;
  int incomplete = 0;
  if (const int code = WriteReport(options, tunings, runs, chartJs, written, incomplete); code >= 0)
    return code;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char took[32];
  std::snprintf(took, sizeof took, "%.1f", seconds);
  std::cout << "simulate: wrote " << (fs::path(sim.out) / "index.html").string()
            << ", levels.csv and report.json in " << took << " s" << std::endl;
  // Tested ahead of the hung players, so an exit code of 3 also says that no player is missing
  // from the report.
  if (!ok || !written) return 1;
  if (incomplete > 0) {
    std::cerr << "flipkicks simulate: " << incomplete << " players hung in a level (see the report)\n";
    return 3;
  }
  return 0;
}

}  // namespace app
