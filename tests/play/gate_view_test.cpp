// What the player sees of each row of gates on the way to it, on the real content: the first
// levels are played by the bot at the level's normal speed, and every frame the labels of the
// gates ahead (and the signs of the other track objects) are projected through the main
// camera. A label counts as readable on a frame when its whole line box is inside the screen and
// tall enough to read, and neither an interface element that is drawn (an image's rect, a text's
// laid-out lines, the advertisement banner) nor a part of the runner (its body, the box, the
// shoe in it, the price tag, the model's name) covers it. Each row must stay readable for at
// least two seconds before the runner reaches it, on screens of 9:16, 9:19.5 and 9:21.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Bot.h"
#include "Cli.h"
#include "GameSession.h"
#include "core/DVR.h"
#include "core/GameManager.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/LevelGenerator.h"
#include "runner/PlayerController.h"
#include "stage/desktop/font_atlas.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/physics.h"
#include "stage/prefs.h"
#include "stage/render.h"
#include "stage/ui.h"
#include "temp_dir.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kReadableFrames = 120;  // two seconds at the fixed frame
// ...and that stretch lasts until the runner is this close (three quarters of a second): only
// then may its own tag stand in front of the gate it steers into.
constexpr int kLastReadableFrames = 45;
// The shortest label line a phone shows legibly, as a share of the screen's height (about 13
// CSS pixels of a 390 × 844 phone).
constexpr float kMinLineShare = 0.015f;

