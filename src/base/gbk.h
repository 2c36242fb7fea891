#pragma once
// Text in code page 936 (GBK), as the devices and the files keep it.
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// Encodes to GBK; at most maxBytes bytes, cut before a character that would not fit whole.
std::vector<std::uint8_t> ToGbk(const QString& text, std::size_t maxBytes = SIZE_MAX);
// The text's length in GBK bytes (a Chinese character counts two).
inline std::size_t GbkByteLength(const QString& text) { return ToGbk(text).size(); }
// Decodes GBK bytes, stopping at the first NUL.
QString FromGbk(std::span<const std::uint8_t> bytes);
