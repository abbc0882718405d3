/*
 * Bakes glyphs from a regular and a bold font into one shared distance-field atlas and lays out
 * UTF-8 text as quads that sample it. Load reads both faces, at index 0 and 1, and bakes printable
 * ASCII; other characters are baked when a layout first meets them. Layout can therefore write
 * pixels and widen the dirty row range, so the quads are right only against an atlas that has
 * those rows.
 */
#include "stage/desktop/font_atlas.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace stage {

struct FontAtlas::Face {
  std::vector<unsigned char> data;
  // Points into `data` rather than copying it, so the bytes must stay unchanged as long as the
  // face is used.
  stbtt_fontinfo info{};
  float scale = 1;  // baked pixels per font unit
  int ascent = 0, descent = 0, lineGap = 0;
};

// Needs i < s.size(). A malformed sequence yields U+FFFD, and the byte that broke it is left
// unread to start the next call. E2 82 AC gives 2, then 0x82, then 0x20AC.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i++);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || c >= 0xF8) return 0xFFFD;
  std::uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::string& regularPath, const std::string& boldPath,
                                           std::string* error) {
  std::unique_ptr<FontAtlas> atlas(new FontAtlas());
  for (const std::string& path : {regularPath, boldPath}) {
    auto face = std::make_unique<Face>();
    std::ifstream in(path, std::ios::binary);
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An unopened file leaves `data` empty, and testing that first keeps stb from reading a header
    // that isn't there.
    if (face->data.empty() ||
        !stbtt_InitFont(&face->info, face->data.data(), stbtt_GetFontOffsetForIndex(face->data.data(), 0))) {
      if (error) *error = "cannot read the font " + path;
      return nullptr;
    }
    face->scale = stbtt_ScaleForPixelHeight(&face->info, kBakeSize);
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    atlas->faces_.push_back(std::move(face));
  }
  // Must come before the first GetGlyph, which copies into this buffer.
  atlas->pixels_.assign(std::size_t(kAtlasSize) * kAtlasSize, 0);
  // Printable ASCII up front: nearly every string needs it, and it keeps the first frame's
  // uploads to one.
  for (int face = 0; face < 2; ++face)
    for (std::uint32_t cp = 32; cp < 127; ++cp) atlas->GetGlyph(face, cp);
  return atlas;
}

// Defined here because Face is complete only in this file.
FontAtlas::~FontAtlas() = default;

// Packs cells left to right on shelves; a full shelf is closed and the next starts below its
// tallest cell. On false, x and y are untouched.
bool FontAtlas::Allocate(int w, int h, int& x, int& y) {
  if (shelfX_ + w + kCellGap > kAtlasSize) {
    shelfY_ += shelfHeight_ + kCellGap;
    shelfX_ = kCellGap;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + kCellGap > kAtlasSize || w + 2 * kCellGap > kAtlasSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + kCellGap;
  shelfHeight_ = std::max(shelfHeight_, h);
  return true;
}

const FontAtlas::Glyph& FontAtlas::GetGlyph(int faceIndex, std::uint32_t codepoint) {
  Face& face = *faces_[faceIndex];
  // Substituting before the key is built lets all characters the face lacks share the one '?'
  // entry.
  if (codepoint != '?' && stbtt_FindGlyphIndex(&face.info, int(codepoint)) == 0) codepoint = '?';
  std::uint64_t key = (std::uint64_t(faceIndex) << 32) | codepoint;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;

  Glyph g;
  int advance = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&face.info, int(codepoint), &advance, &lsb);
  g.advance = float(advance) * face.scale;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The outline sits at 128 and the value reaches 0 at kPadding pixels outside it. A shape without
  // an outline, such as a space, returns null and keeps just its advance.
  unsigned char* sdf = stbtt_GetCodepointSDF(&face.info, face.scale, int(codepoint), kPadding, 128,
                                             128.0f / kPadding, &w, &h, &xoff, &yoff);
  g.valid = true;
  if (sdf) {
    if (Allocate(w, h, g.x, g.y)) {
      for (int row = 0; row < h; ++row)
        std::copy_n(sdf + std::ptrdiff_t(row) * w, w, pixels_.begin() + std::ptrdiff_t(g.y + row) * kAtlasSize + g.x);
      g.w = w;
      g.h = h;
      g.xoff = float(xoff);
      g.yoff = float(yoff);
      dirtyMin_ = std::min(dirtyMin_, g.y);
      dirtyMax_ = std::max(dirtyMax_, g.y + h);
    } else {
      // The failure is cached too: the glyph still advances the pen but gets no quad.
      g.valid = false;
    }
    stbtt_FreeSDF(sdf, nullptr);
  }
  return glyphs_.emplace(key, g).first->second;
}

