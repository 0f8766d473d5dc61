// Reading and writing config.xml, the connection settings of the client.

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "Session.h"
#include "TextConvert.h"

namespace {

pugi::xml_node FindChild(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && SameTextAscii(child.name(), name)) return child;
  return {};
}

// Reads the three settings; false when the file or one setting is unusable.
// A root without a connection element is not a failure: nothing changes.
bool ReadConfig() {
  pugi::xml_document doc;
  if (!doc.load_file(ConfigFileName)) return false;
  const pugi::xml_node root = doc.document_element();
  if (!root) return false;
  const pugi::xml_node connection = FindChild(root, "connection");
  if (!connection) return true;

  const pugi::xml_node ip = FindChild(connection, "ip");
  if (!ip) return false;
  ServerAddress = ip.text().get();
  const pugi::xml_node port = FindChild(connection, "port");
  if (!port) return false;
  ServerPort = port.text().get();
  const pugi::xml_node mo = FindChild(connection, "mo_id");
  if (!mo) return false;
  const std::optional<int32_t> id = TryStrToInt(mo.text().get());
  if (!id) return false;
  CurrentMO = *id;
  return true;
}

// Text content escaped for XML. Line breaks and other control characters
// become character references so that they survive the reader's line-end
// normalisation.
std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        if (u < 0x20 && c != '\t')
          out += "&#" + std::to_string(u) + ";";
        else
          out += c;
    }
  }
  return out;
}

}  // namespace

void LoadConfig() {
  // Only a regular file is handed to the parser: a folder of that name would
  // be "read" as a file of absurd size.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ConfigFileName, ec) || !ReadConfig()) SetDefaultConnection();
}

bool SaveConfig() {
  std::string xml;
  xml += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  xml += "<config>\r\n";
  xml += "\t<connection>\r\n";
  xml += "\t\t<ip>" + EscapeXml(ServerAddress) + "</ip>\r\n";
  xml += "\t\t<port>" + EscapeXml(ServerPort) + "</port>\r\n";
  xml += "\t\t<mo_id>" + std::to_string(CurrentMO) + "</mo_id>\r\n";
  xml += "\t</connection>\r\n";
  xml += "</config>\r\n";
  // Written beside and renamed over the old file, so that a write that
  // fails half-way (a full disk) leaves the old settings as they were.
  const std::string temporary = std::string(ConfigFileName) + ".new";
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(xml.data(), static_cast<std::streamsize>(xml.size()));
  file.close();
  std::error_code error;
  if (file) std::filesystem::rename(temporary, ConfigFileName, error);
  if (!file || error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}
