#pragma once
// A decoded picture: 8-bit RGBA, top row first. Icons, colour strips and screenshots. Sampling
// uses texture coordinates: u left to right, v bottom to top, bilinear with clamped edges and texel
// centres at u * width - 0.5.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color.h"

namespace platform {

class Picture {
 public:
  Picture() = default;
  Picture(int width, int height, std::vector<uint8_t> rgba, std::string name = {});

  // `name` is what the picture is known by (its content path).
  static std::shared_ptr<const Picture> LoadPng(const std::filesystem::path& file, std::string name,
                                                std::string& error);
  // Rows top first, 4 bytes per pixel.
  static bool WritePng(const std::filesystem::path& file, int width, int height,
                       const std::vector<uint8_t>& rgba, std::string& error);

  const std::string& Name() const { return name_; }  // the content path ("icons/rifle")
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  Color Pixel(int x, int y) const;  // y from the top, clamped to the picture
  Color Sample(float u, float v) const;

 private:
  std::string name_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace platform
