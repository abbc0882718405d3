// Writing screenshots: RGBA rows, top row first, to a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

/// Writes `width`×`height` RGBA pixels (top row first); false with `error` on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error);

}  // namespace stage
