#include "stage/desktop/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "stage/engine.h"
#include "stage/input.h"

namespace stage {

namespace {

struct ContextRequest {
  int profile, major, minor;
};

// Desktop GL first; ES 3.0 where a driver offers only that (some EGL-only offscreen setups).
// The renderer's shaders are written for both.
constexpr ContextRequest kContexts[] = {
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
};

bool MapKey(SDL_Keycode code, Key& key) {
  switch (code) {
    case SDLK_LEFT:
      key = Key::Left;
      return true;
    case SDLK_RIGHT:
      key = Key::Right;
      return true;
    case SDLK_UP:
      key = Key::Up;
      return true;
    case SDLK_DOWN:
      key = Key::Down;
      return true;
    case SDLK_w:
      key = Key::W;
      return true;
    case SDLK_a:
      key = Key::A;
      return true;
    case SDLK_s:
      key = Key::S;
      return true;
    case SDLK_d:
      key = Key::D;
      return true;
    case SDLK_SPACE:
      key = Key::Space;
      return true;
    case SDLK_ESCAPE:
      key = Key::Escape;
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      key = Key::Enter;
      return true;
    default:
      return false;
  }
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Drivers that open without a screen: a window on them is never seen.
bool Invisible(const char* driver) {
  return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

// The display a remembered place must lie on: the usable bounds of each one.
std::vector<IntRect> Displays() {
  std::vector<IntRect> out;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0)
      out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

}  // namespace

IntRect FitAspect(int width, int height, int aspectWidth, int aspectHeight) {
  if (width <= 0 || height <= 0 || aspectWidth <= 0 || aspectHeight <= 0) return {0, 0, width, height};
  const long long w = width, h = height;
  IntRect r{0, 0, width, height};
  if (w * aspectHeight > h * aspectWidth) {
    // Wider than the game: bars left and right.
    r.width = int(std::max(1LL, (h * aspectWidth + aspectHeight / 2) / aspectHeight));
    r.x = (width - r.width) / 2;
  } else if (w * aspectHeight < h * aspectWidth) {
    r.height = int(std::max(1LL, (w * aspectHeight + aspectWidth / 2) / aspectWidth));
    r.y = (height - r.height) / 2;
  }
  return r;
}

IntRect FitAspectRange(int width, int height, IntRect::Size wide, IntRect::Size tall) {
  const long long w = width, h = height;
  if (w * wide.height > h * wide.width) return FitAspect(width, height, wide.width, wide.height);
  if (w * tall.height < h * tall.width) return FitAspect(width, height, tall.width, tall.height);
  return {0, 0, width, height};
}

bool ToView(const IntRect& view, Vec2 pixel, Vec2& point) {
  const Vec2 local(pixel.x - float(view.x), pixel.y - float(view.y));
  point = Vec2(std::clamp(local.x, 0.0f, float(std::max(view.width, 0))),
               std::clamp(local.y, 0.0f, float(std::max(view.height, 0))));
  return local == point;
}

bool ReadWindowGeometry(const std::string& path, WindowGeometry& out, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object()) {
    why = path + " is not a JSON object";
    return false;
  }
  WindowGeometry g;
  const std::pair<const char*, int*> fields[] = {
      {"x", &g.x}, {"y", &g.y}, {"width", &g.width}, {"height", &g.height}};
  for (const auto& [name, value] : fields) {
    const auto it = j.find(name);
    // Whole numbers only, and within what a screen could hold: the file is anyone's to edit.
    if (it == j.end() || !it->is_number_integer() || it->get<long long>() < -WindowGeometry::kMaxSize * 4LL ||
        it->get<long long>() > WindowGeometry::kMaxSize * 4LL) {
      why = path + ": \"" + name + "\" is missing or not a whole number in range";
      return false;
    }
    *value = it->get<int>();
  }
  if (g.width < WindowGeometry::kMinSize || g.height < WindowGeometry::kMinSize ||
      g.width > WindowGeometry::kMaxSize || g.height > WindowGeometry::kMaxSize) {
    why =
        path + ": a size of " + std::to_string(g.width) + "x" + std::to_string(g.height) + " is out of range";
    return false;
  }
  out = g;
  return true;
}

bool GeometryOnScreen(const WindowGeometry& g, const std::vector<IntRect>& displays, std::string& why) {
  for (const IntRect& d : displays) {
    const long long left = std::max<long long>(g.x, d.x);
    const long long right = std::min<long long>(0LL + g.x + g.width, 0LL + d.x + d.width);
    const long long top = std::max<long long>(g.y, d.y);
    const long long bottom = std::min<long long>(0LL + g.y + g.height, 0LL + d.y + d.height);
    if (right - left >= WindowGeometry::kMinVisible && bottom - top >= WindowGeometry::kMinVisible)
      return true;
  }
  why = "the window at " + std::to_string(g.x) + "," + std::to_string(g.y) + " (" + std::to_string(g.width) +
        "x" + std::to_string(g.height) + ") would be off screen";
  return false;
}

bool WriteWindowGeometry(const std::string& path, const WindowGeometry& g, std::string& why) {
  const nlohmann::json j = {{"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}};
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << j.dump() << "\n";
    out.close();
    if (!out) {
      why = "cannot write " + temp;
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    why = "cannot replace " + path + ": " + ec.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error, bool* noDisplay) {
  if (noDisplay) *noDisplay = false;
  const bool needDisplay = options.requireDisplay && !options.hidden && !options.forceOffscreen;
  auto noScreen = [&](const std::string& why) {
    if (noDisplay) *noDisplay = true;
    if (error) *error = "no display found (" + why + ")";
    return nullptr;
  };
  // Over SSH and the like SDL would quietly take its offscreen driver and play to nobody. A
  // driver named in SDL_VIDEODRIVER (kmsdrm on a console, say) is the user's call.
  const bool noScreenNamed = !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY") && !EnvSet("SDL_VIDEODRIVER");
  if (needDisplay && noScreenNamed) return noScreen("DISPLAY and WAYLAND_DISPLAY are not set");

  // With nothing to show on, a hidden window goes straight to offscreen rather than have every
  // other driver print why it could not start.
  std::vector<const char*> drivers;
  if (!options.forceOffscreen && !(options.hidden && noScreenNamed))
    drivers.push_back(nullptr);  // SDL's choice (SDL_VIDEODRIVER honoured)
  if (!needDisplay) drivers.push_back("offscreen");

  std::string failures;
  for (const char* driver : drivers) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      failures += std::string(driver ? driver : "default") + " video: " + SDL_GetError() + "; ";
      if (needDisplay) return noScreen(std::string("SDL: ") + SDL_GetError());
      continue;
    }
    if (needDisplay && Invisible(SDL_GetCurrentVideoDriver())) {
      const std::string name = SDL_GetCurrentVideoDriver();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return noScreen("SDL offers only its " + name + " driver");
    }
    // A remembered place is used only when it is whole and on one of this machine's displays.
    std::vector<std::string> notes;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int width = options.width, height = options.height;
    if (!options.geometryFile.empty() && !options.hidden && std::filesystem::exists(options.geometryFile)) {
      WindowGeometry g;
      std::string why;
      if (ReadWindowGeometry(options.geometryFile, g, why) && GeometryOnScreen(g, Displays(), why)) {
        x = g.x;
        y = g.y;
        width = g.width;
        height = g.height;
      } else {
        notes.push_back("window: " + why + "; using the default place");
      }
    }
    std::vector<ContextRequest> requests(std::begin(kContexts), std::end(kContexts));
    if (options.preferGles) std::swap(requests[0], requests[1]);
    for (const ContextRequest& req : requests) {
      SDL_GL_ResetAttributes();
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, req.profile);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, req.major);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, req.minor);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                     (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
      SDL_Window* sdlWindow = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
      if (!sdlWindow) {
        failures += std::string(SDL_GetCurrentVideoDriver()) + " window: " + SDL_GetError() + "; ";
        break;  // no window at all on this driver: another profile will not help
      }
      SDL_GLContext ctx = SDL_GL_CreateContext(sdlWindow);
      if (!ctx) {
        failures += std::string(SDL_GetCurrentVideoDriver()) + " GL " + std::to_string(req.major) + "." +
                    std::to_string(req.minor) + ": " + SDL_GetError() + "; ";
        SDL_DestroyWindow(sdlWindow);
        continue;
      }
      SDL_GL_MakeCurrent(sdlWindow, ctx);
      bool gles = !epoxy_is_desktop_gl();
      int version = epoxy_gl_version();
      if (version < (gles ? 30 : 33)) {
        failures += std::string(SDL_GetCurrentVideoDriver()) + ": GL version " + std::to_string(version) +
                    " too old; ";
        SDL_GL_DeleteContext(ctx);
        SDL_DestroyWindow(sdlWindow);
        continue;
      }
      std::unique_ptr<Window> w(new Window());
      w->window_ = sdlWindow;
      w->context_ = ctx;
      w->options_ = options;
      w->notes_ = std::move(notes);
      w->gles_ = gles;
      w->driver_ = SDL_GetCurrentVideoDriver();
      const char* glv = reinterpret_cast<const char*>(glGetString(GL_VERSION));
      w->glVersion_ = glv ? glv : "";
      // A refused swap interval is normal (Xvfb, offscreen); PaceFrame then does the pacing.
      w->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
      w->RefreshDrawableSize();
      return w;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (error) *error = "no OpenGL window could be opened: " + failures;
  return nullptr;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::RefreshDrawableSize() {
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
  if (drawableWidth_ <= 0 || drawableHeight_ <= 0) {
    drawableWidth_ = windowWidth_;
    drawableHeight_ = windowHeight_;
  }
  // A window the player shaped shows the game in all of it, as before. A whole screen shows it
  // between bars when it is wider than the portrait game or taller than a tall phone; the game
  // widens its view for any shape between the two (a landscape monitor would only show more
  // scenery beside the track).
  view_ = fullscreen_
              ? FitAspectRange(drawableWidth_, drawableHeight_, {options_.aspectWidth, options_.aspectHeight},
                               {options_.tallestWidth, options_.tallestHeight})
              : IntRect{0, 0, drawableWidth_, drawableHeight_};
}

WindowGeometry Window::CurrentGeometry() const {
  WindowGeometry g;
  SDL_GetWindowPosition(window_, &g.x, &g.y);
  SDL_GetWindowSize(window_, &g.width, &g.height);
  // The place kept is the frame's: a window manager puts the frame where a new window asks to
  // be, so the window's own corner would walk down by a title bar at every start.
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
    g.x -= left;
    g.y -= top;
  }
  return g;
}

void Window::SetFullscreen(bool on) {
  if (on == fullscreen_) return;
  if (on) windowed_ = CurrentGeometry();
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen_ = on;
  RefreshDrawableSize();
}

bool Window::SaveGeometry(std::string* error) const {
  if (options_.geometryFile.empty() || options_.hidden) return true;
  std::string why;
  if (WriteWindowGeometry(options_.geometryFile, fullscreen_ ? windowed_ : CurrentGeometry(), why))
    return true;
  if (error) *error = why;
  return false;
}

void Window::ReleaseHeld(Engine& engine) {
  // Focus can go while a finger or a key is down; the release would then never arrive.
  if (mouseHeld_ || primaryFinger_ >= 0) engine.input().PointerUp();
  mouseHeld_ = false;
  primaryFinger_ = -1;
  for (int k = 0; k < int(Key::Count); ++k) engine.input().SetKey(Key(k), false);
}

WindowEvents Window::PumpEvents(Engine& engine) {
  WindowEvents out;
  Input& input = engine.input();
  // Window points to the game's pixels, origin at the bottom-left of its view; `inside` says
  // whether the point was on the game rather than on a bar.
  bool inside = true;
  auto toPixels = [this, &inside](float x, float y) {
    float sx = windowWidth_ > 0 ? float(drawableWidth_) / float(windowWidth_) : 1.0f;
    float sy = windowHeight_ > 0 ? float(drawableHeight_) / float(windowHeight_) : 1.0f;
    Vec2 p;
    inside = ToView(view_, Vec2(x * sx, float(drawableHeight_) - y * sy), p);
    return p;
  };
  auto fingerPixels = [this, &inside](float nx, float ny) {
    Vec2 p;
    inside = ToView(view_, Vec2(nx * float(drawableWidth_), (1.0f - ny) * float(drawableHeight_)), p);
    return p;
  };

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        out.quit = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            RefreshDrawableSize();
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            paused = true;
            ReleaseHeld(engine);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            paused = false;
            ResetFrameClock();
            break;
          default:
            break;
        }
        break;
      // Touch arrives both as finger events and as synthesized mouse events; the finger
      // events are the ones used, so the pointer never sees one touch twice. A press on a bar
      // is not the game's; a drag that strays onto one stays on the game's edge.
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          const Vec2 p = toPixels(float(e.button.x), float(e.button.y));
          if (!inside) break;
          mouseHeld_ = true;
          input.PointerDown(p);
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && primaryFinger_ < 0)
          input.PointerMove(toPixels(float(e.motion.x), float(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseHeld_) {
          mouseHeld_ = false;
          input.PointerUp(toPixels(float(e.button.x), float(e.button.y)));
        }
        break;
      case SDL_FINGERDOWN:
        if (primaryFinger_ < 0 && !mouseHeld_) {
          const Vec2 p = fingerPixels(e.tfinger.x, e.tfinger.y);
          if (!inside) break;
          primaryFinger_ = e.tfinger.fingerId;
          input.PointerDown(p);
        }
        break;
      case SDL_FINGERMOTION:
        if (e.tfinger.fingerId == primaryFinger_) input.PointerMove(fingerPixels(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (e.tfinger.fingerId == primaryFinger_) {
          primaryFinger_ = -1;
          input.PointerUp(fingerPixels(e.tfinger.x, e.tfinger.y));
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;
        const SDL_Keycode sym = e.key.keysym.sym;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
          // The window's own keys: the game sees neither F11 nor this Enter.
          if (e.type == SDL_KEYDOWN) SetFullscreen(!fullscreen_);
          break;
        }
        Key key;
        if (!MapKey(e.key.keysym.sym, key)) break;
        bool down = e.type == SDL_KEYDOWN;
        input.SetKey(key, down);
        if (down && key == Key::Escape) out.escape = true;
        break;
      }
      default:
        break;
    }
  }
  if (engine.screenWidth() != view_.width || engine.screenHeight() != view_.height)
    engine.SetScreenSize(view_.width, view_.height);
  return out;
}

void Window::WaitEvent(int timeoutMs) { SDL_WaitEventTimeout(nullptr, timeoutMs); }

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

float Window::PaceFrame(int targetFrameRate) {
  const double fps = targetFrameRate > 0 ? targetFrameRate : 60;
  const double freq = double(SDL_GetPerformanceFrequency());
  const auto period = std::uint64_t(freq / fps);
  std::uint64_t now = SDL_GetPerformanceCounter();
  if (lastCounter_ == 0) {
    lastCounter_ = now;
    nextDeadline_ = now + period;
    return float(1.0 / fps);
  }
  // Sleep to the frame's deadline when vsync was refused or runs faster than the target; with
  // working vsync at the target rate the swap has already waited. Deadlines follow each other a
  // period apart, so the millisecond grain of the sleep evens out instead of slowing the game;
  // a frame that overran starts the schedule again from now.
  if (now < nextDeadline_) {
    const auto waitMs = Uint32(std::lround(double(nextDeadline_ - now) * 1000.0 / double(freq)));
    if (waitMs > 0) SDL_Delay(waitMs);
    now = SDL_GetPerformanceCounter();
    nextDeadline_ += period;
  } else {
    nextDeadline_ = now + period;
  }
  const double dt = double(now - lastCounter_) / freq;
  lastCounter_ = now;
  return float(std::min(dt, 0.1));
}

void Window::ResetFrameClock() { lastCounter_ = 0; }

}  // namespace stage
