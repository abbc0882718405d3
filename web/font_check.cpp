// Compares a font as the page packs it (web/pack_assets.py) with the original, through the
// rasteriser and the settings the game draws text with (stb_truetype, FontAtlas's bake size and
// padding): every character the packed font has must be the original's to the byte (its
// distance field, its box, its advance and bearing) and kern the same against every other, the
// line metrics must match, and printable ASCII, U+FFFD and every character listed in CHARS
// (hexadecimal, one a line: what the game writes) must be there where the original has them.
// Prints what differs and exits 1.
//   font_check ORIGINAL.ttf PACKED.ttf [CHARS]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "stage/desktop/font_atlas.h"

namespace {

struct Font {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 0;
};

bool Load(const char* path, Font& font) {
  std::ifstream in(path, std::ios::binary);
  font.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (font.data.empty() ||
      !stbtt_InitFont(&font.info, font.data.data(), stbtt_GetFontOffsetForIndex(font.data.data(), 0))) {
    std::fprintf(stderr, "font_check: cannot read %s\n", path);
    return false;
  }
  font.scale = stbtt_ScaleForPixelHeight(&font.info, stage::FontAtlas::kBakeSize);
  return true;
}

struct Drawn {
  int advance = 0, lsb = 0, w = 0, h = 0, xoff = 0, yoff = 0;
  std::vector<unsigned char> field;
};

Drawn Draw(const Font& font, int cp) {
  constexpr int kPadding = stage::FontAtlas::kPadding;
  Drawn d;
  stbtt_GetCodepointHMetrics(&font.info, cp, &d.advance, &d.lsb);
  unsigned char* sdf = stbtt_GetCodepointSDF(&font.info, font.scale, cp, kPadding, 128, 128.0f / kPadding,
                                             &d.w, &d.h, &d.xoff, &d.yoff);
  if (sdf) {
    d.field.assign(sdf, sdf + std::ptrdiff_t(d.w) * d.h);
    stbtt_FreeSDF(sdf, nullptr);
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: font_check ORIGINAL.ttf PACKED.ttf [CHARS]\n");
    return 2;
  }
  std::vector<bool> needed(0x110000, false);
  for (int cp = 32; cp < 127; ++cp) needed[std::size_t(cp)] = true;
  needed[0xFFFD] = true;
  if (argc == 4) {
    std::ifstream chars(argv[3]);
    if (!chars) {
      std::fprintf(stderr, "font_check: cannot read %s\n", argv[3]);
      return 1;
    }
    for (std::string line; std::getline(chars, line);) {
      unsigned long cp = std::stoul(line, nullptr, 16);
      if (cp < needed.size()) needed[cp] = true;
    }
  }
  Font original, packed;
  if (!Load(argv[1], original) || !Load(argv[2], packed)) return 1;
  int faults = 0;
  auto fault = [&](const std::string& what) {
    if (++faults <= 20) std::fprintf(stderr, "font_check: %s: %s\n", argv[2], what.c_str());
  };

  int a0 = 0, d0 = 0, g0 = 0, a1 = 0, d1 = 0, g1 = 0;
  stbtt_GetFontVMetrics(&original.info, &a0, &d0, &g0);
  stbtt_GetFontVMetrics(&packed.info, &a1, &d1, &g1);
  if (a0 != a1 || d0 != d1 || g0 != g1 || original.scale != packed.scale) fault("the line metrics differ");

  std::vector<int> kept;
  for (int cp = 1; cp <= 0x10FFFF; ++cp) {
    bool has = stbtt_FindGlyphIndex(&packed.info, cp) != 0;
    if (!has) {
      if (needed[std::size_t(cp)] && stbtt_FindGlyphIndex(&original.info, cp) != 0)
        fault("character " + std::to_string(cp) + " is missing");
      continue;
    }
    kept.push_back(cp);
    if (stbtt_FindGlyphIndex(&original.info, cp) == 0) {
      fault("character " + std::to_string(cp) + " is not the original's");
      continue;
    }
    Drawn a = Draw(original, cp), b = Draw(packed, cp);
    if (a.advance != b.advance || a.lsb != b.lsb || a.w != b.w || a.h != b.h || a.xoff != b.xoff ||
        a.yoff != b.yoff || a.field != b.field)
      fault("character " + std::to_string(cp) + " is drawn differently");
  }
  long pairs = 0;
  for (int first : kept)
    for (int second : kept) {
      ++pairs;
      if (stbtt_GetCodepointKernAdvance(&original.info, first, second) !=
          stbtt_GetCodepointKernAdvance(&packed.info, first, second))
        fault("characters " + std::to_string(first) + ", " + std::to_string(second) + " kern differently");
    }
  if (faults > 0) {
    std::fprintf(stderr, "font_check: %s: %d differences\n", argv[2], faults);
    return 1;
  }
  std::printf("font_check: %s: %zu characters and %ld pairs drawn as the original's\n", argv[2], kept.size(),
              pairs);
  return 0;
}