/// A screen rectangle in pixels, origin bottom-left.
struct Box {
  float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
  float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
  bool empty() const { return x0 > x1 || y0 > y1; }
  void Add(float x, float y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  bool Overlaps(const Box& o) const {
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
};

std::string Describe(const Box& b) {
  std::ostringstream s;
  s << "[" << int(b.x0) << "," << int(b.y0) << " .. " << int(b.x1) << "," << int(b.y1) << "]";
  return s.str();
}

/// The screen box of local points `lo`..`hi` under `xf`; `behind` when a corner is not ahead.
Box Project(const stage::Camera& cam, const stage::Mat4& xf, const stage::Vec3& lo, const stage::Vec3& hi,
            bool* behind = nullptr) {
  Box b;
  for (int i = 0; i < 8; ++i) {
    const stage::Vec3 local{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    const stage::Vec3 p = cam.WorldToScreenPoint(stage::Vec3(xf * stage::Vec4(local, 1)));
    if (p.z <= cam.nearClip && behind) *behind = true;
    b.Add(p.x, p.y);
  }
  return b;
}

/// The parts of the screen a row's labels must keep clear of, and how to lay out text.
class Screen {
 public:
  explicit Screen(stage::Engine& engine) : engine_(engine) {
    const std::string fonts = stage::DefaultAssetDir() + "/fonts/";
    std::string error;
    font_ = stage::FontAtlas::Load(fonts + "DejaVuSans.ttf", fonts + "DejaVuSans-Bold.ttf", &error);
    EXPECT_NE(font_, nullptr) << error;
  }

  /// The line box of a world text, as the renderer lays it out about its object's origin.
  Box Label(const stage::Camera& cam, const stage::TextMesh& t, bool& behind) {
    const stage::TextBlock block = font_->Layout(t.text, t.bold, t.fontSize, 0);
    float width = 0;
    for (const auto& line : block.lines) width = std::max(width, line.width);
    const float height = float(block.lines.size() - 1) * block.lineHeight + block.ascent + block.descent;
    const float left = t.alignment == stage::TextMesh::Align::Left    ? 0
                       : t.alignment == stage::TextMesh::Align::Right ? -width
                                                                      : -0.5f * width;
    return Project(cam, t.transform().localToWorld(), {left, -0.5f * height, 0},
                   {left + width, 0.5f * height, 0}, &behind);
  }

  /// What the interface draws this frame, each with the path of its object.
  void Interface(std::vector<std::pair<Box, std::string>>& out) {
    for (stage::Canvas* c : engine_.ui().canvases())
      if (c && c->isActiveAndEnabled() && !c->worldSpace()) Walk(c->object(), c->scaleFactor(), out);
  }

  /// Every drawn part of the runner: meshes and world texts under its object.
  void Runner(const stage::Camera& cam, stage::Object& runner,
              std::vector<std::pair<Box, std::string>>& out) {
    if (!runner.activeInHierarchy()) return;
    if (auto* m = runner.GetBehaviour<stage::MeshRenderer>(); m && m->isActiveAndEnabled()) {
      const float yh = m->mesh == stage::Primitive::Cylinder ? 1.0f : 0.5f;
      out.emplace_back(Project(cam, runner.transform().localToWorld(), {-0.5f, -yh, -0.5f}, {0.5f, yh, 0.5f}),
                       runner.name());
    }
    if (auto* t = runner.GetBehaviour<stage::TextMesh>(); t && t->isActiveAndEnabled() && !t->text.empty()) {
      bool behind = false;
      out.emplace_back(Label(cam, *t, behind), runner.name());
    }
    for (stage::Object* c : runner.children()) Runner(cam, *c, out);
  }

 private:
  void Walk(stage::Object& o, float scale, std::vector<std::pair<Box, std::string>>& out) {
    if (!o.activeInHierarchy()) return;
    if (auto* r = o.GetBehaviour<stage::UiRect>()) {
      const stage::Rect wr = r->worldRect();
      Box rect;
      rect.Add(wr.x * scale, wr.y * scale);
      rect.Add((wr.x + wr.width) * scale, (wr.y + wr.height) * scale);
      auto* image = o.GetBehaviour<stage::Image>();
      if (image && image->isActiveAndEnabled() && image->color.a > 0 && wr.width > 0 && wr.height > 0 &&
          (image->fillMethod == stage::Image::FillMethod::None || image->fillAmount > 0))
        out.emplace_back(rect, o.name());
      auto* text = o.GetBehaviour<stage::Text>();
      if (text && text->isActiveAndEnabled() && !text->text.empty() && text->color.a > 0 && wr.width > 0 &&
          wr.height > 0) {
        // Laid out in the unscaled rect, then scaled about the rect's centre, as drawn.
        const stage::Rect unscaled = r->rect();
        const float k = wr.width / unscaled.width;
        const stage::TextBlock block = font_->Layout(text->text, text->bold, text->fontSize, unscaled.width);
        float width = 0;
        for (const auto& line : block.lines) width = std::max(width, line.width);
        const float height = float(block.lines.size() - 1) * block.lineHeight + block.ascent + block.descent;
        const stage::Vec2 c = wr.center();
        const float half = 0.5f * unscaled.width;
        const float left = text->alignment == stage::Text::Align::Left    ? -half
                           : text->alignment == stage::Text::Align::Right ? half - width
                                                                          : -0.5f * width;
        Box ink;
        ink.Add((c.x + k * left) * scale, (c.y - 0.5f * k * height) * scale);
        ink.Add((c.x + k * (left + width)) * scale, (c.y + 0.5f * k * height) * scale);
        out.emplace_back(ink, o.name());
      }
    }
    for (stage::Object* c : o.children())
      if (!c->GetBehaviour<stage::Canvas>()) Walk(*c, scale, out);
  }

  stage::Engine& engine_;
  std::unique_ptr<stage::FontAtlas> font_;
};

/// A row of gates across the track, and how its approach went.
struct Row {
  float z = 0;
  std::vector<stage::Object*> gates;
  bool reached = false;
  int streak = 0;      // readable frames in a row, up to the last one looked at
  int longest = 0;     // the longest such run before the runner reached the row
  int longestEnd = 0;  // the approach's frame on which that run ended
  int framesSeen = 0;  // frames of the approach looked at
  std::string lastFault;
};

// What else a player steers for or around is named by a sign or a value that must read as
// early as a gate's: mud, trash, the stations, the paint pools, the obstacles.
bool IsSigned(const stage::Object& o) {
  for (const char* tag :
       {"Mud", "Trush", "Cleaner", "Perfum", "OffWhite", "Yellow", "Red", "Pink", "Obstacle"})
    if (o.CompareTag(tag)) return true;
  return false;
}

stage::TextMesh* Label(stage::Object* o) {
  if (auto* g = o->GetBehaviour<GateController>()) return g->textMPro;
  if (auto* g = o->GetBehaviour<GateMultController>()) return g->textMPro;
  return o->GetBehaviourInChildren<stage::TextMesh>();
}

void CollectGates(stage::Object* o, std::vector<stage::Object*>& out) {
  for (stage::Object* c : o->children()) {
    if (c->GetBehaviour<GateController>() || c->GetBehaviour<GateMultController>() || IsSigned(*c))
      out.push_back(c);
    else
      CollectGates(c, out);
  }
}

std::vector<Row> GateRows(stage::Object* level) {
  std::vector<stage::Object*> gates;
  CollectGates(level, gates);
  std::vector<Row> rows;
  for (stage::Object* g : gates) {
    const float z = g->transform().position().z;
    auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return std::abs(r.z - z) < 1; });
    if (it == rows.end()) {
      rows.push_back({});
      it = rows.end() - 1;
      it->z = z;
    }
    it->gates.push_back(g);
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.z < b.z; });
  return rows;
}

struct Aspect {
  const char* name;
  int width, height;
};

