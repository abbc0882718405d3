// Draws the live scene of an engine with OpenGL 3.3 core (or ES 3.0): the main camera's view
// of every active MeshRenderer, SpriteRenderer, TextMesh and ParticleSystem, lit by the first
// active Light, then the interface of every active Canvas on top, in sort order then tree order.
// Frames are drawn into an offscreen target (multisampled when asked, and by default on a GPU)
// and copied to the window, so a hidden or offscreen window reads back the same picture a
// visible one shows; the game's own window may be drawn into directly. Meshes and sprites
// whose bounds lie outside the view are skipped, and a steady frame allocates nothing: text
// layouts are kept until their text changes and the per-frame lists keep their capacity.
//
// Primitive sizes follow the mainstream engine the content was designed with: Box 1×1×1 and
// Sphere of diameter 1 about the origin, Cylinder of radius 0.5 and height 2 along y, Plane
// 10×10 in xz facing +y, Quad 1×1 in xy facing −z.
// Image sprites are shapes drawn with distance functions: "" or "rect", "rounded", "circle",
// "ring", "star", "arrow" (pointing up), "coin", "shadow" (a soft blob, dark where its colour
// says, for under a character); any other name draws as "rounded". A "_grey"
// suffix ("rounded_grey", "circle_grey") draws the same shape desaturated and darkened, as a
// control that cannot be used. Interface text scales with its rect, as images do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stage {

class Engine;

struct RendererOptions {
  /// Multisampling: samples per pixel (0 or 1: off), or -1 for 4 on a GPU and off on a
  /// software renderer (llvmpipe, softpipe), where it costs more than the frame budget.
  int samples = -1;
  /// False: frames that are not multisampled are drawn straight into the window's framebuffer
  /// instead of an offscreen target copied to it. A software renderer converts every pixel on
  /// that copy (a fifth of the level frame under llvmpipe; BM_RenderLevelFrame). ReadPixels
  /// then reads the window's back buffer, so it must come before the swap.
  bool offscreen = true;
};

/// Where a frame goes in the window's framebuffer: its bottom-left corner at (x, y) of a
/// surfaceWidth×surfaceHeight framebuffer whose rest is cleared to black (full screen's bars).
/// A surface of 0×0 is the frame's own size.
struct Placement {
  int x = 0, y = 0, surfaceWidth = 0, surfaceHeight = 0;
};

class Renderer {
 public:
  /// Compiles the shaders, builds the meshes and loads the fonts into the current GL context;
  /// nullptr with `error` on failure. `gles` selects "#version 300 es" shaders.
  static std::unique_ptr<Renderer> Create(bool gles, std::string* error, const RendererOptions& options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Draws one frame of `engine` at `width`×`height` pixels into the window's framebuffer, at
  /// `placement` (the caller swaps).
  void Render(Engine& engine, int width, int height, const Placement& placement = {});
  /// The last frame drawn, RGBA with the top row first (alpha forced opaque).
  std::vector<std::uint8_t> ReadPixels(int& width, int& height);
  /// Writes the last frame drawn as a PNG; false with `error` on failure.
  bool SaveScreenshot(const std::string& path, std::string* error);

  /// What the last frame drew; `culled` counts meshes and sprites left out as outside the view.
  struct Stats {
    int meshes = 0, quads = 0, drawCalls = 0, culled = 0;
  };
  const Stats& stats() const { return stats_; }
  /// Samples per pixel of the target drawn into (0: not multisampled).
  int samples() const;
  /// The GL implementation's name (GL_RENDERER), such as "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string& glRenderer() const;

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  Stats stats_;
};

}  // namespace stage
