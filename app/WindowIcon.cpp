/*
 * Decodes the PNG compiled into the program to RGBA bytes in memory and hands them to SDL as the
 * icon of the window whose GL context is current, so the context must be made current first.
 */
#include "WindowIcon.h"

#if !defined(__EMSCRIPTEN__)  // the browser's page has its own icons

#include <SDL.h>

#include <cstddef>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace app {

// Written by CMake from packaging/icons/flipkicks-128.png.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

bool DecodeWindowIcon(int& width, int& height, std::vector<std::uint8_t>& rgba, std::string* why) {
  int channels = 0;
  // The final 4 makes stb_image expand any PNG to RGBA; `channels` only receives the file's own
  // count.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(kWindowIconPng, int(kWindowIconPngSize), &width, &height, &channels, 4),
      stbi_image_free);
  if (!pixels || width <= 0 || height <= 0) {
    if (why) *why = std::string("the built-in icon is not a PNG: ") + stbi_failure_reason();
    return false;
  }
  // Copied because `pixels` is freed on return; 128 by 128 gives 65536 bytes.
  rgba.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * 4);
  return true;
}

bool SetWindowIcon(std::string* why) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) {
    if (why) *why = "no window";
    return false;
  }
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  if (!DecodeWindowIcon(width, height, rgba, why)) return false;
  // The surface borrows the memory of `rgba`, which must stay alive and unresized until the
  // surface is freed. RGBA32 means R, G, B, A in byte order on either endianness.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (why) *why = std::string("the icon's surface: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace app

#endif
