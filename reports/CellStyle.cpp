/*
 * Turns Excel's colour values, palette indices and alignment codes into the cell-style terms:
 * byte-swapped 0xRRGGBB colours and the alignment enums.
 */
#include "CellStyle.h"

#include <array>

uint32_t ColorFromBgr(uint32_t bgr) {
  const uint32_t red = bgr & 0xFF;
  const uint32_t green = (bgr >> 8) & 0xFF;
  const uint32_t blue = (bgr >> 16) & 0xFF;
  // Only the low 24 bits count: 0x0000FF, red in the low byte, gives 0xFF0000.
  return (red << 16) | (green << 8) | blue;
}

std::optional<uint32_t> PaletteColor(int index) {
  static constexpr std::array<uint32_t, 56> kPalette = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 1-8
      0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 9-16
      0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 17-24
      0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 25-32
      0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 33-40
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 41-48
      0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 49-56
  };
  if (index < 1 || index > static_cast<int>(kPalette.size())) return std::nullopt;
  // Indices are 1-based, so index 3 reads kPalette[2], 0xFF0000.
  return kPalette[static_cast<size_t>(index - 1)];
}

HorizontalAlign HorizontalFromCode(int32_t code) {
  switch (code) {
    // xlHAlignCenter and xlVAlignCenter share -4108, so one centre code serves both axes.
    case xlHAlignCenter: return HorizontalAlign::Center;
    case xlHAlignLeft: return HorizontalAlign::Left;
    case xlHAlignRight: return HorizontalAlign::Right;
    default: return HorizontalAlign::General;
  }
}

VerticalAlign VerticalFromCode(int32_t code) {
  switch (code) {
    case xlVAlignCenter: return VerticalAlign::Center;
    case xlVAlignTop: return VerticalAlign::Top;
    // Every other code, xlVAlignBottom included, gives Bottom.
    default: return VerticalAlign::Bottom;
  }
}
