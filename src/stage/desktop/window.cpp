#include "stage/desktop/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <iterator>
#include <vector>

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

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
  std::vector<const char*> drivers;
  if (!options.forceOffscreen) drivers.push_back(nullptr);  // SDL's choice (SDL_VIDEODRIVER honoured)
  drivers.push_back("offscreen");

  std::string failures;
  for (const char* driver : drivers) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      failures += std::string(driver ? driver : "default") + " video: " + SDL_GetError() + "; ";
      continue;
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
      SDL_Window* sdlWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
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
  // Window points to drawable pixels, origin at the bottom-left.
  auto toPixels = [this](float x, float y) {
    float sx = windowWidth_ > 0 ? float(drawableWidth_) / float(windowWidth_) : 1.0f;
    float sy = windowHeight_ > 0 ? float(drawableHeight_) / float(windowHeight_) : 1.0f;
    return Vec2(x * sx, float(drawableHeight_) - y * sy);
  };
  auto fingerPixels = [this](float nx, float ny) {
    return Vec2(nx * float(drawableWidth_), (1.0f - ny) * float(drawableHeight_));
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
            engine.SetScreenSize(drawableWidth_, drawableHeight_);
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
      // events are the ones used, so the pointer never sees one touch twice.
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          mouseHeld_ = true;
          input.PointerDown(toPixels(float(e.button.x), float(e.button.y)));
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
          primaryFinger_ = e.tfinger.fingerId;
          input.PointerDown(fingerPixels(e.tfinger.x, e.tfinger.y));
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
    const auto waitMs = Uint32(double(nextDeadline_ - now) * 1000.0 / freq + 0.5);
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
