#pragma once
// Reads a workbook file back through openpyxl (Debian's python3-openpyxl),
// an independent reader of what the workbook layer writes.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

inline nlohmann::json ReadBackWithOpenpyxl(const std::string& path) {
  std::string command = std::string(DEBIAN_PYTHON) + " '" XLSX_DUMP "' '";
  for (char ch : path) {
    if (ch == '\'')
      command += "'\\''";
    else
      command += ch;
  }
  command += "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  std::array<char, 65536> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), n);
  try {
    return nlohmann::json::parse(output);
  } catch (const std::exception&) {
    throw std::runtime_error("openpyxl could not read " + path + ":\n" + output);
  }
}

// The first sheet's cell by its address; null when openpyxl saw nothing there.
inline const nlohmann::json& ReadBackCell(const nlohmann::json& book, const std::string& address, int sheet = 0) {
  static const nlohmann::json kNull;
  const auto& cells = book.at("sheets").at(sheet).at("cells");
  const auto found = cells.find(address);
  return found == cells.end() ? kNull : *found;
}
