// Glyphs of the interface and world text: DejaVu Sans (regular and bold) baked with
// stb_truetype into one single-channel atlas of signed distance fields, so text stays sharp at
// any size and an outline is a second threshold in the shader. Glyphs are baked on first use,
// so any character the fonts hold can be shown; the renderer uploads the atlas when it changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

/// One glyph quad of laid-out text: corners in layout units (y up) and atlas coordinates.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;  // v0 belongs to y1 (the glyph's top)
};

struct TextBlock {
  struct Line {
    int first = 0, count = 0;  // range of `glyphs`
    float width = 0;
  };
  std::vector<GlyphQuad> glyphs;  // x from the start of its line, y from its line's baseline
  std::vector<Line> lines;
  float lineHeight = 0;  // baseline to baseline
  float ascent = 0;      // top of the line box above the baseline
  float descent = 0;     // bottom below the baseline (positive)
};

class FontAtlas {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr float kBakeSize = 48;  // pixel height the distance fields are baked at
  static constexpr int kPadding = 6;      // field reach around each glyph, in baked pixels
  /// Distance-field units (0..1) per baked pixel; 0.5 is the glyph's edge.
  static constexpr float kUnitsPerPixel = 0.5f / kPadding;
  /// Empty atlas pixels left around each glyph's cell: a sample that far past a cell's edge
  /// (the soft shadow's, taken a few pixels off in the glyph's own quad) reads nothing.
  static constexpr int kCellGap = 4;

  /// Loads the regular and the bold face; nullptr with `error` when a file cannot be read.
  static std::unique_ptr<FontAtlas> Load(const std::string& regularPath, const std::string& boldPath,
                                         std::string* error);
  ~FontAtlas();

  /// Lays out UTF-8 text with a line height of `size`, wrapping at spaces so no line is wider
  /// than `wrapWidth` where it can be helped (0: no wrapping). '\n' breaks lines.
  TextBlock Layout(std::string_view utf8, bool bold, float size, float wrapWidth);
  /// The same into `out`, whose lists keep their capacity (no allocation when the text fits).
  void Layout(std::string_view utf8, bool bold, float size, float wrapWidth, TextBlock& out);

  const std::uint8_t* pixels() const { return pixels_.data(); }
  /// Rows [dirtyMin, dirtyMax) changed since the last ClearDirty; empty when dirtyMin >= dirtyMax.
  int dirtyMin() const { return dirtyMin_; }
  int dirtyMax() const { return dirtyMax_; }
  void ClearDirty() { dirtyMin_ = kAtlasSize, dirtyMax_ = 0; }
  int glyphCount() const { return int(glyphs_.size()); }

 private:
  struct Face;
  struct Glyph {
    bool valid = false;  // false: no room left in the atlas (drawn as nothing)
    float advance = 0;   // baked pixels
    float xoff = 0, yoff = 0;
    int x = 0, y = 0, w = 0, h = 0;  // atlas pixels
  };
  FontAtlas() = default;
  const Glyph& GetGlyph(int face, std::uint32_t codepoint);
  bool Allocate(int w, int h, int& x, int& y);

  std::vector<std::unique_ptr<Face>> faces_;
  std::map<std::uint64_t, Glyph> glyphs_;
  std::vector<std::uint8_t> pixels_;
  int shelfX_ = kCellGap, shelfY_ = kCellGap, shelfHeight_ = 0;
  int dirtyMin_ = 0, dirtyMax_ = kAtlasSize;
};

/// Next code point of UTF-8 text at `i` (advanced); U+FFFD for a malformed sequence.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i);

}  // namespace stage
