/*
 * Reads and changes INI files line by line, so that setting one value leaves the other lines,
 * their endings and the file's encoding in place. Lookups go through SharedDocument and
 * CheckedDocument, which parse a file again only when its time or size has changed. Writes pass
 * the cache by: they load their own document, change it, replace the file and then forget the
 * cached copy. Cached documents are shared as const, the cache sits behind a mutex, and batches
 * are kept per thread. Find relies on an index of line positions, so each change to the lines must
 * end with Reindex.
 */
#include "files/ini_file.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <unordered_set>

#include "files/replace_file.h"
#include "files/safe_read.h"
#include "files/utf.h"

namespace tolvaren {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBlanks = " \t";

// The result is a view into the caller's text and must not outlive it. Text of blanks alone gives
// an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Folds only A to Z, whatever the locale; other bytes must match exactly. AppendLowerCase has to
// fold the same way, because Set compares names here while Find looks them up in the index.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

void AppendLowerCase(std::string& out, std::string_view name) {
  for (const char c : name) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A name of the key index: neither name can hold a line break.
std::string IndexName(std::string_view section, std::string_view key) {
  std::string name;
  name.reserve(section.size() + key.size() + 1);
  AppendLowerCase(name, section);
  // Without a separator, section "ab" with key "c" and section "a" with key "bc" would share one
  // index name.
  name += '\n';
  AppendLowerCase(name, key);
  return name;
}

// The section name of a header line, or nothing for any other line.
std::optional<std::string_view> HeaderName(std::string_view line) {
  // What follows the closing bracket is ignored, so "[ Main ] x" gives "Main". Without a closing
  // bracket the rest of the line is the name, and "[" alone is still a header, with an empty name.
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  const std::string_view inner = text.substr(1);
  return Trim(inner.substr(0, inner.find(']')));
}

// A value in double quotes keeps the blanks inside them.
std::string Unquoted(std::string_view value) {
  // The size check keeps a single quote character from counting as both ends. Only one pair is
  // removed, which lets Set wrap a value that has quotes of its own and get it back unchanged.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Both views point into the parsed line and are good only until that line's text changes.
struct KeyLine {
  std::string_view name;
  std::string_view value;
};

// The first equals sign splits the line, so "a=b=c" is key "a" with value "b=c". A semicolon
// starts a comment only at the front; later in the line it belongs to the value. Quotes are left
// for Unquoted.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() == ';') return std::nullopt;
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

// An empty file gives an empty string, not nothing, so callers can tell it from a failed read.
std::optional<std::string> ReadFileBytes(const fs::path& path) {
  FileBytes read = ReadRegularFile(path, kTextFileSizeLimit);
  if (!read.Ok()) return std::nullopt;
  return std::move(read.bytes);
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Stops before an odd last byte, which has no partner. The bytes 41 00 give 0x0041 in little
  // endian and 0x4100 in big endian.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  return units;
}

std::string EncodeUtf16(std::string_view text, bool bigEndian) {
  // Parse cuts the byte order mark off, so it has to be put back here for the next read to
  // recognise the encoding.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : Utf8ToUtf16(text)) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Parsed files by path, each with the modification time and size it was read
// at: a file is read once, and again only when it has changed on disk.
struct CachedIni {
  fs::file_time_type time;
  std::uintmax_t size = 0;
  std::shared_ptr<const IniDocument> document;
};

// Guards cache alone; the batch variables are thread_local and need no lock.
std::mutex cacheMutex;
std::map<fs::path, CachedIni> cache;

// The batches alive on this thread, and the documents they have checked.
thread_local int batchDepth = 0;
thread_local std::map<fs::path, std::shared_ptr<const IniDocument>> batchDocuments;

std::shared_ptr<const IniDocument> CheckedDocument(const fs::path& path);

// Within a batch a path is checked on disk once, and a null result is remembered too, so later
// lookups in the batch get the same answer without touching the file. The shared pointer keeps the
// document alive even if the cache replaces it meanwhile.
std::shared_ptr<const IniDocument> SharedDocument(const fs::path& path) {
  if (batchDepth == 0) return CheckedDocument(path);
  if (const auto it = batchDocuments.find(path); it != batchDocuments.end()) return it->second;
  auto document = CheckedDocument(path);
  batchDocuments.emplace(path, document);
  return document;
}

std::shared_ptr<const IniDocument> CheckedDocument(const fs::path& path) {
  // Time and size are taken before the file is read. If it changes in between, the new content is
  // stored under the old values, and the next check sees the difference and reads again.
  std::error_code timeError, sizeError;
  const auto time = fs::last_write_time(path, timeError);
  const auto size = fs::file_size(path, sizeError);
  const std::lock_guard lock(cacheMutex);
  if (timeError || sizeError) {
    cache.erase(path);
    return nullptr;
  }
  if (const auto it = cache.find(path); it != cache.end() && it->second.time == time && it->second.size == size)
    return it->second.document;
  auto document = std::make_shared<IniDocument>();
  if (!document->Load(path)) return nullptr;
  // From here on the document is only read, through pointers to const, so callers can use it after
  // the lock is released.
  cache[path] = CachedIni{time, size, document};
  return document;
}

// Needed after a write because time and size may not show it: replacing 1 by 2 keeps the size, and
// a quick second write can fall within the same time stamp.
void Forget(const fs::path& path) {
  batchDocuments.erase(path);
  const std::lock_guard lock(cacheMutex);
  cache.erase(path);
}

}  // namespace

// After a failed read the document is empty but usable, which is how WriteIniString starts a file
// that does not exist yet.
bool IniDocument::Load(const fs::path& path) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  Parse(bytes.value_or(std::string()));
  return bytes.has_value();
}

void IniDocument::Parse(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding_ = Encoding::Utf8Bom;
    text = bytes.substr(3);
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding_ = Encoding::Utf16Le;
    text = Utf16ToUtf8(DecodeUtf16(bytes.substr(2), false));
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding_ = Encoding::Utf16Be;
    text = Utf16ToUtf8(DecodeUtf16(bytes.substr(2), true));
  } else {
    encoding_ = Encoding::Utf8;
    text = bytes;
  }

  lines_.clear();
  // The ending for inserted lines: that of the first ended line, or "\n" if there is none. The
  // text "a\r\nb" gives "a" with "\r\n" and "b" with no ending, and new lines then end in "\r\n".
  newline_ = "\n";
  bool newlineSeen = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    Line line;
    if (end == std::string::npos) {
      line.text = text.substr(start);
      // Makes start pass the end of the text, which ends the loop. The line's ending stays empty,
      // so Serialize adds none.
      end = text.size();
    } else {
      // Each line keeps its own ending, so that a file whose lines end in
      // different ways is written back as it was.
      const bool crlf = end > start && text[end - 1] == '\r';
      line.text = text.substr(start, end - start - (crlf ? 1 : 0));
      line.ending = crlf ? "\r\n" : "\n";
      if (!newlineSeen) newline_ = line.ending;
      newlineSeen = true;
    }
    lines_.push_back(std::move(line));
    start = end + 1;
  }
  Reindex();
}

