#pragma once
// Reads a workbook file back through openpyxl (Debian's python3-openpyxl),
// an independent reader of what the workbook layer writes.

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

// "A" and 5 as "A5".
inline std::string Addr(const std::string& column, int row) {
  std::string address = column;
  address += std::to_string(row);
  return address;
}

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

// The sheet rows from firstRow down by the text of one column (the series
// of a record, say): the exports keep the server's order, which the tests
// do not assume.
inline std::map<std::string, int> ReadBackRowsBy(const nlohmann::json& book, const std::string& column, int firstRow) {
  std::map<std::string, int> rows;
  for (int row = firstRow; row <= book.at("sheets").at(0).at("max_row").get<int>(); ++row) {
    const auto& cell = ReadBackCell(book, Addr(column, row));
    if (cell.is_object() && cell["value"].is_string()) rows[cell["value"].get<std::string>()] = row;
  }
  return rows;
}

// The value of a cell, null when the cell is empty or absent.
inline nlohmann::json ReadBackValue(const nlohmann::json& book, const std::string& address) {
  const auto& cell = ReadBackCell(book, address);
  return cell.is_object() ? cell["value"] : nlohmann::json();
}
