#include "ZipArchive.h"

#include <unzip.h>

#include <array>
#include <string_view>
#include <vector>

namespace {

// Reads the opened current part to its end, giving each piece to take, and
// closes it; false when a read fails, take refuses a piece or the part is
// damaged.
template <class Take>
bool ReadOpenedPart(unzFile zip, Take&& take) {
  std::vector<char> buffer(65536);
  bool ok = true;
  for (;;) {
    const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!take(buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  // A damaged part fails its CRC check here, once it was read to its end.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  return ok;
}

}  // namespace

ZipArchive::~ZipArchive() {
  if (Handle_) unzClose(static_cast<unzFile>(Handle_));
}

bool ZipArchive::Open(const std::string& path) {
  if (Handle_) unzClose(static_cast<unzFile>(Handle_));
  Handle_ = unzOpen64(path.c_str());
  return Handle_ != nullptr;
}

std::optional<std::string> ZipArchive::Read(const std::string& name) {
  const auto zip = static_cast<unzFile>(Handle_);
  if (!zip) return std::nullopt;
  // Part names are case-sensitive in a package.
  if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK) return std::nullopt;
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  if (info.uncompressed_size > kMaxPartSize) return std::nullopt;
  if (unzOpenCurrentFile(zip) != UNZ_OK) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.uncompressed_size));
  const bool ok = ReadOpenedPart(zip, [&bytes](const char* data, size_t size) {
    // The size in the directory may lie; the content decides.
    if (bytes.size() + size > kMaxPartSize) return false;
    bytes.append(data, size);
    return true;
  });
  if (!ok) return std::nullopt;
  return bytes;
}

namespace {

// Follows the tags of an XML text piece by piece, without building it, to
// tell whether it is complete: every element closed, in order, up to the
// root. A part cut short anywhere fails here.
class XmlCompleteness {
 public:
  bool Feed(const char* data, size_t size) {
    for (size_t i = 0; i < size && !Broken_; ++i) Step(data[i]);
    return !Broken_;
  }
  bool Complete() const { return !Broken_ && State_ == State::Text && Open_.empty() && RootClosed_; }

 private:
  enum class State { Text, Less, Bang, Skip, StartName, InTag, Quote, Slash, EndName };

  void Step(char ch) {
    switch (State_) {
      case State::Text:
        if (ch == '<') {
          State_ = State::Less;
        } else if (Open_.empty() && !IsSpace(ch)) {
          Broken_ = true;  // text outside the root
        }
        return;
      case State::Less:
        if (ch == '?') {
          Skip("?>");
        } else if (ch == '!') {
          State_ = State::Bang;
          Name_.clear();
        } else if (ch == '/') {
          State_ = State::EndName;
          Name_.clear();
        } else if (IsSpace(ch) || ch == '>') {
          Broken_ = true;
        } else {
          if (RootClosed_) Broken_ = true;  // a second root
          State_ = State::StartName;
          Name_.assign(1, ch);
        }
        return;
      case State::Bang:
        Name_ += ch;
        if (Name_ == "--") {
          Skip("-->");
        } else if (Name_ == "[CDATA[") {
          Skip("]]>");
        } else if (Name_.size() >= 7 || ch == '>') {
          // A declaration; the parts of a workbook have none with an inner subset.
          if (ch == '>')
            State_ = State::Text;
          else
            Skip(">");
        }
        return;
      case State::Skip:
        Last_[0] = Last_[1];
        Last_[1] = Last_[2];
        Last_[2] = ch;
        if (std::string_view(Last_.data() + Last_.size() - End_.size(), End_.size()) == End_) State_ = State::Text;
        return;
      case State::StartName:
        if (ch == '>') {
          Push();
          State_ = State::Text;
        } else if (ch == '/') {
          State_ = State::Slash;
        } else if (IsSpace(ch)) {
          State_ = State::InTag;
        } else {
          Name_ += ch;
        }
        return;
      case State::InTag:
        if (ch == '"' || ch == '\'') {
          Quote_ = ch;
          State_ = State::Quote;
        } else if (ch == '/') {
          State_ = State::Slash;
        } else if (ch == '>') {
          Push();
          State_ = State::Text;
        } else if (ch == '<') {
          Broken_ = true;
        }
        return;
      case State::Quote:
        if (ch == Quote_) State_ = State::InTag;
        return;
      case State::Slash:
        if (ch != '>') {
          Broken_ = true;
          return;
        }
        if (Open_.empty()) RootClosed_ = true;
        State_ = State::Text;
        return;
      case State::EndName:
        if (ch != '>') {
          if (!IsSpace(ch)) Name_ += ch;
          return;
        }
        if (Open_.empty() || Open_.back() != Name_) {
          Broken_ = true;
          return;
        }
        Open_.pop_back();
        if (Open_.empty()) RootClosed_ = true;
        State_ = State::Text;
        return;
    }
  }

  void Skip(std::string_view end) {
    End_ = end;
    Last_ = {};
    State_ = State::Skip;
  }
  void Push() { Open_.push_back(Name_); }
  static bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

  State State_ = State::Text;
  std::string Name_;
  std::string_view End_;       // at most three characters
  std::array<char, 3> Last_{};  // the last characters skipped
  std::vector<std::string> Open_;
  char Quote_ = '"';
  bool RootClosed_ = false;
  bool Broken_ = false;
};

bool IsXmlPart(const std::string& name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

}  // namespace

bool ZipArchive::CheckWhole(std::string& problem, unsigned long long& cutSize) {
  cutSize = 0;
  const auto zip = static_cast<unzFile>(Handle_);
  if (!zip) {
    problem = "not a zip package";
    return false;
  }
  int step = unzGoToFirstFile(zip);
  if (step != UNZ_OK) {
    problem = "no parts";
    return false;
  }
  for (; step == UNZ_OK; step = unzGoToNextFile(zip)) {
    char nameBuffer[1024] = {};
    if (unzGetCurrentFileInfo64(zip, nullptr, nameBuffer, sizeof nameBuffer - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      problem = "a part that cannot be opened";
      return false;
    }
    const std::string name = nameBuffer;
    const bool xml = IsXmlPart(name);
    XmlCompleteness check;
    unsigned long long size = 0;
    bool ok = ReadOpenedPart(zip, [&](const char* data, size_t n) {
      size += n;
      return !xml || check.Feed(data, n);
    });
    if (ok && xml && !check.Complete()) ok = false;
    if (!ok) {
      problem = name + " does not read back whole";
      cutSize = size;
      return false;
    }
  }
  if (step != UNZ_END_OF_LIST_OF_FILE) {
    problem = "the list of parts is damaged";
    return false;
  }
  return true;
}