class GateView : public ::testing::TestWithParam<Aspect> {
 protected:
  /// Plays stored level `index` with the bot up to the finish line, looking at every row.
  void PlayAndLook(int index) {
    DVR::ResetForTests();
    app::Options options;
    options.dataDir = dir.path() + "/level" + std::to_string(index);
    std::ostringstream err;
    session = app::OpenSession(options, nullptr, GetParam().width, GetParam().height, err);
    ASSERT_NE(session, nullptr) << err.str();
    stage::Engine& engine = *session->engine;
    engine.prefs().SetInt("level", index);
    ASSERT_TRUE(app::LoadStartScene(options, engine, err)) << err.str();
    Screen screen(engine);
    app::Bot bot(engine);
    bot.BeginLevel(app::Bot::Choice::SellNoSpin);
    std::vector<Row> rows;
    for (int frame = 0; frame < 60 * 60; ++frame) {
      bot.BeforeStep();
      engine.Step(kDt);
      PlayerController* player = PlayerController::instance;
      ASSERT_NE(player, nullptr);
      if (rows.empty() && LevelGenerator::instance && LevelGenerator::instance->currentLevel)
        rows = GateRows(LevelGenerator::instance->currentLevel);
      if (!GameManager::instance || !GameManager::instance->isGameOn) continue;
      if (player->IsGamePaused()) break;
      Look(engine, screen, *player, rows);
    }
    ASSERT_FALSE(rows.empty());
    const std::string level = LevelGenerator::instance->currentLevel->name();
    for (const Row& row : rows) {
      EXPECT_TRUE(row.reached) << level << " row at z " << row.z << " was never reached";
      EXPECT_GE(row.longest, kReadableFrames)
          << level << " row at z " << row.z << " (" << GetParam().name << "): readable for " << row.longest
          << " frames of the " << row.framesSeen
          << " before the runner reached it; last fault: " << row.lastFault;
      EXPECT_LE(row.framesSeen - row.longestEnd, kLastReadableFrames)
          << level << " row at z " << row.z << " (" << GetParam().name << ") was hidden "
          << row.framesSeen - row.longestEnd << " frames before the runner reached it: " << row.lastFault;
    }
  }

  void Look(stage::Engine& engine, Screen& screen, PlayerController& player, std::vector<Row>& rows) {
    const stage::Camera* cam = engine.mainCamera();
    ASSERT_NE(cam, nullptr);
    const float w = float(engine.screenWidth()), h = float(engine.screenHeight());
    stage::Vec3 lo, hi;
    auto* body = player.GetBehaviour<stage::BoxVolume>();
    ASSERT_NE(body, nullptr);
    body->WorldBounds(lo, hi);
    const float front = hi.z;
    std::vector<std::pair<Box, std::string>> covers, runner;
    screen.Interface(covers);
    screen.Runner(*cam, player.object(), runner);
    for (Row& row : rows) {
      if (row.reached) continue;
      float rowBack = std::numeric_limits<float>::max();
      for (stage::Object* g : row.gates)
        if (auto* v = g->GetBehaviour<stage::BoxVolume>()) {
          stage::Vec3 glo, ghi;
          v->WorldBounds(glo, ghi);
          rowBack = std::min(rowBack, glo.z);
        }
      if (front >= rowBack) {
        row.reached = true;
        continue;
      }
      ++row.framesSeen;
      std::string fault;
      for (stage::Object* g : row.gates) {
        stage::TextMesh* label = Label(g);
        if (!label || !label->object().activeInHierarchy()) continue;
        bool behind = false;
        const Box b = screen.Label(*cam, *label, behind);
        const std::string what = "'" + label->text + "' " + Describe(b);
        if (behind || b.x0 < 0 || b.y0 < 0 || b.x1 > w || b.y1 > h) {
          fault = what + " leaves the screen";
        } else if (b.y1 - b.y0 < kMinLineShare * h) {
          fault = what + " is too small";
        } else {
          auto cover = [&](const char* where, const std::string& name, const Box& c) {
            fault = what;
            fault.append(where).append(name).append(" ").append(Describe(c));
          };
          for (const auto& [c, name] : covers)
            if (c.Overlaps(b)) cover(" under the interface's ", name, c);
          for (const auto& [c, name] : runner)
            if (c.Overlaps(b)) cover(" behind the runner's ", name, c);
        }
        if (!fault.empty()) break;
      }
      if (fault.empty()) {
        row.streak += 1;
        if (row.streak > row.longest) {
          row.longest = row.streak;
          row.longestEnd = row.framesSeen;
        }
      } else {
        row.streak = 0;
        row.lastFault = fault;
      }
    }
  }

  TempDir dir;
  std::unique_ptr<app::GameSession> session;
};

TEST_P(GateView, EveryRowOfTheFirstLevelsStaysReadable) {
  for (int index = 0; index < 5; ++index) {
    SCOPED_TRACE("stored level " + std::to_string(index));
    PlayAndLook(index);
    session.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, GateView,
                         ::testing::Values(Aspect{"9x16", 1080, 1920}, Aspect{"9x19_5", 1080, 2340},
                                           Aspect{"9x21", 1080, 2520}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kicks::test