TextBlock FontAtlas::Layout(std::string_view utf8, bool bold, float size, float wrapWidth) {
  TextBlock block;
  Layout(utf8, bold, size, wrapWidth, block);
  return block;
}

// Each line's x starts at 0 and y is relative to its baseline, pointing up. A wrapWidth of 0 or
// less turns wrapping off.
void FontAtlas::Layout(std::string_view utf8, bool bold, float size, float wrapWidth, TextBlock& block) {
  const int faceIndex = bold ? 1 : 0;
  const Face& face = *faces_[faceIndex];
  const float k = size / kBakeSize;   // layout units per baked pixel
  const float unit = face.scale * k;  // layout units per font unit
  block.glyphs.clear();
  block.lines.clear();
  block.ascent = float(face.ascent) * unit;
  block.descent = float(-face.descent) * unit;
  block.lineHeight = float(face.ascent - face.descent + face.lineGap) * unit;

  TextBlock::Line line;
  float pen = 0, inkEnd = 0;
  // The last place the line may break: glyph index of the next word, where that word starts
  // and how wide the line is without the spaces.
  bool canBreak = false;
  int breakGlyph = 0;
  float breakPen = 0, breakWidth = 0;
  std::uint32_t previous = 0;
  auto endLine = [&](int nextFirst) {
    // Counts quads, not characters: spaces have none.
    line.count = nextFirst - line.first;
    block.lines.push_back(line);
    line = TextBlock::Line();
    line.first = nextFirst;
  };

  std::size_t i = 0;
  while (i < utf8.size()) {
    std::uint32_t cp = NextCodepoint(utf8, i);
    if (cp == '\r') continue;
    if (cp == '\n') {
      line.width = inkEnd;
      endLine(int(block.glyphs.size()));
      pen = inkEnd = 0;
      canBreak = false;
      previous = 0;
      continue;
    }
    if (cp == '\t') cp = ' ';
    const Glyph& g = GetGlyph(faceIndex, cp);
    if (previous) pen += float(stbtt_GetCodepointKernAdvance(&face.info, int(previous), int(cp))) * unit;
    previous = cp;
    if (cp == ' ') {
      if (!canBreak || breakGlyph != int(block.glyphs.size())) breakWidth = inkEnd;
      canBreak = true;
      breakGlyph = int(block.glyphs.size());
      pen += g.advance * k;
      breakPen = pen;
      continue;
    }
    // With advances of 20, a space of 10 and a wrapWidth of 100, "aaa bbb" breaks at the second b
    // (90 + 20 > 100): the first line is 60 wide, the first b moves from 70 to 0 and the pen from
    // 90 to 20. A word with no break before it overflows.
    if (wrapWidth > 0 && canBreak && pen + g.advance * k > wrapWidth && breakGlyph > line.first) {
      line.width = breakWidth;
      endLine(breakGlyph);
      for (std::size_t q = std::size_t(breakGlyph); q < block.glyphs.size(); ++q) {
        block.glyphs[q].x0 -= breakPen;
        block.glyphs[q].x1 -= breakPen;
      }
      pen -= breakPen;
      inkEnd -= breakPen;
      canBreak = false;
    }
    if (g.valid && g.w > 0) {
      GlyphQuad q;
      q.x0 = pen + g.xoff * k;
      q.x1 = q.x0 + float(g.w) * k;
      // stb measures yoff downwards, so -30 with a height of 40 at k = 1 spans y from -10 to 30.
      // The top edge y1 goes with v0.
      q.y1 = -g.yoff * k;
      q.y0 = q.y1 - float(g.h) * k;
      q.u0 = float(g.x) / kAtlasSize;
      q.u1 = float(g.x + g.w) / kAtlasSize;
      q.v0 = float(g.y) / kAtlasSize;
      q.v1 = float(g.y + g.h) / kAtlasSize;
      block.glyphs.push_back(q);
    }
    pen += g.advance * k;
    inkEnd = pen;
  }
  // Runs for empty text as well, which gives one line of width 0; trailing spaces don't count.
  line.width = inkEnd;
  endLine(int(block.glyphs.size()));
}

}  // namespace stage
