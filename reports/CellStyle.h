#pragma once
// How one cell looks: font, fill, borders, alignment, number format and
// protection, in the terms of the workbook file rather than of any program
// that draws it. Colours are 0xRRGGBB; an absent colour is the automatic one.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

// Line styles in the order the workbook file names them (thin = 1).
enum class BorderLine : uint8_t {
  None = 0,
  Thin,
  Medium,
  Dashed,
  Dotted,
  Thick,
  Double,
  Hair,
  MediumDashed,
  DashDot,
  MediumDashDot,
  DashDotDot,
  MediumDashDotDot,
  SlantDashDot,
};

enum class HorizontalAlign : uint8_t { General = 0, Left, Center, Right, Fill, Justify, CenterAcross, Distributed };
enum class VerticalAlign : uint8_t { Bottom = 0, Top, Center, Justify, Distributed };

struct FontStyle {
  std::string Name;  // empty: the workbook's default font
  double Size = 0;   // points; 0: the default size
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  std::optional<uint32_t> Color;
  auto operator<=>(const FontStyle&) const = default;
};

struct BorderEdge {
  BorderLine Line = BorderLine::None;
  std::optional<uint32_t> Color;
  auto operator<=>(const BorderEdge&) const = default;
};

struct CellStyle {
  FontStyle Font;
  std::optional<uint32_t> FillColor;  // a solid fill
  BorderEdge Left, Right, Top, Bottom;
  HorizontalAlign Horizontal = HorizontalAlign::General;
  VerticalAlign Vertical = VerticalAlign::Bottom;
  bool WrapText = false;
  // A built-in number format by its number (0 = General), or a format code of its own.
  int NumberFormatId = 0;
  std::string NumberFormat;
  bool FormulaHidden = false;
  bool Locked = true;
  auto operator<=>(const CellStyle&) const = default;
};

// Excel's alignment codes as the exports pass them.
inline constexpr int32_t xlHAlignCenter = -4108;
inline constexpr int32_t xlHAlignLeft = -4131;
inline constexpr int32_t xlHAlignRight = -4152;
inline constexpr int32_t xlVAlignCenter = -4108;
inline constexpr int32_t xlVAlignTop = -4160;
inline constexpr int32_t xlVAlignBottom = -4107;

// An Excel colour value (red in the low byte, blue in the high byte) as 0xRRGGBB.
uint32_t ColorFromBgr(uint32_t bgr);
// A colour of the standard 56-colour palette by its index (1..56); nullopt
// for any other index.
std::optional<uint32_t> PaletteColor(int index);
// Excel's alignment codes; an unknown code keeps the alignment general.
HorizontalAlign HorizontalFromCode(int32_t code);
VerticalAlign VerticalFromCode(int32_t code);
