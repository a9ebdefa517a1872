/*
 * Holds decoded pixels and moves them to and from PNG files through stb_image. LoadPng builds a
 * finished picture, Pixel reads one texel with the top row first, and Sample blends four Pixel
 * results after turning its bottom-up rows round. Failures come back as null or false with a
 * reason in the error string.
 */
#include "platform/render/Picture.h"

#include <algorithm>
#include <cmath>

// Static copies: no other part of the program may see these symbols.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace platform {

Picture::Picture(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : name_(std::move(name)), width_(width), height_(height), pixels_(std::move(rgba)) {}

std::shared_ptr<const Picture> Picture::LoadPng(const std::filesystem::path& file, std::string name,
                                                std::string& error) {
  int width = 0, height = 0, channels = 0;
  // The last argument makes stb_image expand each file to four bytes per pixel, whatever it
  // stores; channels receives the file's own count and isn't used.
  stbi_uc* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
  if (!data) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
    return nullptr;
  }
  // The pixels are copied so that stb_image's buffer can be freed at once.
  std::vector<uint8_t> pixels(data, data + static_cast<size_t>(width) * height * 4);
  stbi_image_free(data);
  return std::make_shared<Picture>(width, height, std::move(pixels), std::move(name));
}

bool Picture::WritePng(const std::filesystem::path& file, int width, int height,
                       const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    error = "no pixels";
    return false;
  }
  if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// The buffer must hold width * height * 4 bytes, as only the coordinates are checked here.
Color Picture::Pixel(int x, int y) const {
  if (width_ <= 0 || height_ <= 0) return Color::Clear();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

Color Picture::Sample(float u, float v) const {
  if (width_ <= 0 || height_ <= 0) return Color::Clear();
  // For width 4 and u 0.5, fx is 1.5, so columns 1 and 2 mix equally.
  const float fx = u * width_ - 0.5f;
  const float fy = v * height_ - 0.5f;  // rows counted from the bottom
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - x0, ty = fy - y0;
  // At v 0 and height 4, fy is -0.5; rows -1 and 0 both clamp to 0, which is stored row 3.
  auto texel = [&](int x, int y) { return Pixel(x, height_ - 1 - std::clamp(y, 0, height_ - 1)); };
  const Color bottom = Color::LerpUnclamped(texel(x0, y0), texel(x0 + 1, y0), tx);
  const Color top = Color::LerpUnclamped(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx);
  return Color::LerpUnclamped(bottom, top, ty);
}

}  // namespace platform
