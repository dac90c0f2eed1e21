// JPEG files to and from 32-bit bitmaps, over libjpeg. Failures come back as text;
// nothing here throws, aborts or exits, whatever the file holds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Bitmap32.h"

namespace platform {

// Decodes a baseline or progressive JPEG (colour or grey) into 0x00RRGGBB pixels.
// Damaged data, including data that ends early, is an error rather than a half picture.
std::optional<Bitmap32> DecodeJpeg(const std::filesystem::path& path, std::string* error = nullptr);
std::optional<Bitmap32> DecodeJpegBytes(std::string_view bytes, std::string* error = nullptr);

// Encodes with the library's default settings (quality 75, 4:2:0) and replaces the file
// atomically, so a failed save never leaves a truncated picture behind.
bool EncodeJpeg(const Bitmap32& bitmap, const std::filesystem::path& path,
                std::string* error = nullptr);
std::optional<std::string> EncodeJpegBytes(const Bitmap32& bitmap, std::string* error = nullptr);

} // namespace platform