// Where a section name or a key is repeated, the first one counts, as in FindSection and Set;
// otherwise Set could change a line that Find does not read. Keys above the first header are not
// indexed.
void IniDocument::Reindex() {
  keyLines_.clear();
  std::unordered_set<std::string> sectionsSeen;
  std::string section;
  bool indexing = false;  // in the first section of its name
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (const auto header = HeaderName(lines_[i].text)) {
      section.clear();
      AppendLowerCase(section, *header);
      indexing = sectionsSeen.insert(section).second;
      continue;
    }
    if (!indexing) continue;
    if (const auto entry = ParseKeyLine(lines_[i].text)) keyLines_.emplace(IndexName(section, entry->name), i);
  }
}

void IniDocument::InsertLine(std::size_t at, std::string text) {
  // The line before a new one must end, or the two would run together.
  if (at > 0 && lines_[at - 1].ending.empty()) lines_[at - 1].ending = newline_;
  // Later lines move down by one, so the index is out of date until the caller runs Reindex.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), newline_});
}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(std::string_view section) const {
  section = Trim(section);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = HeaderName(lines_[i].text);
    if (!name || !SameName(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !HeaderName(lines_[end].text)) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
  const auto at = keyLines_.find(IndexName(Trim(section), Trim(key)));
  if (at == keyLines_.end()) return std::nullopt;
  // The index holds only lines that ParseKeyLine accepted, so the parse cannot come back empty
  // here.
  return Unquoted(ParseKeyLine(lines_[at->second].text)->value);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  const auto breaksLine = [](std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
  };
  const std::string_view name = Trim(key);
  // Refuses what would not read back as written: a key "a=b" would return as key "a", a leading
  // bracket or semicolon would make a header or a comment, and a line break would split the entry.
  if (name.empty() || name.front() == '[' || name.front() == ';' ||
      name.find('=') != std::string_view::npos || breaksLine(key) || breaksLine(value) ||
      breaksLine(section) || section.find(']') != std::string_view::npos) {
    return false;
  }

  // Blanks at either end of a value would be lost on reading: quote it.
  const std::string stored = value != Trim(value) || (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                                 ? "\"" + std::string(value) + "\""
                                 : std::string(value);
  const auto span = FindSection(section);
  if (!span) {
    InsertLine(lines_.size(), "[" + std::string(Trim(section)) + "]");
    InsertLine(lines_.size(), std::string(name) + "=" + stored);
    Reindex();
    return true;
  }
  // A new key goes after the section's last line that isn't blank, so blank lines before the next
  // header stay there. With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, it
  // goes in at 2.
  std::size_t insertAt = span->header + 1;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const auto entry = ParseKeyLine(lines_[i].text);
    if (entry && SameName(entry->name, name)) {
      // entry->name points into the text being replaced, so the new string is built in full before
      // the assignment. The key keeps the file's spelling, not the caller's.
      lines_[i].text = std::string(entry->name) + "=" + stored;
      Reindex();
      return true;
    }
    if (!Trim(lines_[i].text).empty()) insertAt = i + 1;
  }
  InsertLine(insertAt, std::string(name) + "=" + stored);
  Reindex();
  return true;
}

std::string IniDocument::Serialize() const {
  std::string text;
  for (const Line& line : lines_) text += line.text + line.ending;
  switch (encoding_) {
    case Encoding::Utf8: return text;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16Le: return EncodeUtf16(text, false);
    case Encoding::Utf16Be: return EncodeUtf16(text, true);
  }
  return text;
}

bool IniDocument::Save(const fs::path& path) const {
  return ReplaceFileContents(path, Serialize()) == ReplaceOutcome::Written;
}

// Batches may nest; only the end of the outermost one drops the documents. The depth is counted
// per thread, so a batch must end on the thread that began it.
IniLookupBatch::IniLookupBatch() { ++batchDepth; }

IniLookupBatch::~IniLookupBatch() {
  if (--batchDepth == 0) batchDocuments.clear();
}

// Gives nothing both for a file that can't be read and for a missing key.
std::optional<std::string> FindIniString(const fs::path& path, std::string_view section,
                                         std::string_view key, std::size_t maxChars) {
  const auto document = SharedDocument(path);
  if (!document) return std::nullopt;
  const auto value = document->Find(section, key);
  if (!value) return std::nullopt;
  return CutToChars(*value, maxChars);
}

std::string ReadIniString(const fs::path& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t maxChars) {
  const auto value = FindIniString(path, section, key, maxChars);
  // The default stands in only for a missing value: a line "key=" gives an empty string. Both
  // results are cut to maxChars.
  return value ? *value : CutToChars(defaultValue, maxChars);
}

bool WriteIniString(const fs::path& path, std::string_view section, std::string_view key,
                    std::string_view value) {
  IniDocument document;
  std::error_code error;
  // A file that exists but cannot be read must not be replaced by one holding only this value.
  if (!document.Load(path) && fs::exists(path, error)) return false;
  // Nothing is saved when Set refuses the value. The cached copy is dropped in either case.
  const bool written = document.Set(section, key, value) && document.Save(path);
  Forget(path);
  return written;
}

std::string CIniFile::GetString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  // An empty path means there is no file: reads give the default and WriteString returns false.
  if (path_.empty()) return CutToChars(defaultValue, kMaxValueChars);
  return ReadIniString(path_, section, key, defaultValue, kMaxValueChars);
}

bool CIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) const {
  return !path_.empty() && WriteIniString(path_, section, key, value);
}

}  // namespace tolvaren
