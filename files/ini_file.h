// INI files: "[section]" lines and "key=value" lines.
//
// Section and key names are compared without regard to (ASCII) case, blanks
// around names and values are ignored (a value in double quotes keeps what is
// inside them), lines starting with ';' are comments. A document written back
// unchanged gives the bytes it was read from.
// Files are read as UTF-8 (with or without BOM) or UTF-16 with BOM and are
// written back in the encoding they already have; new files are UTF-8.
// Texts handed in and out are UTF-8.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvaren {

// Values are delivered cut to this many characters (the readers' 260-character buffers).
inline constexpr std::size_t kIniValueMaxChars = 259;

// One INI file in memory. Editing keeps every other line as it was.
class IniDocument {
 public:
  enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

  // Reads the file; a missing or unreadable file, one that is not a regular
  // file or one over 4 MiB gives false and an empty document.
  bool Load(const std::filesystem::path& path);
  // Parses file contents (bytes as stored, BOM included).
  void Parse(std::string_view bytes);

  // The value of key in section (whole, uncut), or nothing when the key is absent.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // Sets the value, adding the key or the section when absent. Names and values
  // holding a line break (and keys holding '=', sections holding ']') cannot be
  // stored without changing other entries: they are refused with false.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  // The file contents in the document's encoding.
  std::string Serialize() const;
  // Writes the file through a temporary file beside it that is renamed into place,
  // so that a failed write never loses the old contents.
  bool Save(const std::filesystem::path& path) const;

  Encoding FileEncoding() const { return encoding_; }
  void SetFileEncoding(Encoding encoding) { encoding_ = encoding; }

 private:
  // Index of the first line of the section's body and one past its last line, if present.
  struct SectionSpan {
    std::size_t header;
    std::size_t end;
  };
  std::optional<SectionSpan> FindSection(std::string_view section) const;

  struct Line {
    std::string text;
    std::string ending;  // "\n", "\r\n", or empty for a last line without one
  };
  void InsertLine(std::size_t at, std::string text);

  // Rebuilds keyLines_ after the lines changed.
  void Reindex();

  std::vector<Line> lines_;
  // The line of each key a lookup can find, by section and key name in
  // lower case ("section\nkey"): only the first section of a name counts,
  // and in it the first key of a name. Skin files are looked up hundreds of
  // times as a window is built.
  std::unordered_map<std::string, std::size_t> keyLines_;
  Encoding encoding_ = Encoding::Utf8;
  std::string newline_ = "\n";  // the first line's ending, used for new lines
};

// The lookups below share one parsed copy of each file: a file is read once,
// and again only when its modification time or size has changed, so that
// reading many values of it costs one read. Safe from any thread.

// While one of these is alive on a thread, the lookups that thread makes
// check each file on disk once, at its first lookup, instead of at every
// lookup: for code that reads many values at one moment, as a window does
// when it is built from its skin and language files. A file changed on disk
// meanwhile is seen after the batch; a value written through WriteIniString
// is seen at once. Batches may nest (the outermost one counts).
class IniLookupBatch {
 public:
  IniLookupBatch();
  ~IniLookupBatch();
  IniLookupBatch(const IniLookupBatch&) = delete;
  IniLookupBatch& operator=(const IniLookupBatch&) = delete;
};

// Reads one value with a default for a missing key or file, cut to maxChars characters.
std::string ReadIniString(const std::filesystem::path& path, std::string_view section,
                          std::string_view key, std::string_view defaultValue,
                          std::size_t maxChars = kIniValueMaxChars);
// The value (cut to maxChars) or nothing when the key or the file is missing.
std::optional<std::string> FindIniString(const std::filesystem::path& path, std::string_view section,
                                         std::string_view key,
                                         std::size_t maxChars = kIniValueMaxChars);
// Writes one value, creating the file, section or key as needed.
bool WriteIniString(const std::filesystem::path& path, std::string_view section,
                    std::string_view key, std::string_view value);

// The INI access object each skinned dialog owns for its skin file.
class CIniFile {
 public:
  static constexpr std::size_t kMaxValueChars = 2047;

  CIniFile() = default;
  explicit CIniFile(std::filesystem::path path) : path_(std::move(path)) {}
  virtual ~CIniFile() = default;

  void SetFile(const std::filesystem::path& path) { path_ = path; }
  const std::filesystem::path& File() const { return path_; }

  // The value (at most 2047 characters) or defaultValue for a missing key; empty
  // when the result is empty or the object holds no path.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const;
  bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tolvaren
