#pragma once
// Reading the semicolon-separated reference files: the encoding from the
// Unicode signature (or the Windows-1251 code page of the files' origin),
// the three kinds of line end, the split at ";" and the quote removal.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that cannot be opened or read.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, Ansi };

// The encoding that the first bytes announce; Ansi when they carry no signature.
TTextEncoding DetectTextEncoding(std::string_view bytes);
// The bytes as UTF-8, without the signature. Ansi text is Windows-1251.
std::string DecodeText(std::string_view bytes);
// Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds no
// empty line, and empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);
// The whole file as UTF-8 lines. Throws EInOutError when it cannot be read.
std::vector<std::string> ReadTextFileLines(const std::string& path);

// Fields separated by ";" and nothing else: quotes do not protect a ";",
// and a final ";" adds an empty last field.
std::vector<std::string> SplitFields(std::string_view line);
// A field of at least two characters that begins and ends with a double
// quote loses them; inside, a doubled quote becomes one and a single one is
// dropped. Other fields are returned unchanged.
std::string RemoveQuotes(std::string_view field);
// Unicode upper case (Cyrillic included) of UTF-8 text; locale "" is the
// root locale, "ru" the Russian one.
std::string UnicodeUpperCase(std::string_view text, const char* locale = "");
