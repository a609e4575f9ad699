// The Windows profile (WIN.INI format), read only: where it comes from, its
// parse and the GetProfileString family over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/kernel.h"
#include "platform/platform.h"

namespace {

struct ProfileEntry {
  std::string key;
  std::string value;
  bool operator==(const ProfileEntry &) const = default;
};

// Names are looked up without regard to case, as lstrcmpi compares them.
std::string Folded(std::string_view name) {
  std::string folded(name);
  AnsiLower(folded.data());
  return folded;
}

struct ProfileSection {
  std::string name;
  std::vector<ProfileEntry> entries;  // in the order of the file
};

// A key of one section, folded.
struct SectionKey {
  size_t section;
  std::string key;
  bool operator==(const SectionKey &) const = default;
};

struct SectionKeyHash {
  size_t operator()(const SectionKey &k) const {
    return std::hash<std::string>()(k.key) ^ (k.section * 0x9E3779B97F4A7C15ull);
  }
};

// The profile read once into an index: sections in the order of the file,
// and each section and key found in constant time.
struct Profile {
  std::vector<ProfileSection> sections;
  std::unordered_map<std::string, size_t> byName;  // folded name: position in sections
  // Section and folded key: position in the section's entries.
  std::unordered_map<SectionKey, size_t, SectionKeyHash> byKey;
};

struct ProfileState {
  std::mutex mutex;
  Profile profile;
  std::string path;
};

ProfileState &TheState() {
  static ProfileState state;
  return state;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A value wholly enclosed in matching quotes loses them.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

const ProfileSection *FindSection(const Profile &profile, const std::string &name) {
  auto found = profile.byName.find(Folded(name));
  return found == profile.byName.end() ? nullptr : &profile.sections[found->second];
}

const ProfileEntry *FindEntry(const Profile &profile, const ProfileSection &section,
                              const char *key) {
  size_t index = static_cast<size_t>(&section - profile.sections.data());
  auto found = profile.byKey.find(SectionKey{index, Folded(key)});
  return found == profile.byKey.end() ? nullptr : &section.entries[found->second];
}

// A UTF-8 byte order mark that an editor put before the first line.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Lines are "[section]", "key=value", comments starting with ';' and blank
// lines. A section named twice continues the first; of a key given twice in
// a section the first counts. Lines outside a section, and lines without
// '=', carry nothing.
Profile ParseProfile(const std::string &whole) {
  Profile profile;
  ProfileSection *current = nullptr;
  std::string_view text = whole;
  if (text.substr(0, 3) == kByteOrderMark) text.remove_prefix(3);
  profile.byKey.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      std::string_view name = Trim(line.substr(1, close == line.npos ? close : close - 1));
      auto [at, added] = profile.byName.emplace(Folded(name), profile.sections.size());
      if (added) profile.sections.push_back(ProfileSection{std::string(name), {}});
      current = &profile.sections[at->second];
      continue;
    }
    size_t equals = line.find('=');
    if (!current || equals == line.npos) continue;
    std::string_view key = Trim(line.substr(0, equals));
    size_t section = static_cast<size_t>(current - profile.sections.data());
    if (key.empty() ||
        !profile.byKey.emplace(SectionKey{section, Folded(key)}, current->entries.size()).second) {
      continue;
    }
    current->entries.push_back(
        ProfileEntry{std::string(key), std::string(Unquote(Trim(line.substr(equals + 1))))});
  }
  return profile;
}

// Reads an ordinary file whole; anything else (a FIFO, a device, a
// directory) is refused without blocking on it.
bool ReadProfileFile(const std::string &path, std::string *text, std::string *error) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = "cannot read the profile " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    *error = "cannot read the profile " + path + ": not an ordinary file";
    return false;
  }
  text->clear();
  char chunk[8192];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = "cannot read the profile " + path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    text->append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

std::string Environment(const std::string &name) {
  const char *value = name.empty() ? nullptr : std::getenv(name.c_str());
  return value ? value : "";
}

// $XDG_CONFIG_HOME/<dir>/win.ini, or ~/.config/<dir>/win.ini; a relative
// $XDG_CONFIG_HOME is ignored, as the base directory rules say.
std::string ConfigFilePath(const std::string &appDirName) {
  std::string base = Environment("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    std::string home = Environment("HOME");
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/" + appDirName + "/win.ini";
}

bool SectionsEqual(const ProfileSection *a, const ProfileSection *b) {
  if (!a || !b) return a == b;
  return a->entries == b->entries;
}

// Copies the names, each ended by a NUL, and one more NUL after the last;
// names that do not fit are left out whole, so the list always ends so.
int CopyNameList(const std::vector<std::string> &names, LPSTR out, int size) {
  if (size < 2) {
    out[0] = '\0';
    return 0;
  }
  int used = 0;
  for (const std::string &name : names) {
    int length = static_cast<int>(name.size());
    if (length == 0) continue;  // "[]" names nothing a list could hold
    if (used + length + 2 > size) break;
    std::memcpy(out + used, name.data(), name.size());
    used += length;
    out[used++] = '\0';
  }
  out[used] = '\0';
  if (used == 0) out[1] = '\0';
  return used;
}

int CopyCut(const std::string &text, LPSTR out, int size) {
  int length = static_cast<int>(text.size()) < size - 1 ? static_cast<int>(text.size()) : size - 1;
  std::memcpy(out, text.data(), static_cast<size_t>(length));
  out[length] = '\0';
  return length;
}

}  // namespace

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  ProfileState &state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::vector<std::string> names;
  if (!section) {
    for (const ProfileSection &each : state.profile.sections) names.push_back(each.name);
    return CopyNameList(names, out, size);
  }
  const ProfileSection *found = FindSection(state.profile, section);
  if (!key) {
    if (found) {
      for (const ProfileEntry &entry : found->entries) names.push_back(entry.key);
    }
    return CopyNameList(names, out, size);
  }
  const ProfileEntry *entry = found ? FindEntry(state.profile, *found, key) : nullptr;
  return CopyCut(entry ? entry->value : (defaultValue ? defaultValue : ""), out, size);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  ProfileState &state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  const ProfileSection *found = FindSection(state.profile, section);
  const ProfileEntry *entry = found ? FindEntry(state.profile, *found, key) : nullptr;
  if (!entry) return static_cast<UINT>(defaultValue);
  // The leading decimal digits count; a value without any gives 0.
  const char *p = entry->value.c_str();
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long number = 0;
  for (; *p >= '0' && *p <= '9' && number <= 0xFFFF; ++p) number = number * 10 + (*p - '0');
  return static_cast<UINT>(negative ? -number : number);
}

namespace platform {

bool UseProfile(const ProfileSource &source, std::string *error) {
  std::string path = source.explicitPath;
  if (path.empty()) path = Environment(source.envVariable);
  if (path.empty() && !source.appDirName.empty()) {
    std::string candidate = ConfigFilePath(source.appDirName);
    struct stat info {};
    if (!candidate.empty() && stat(candidate.c_str(), &info) == 0) path = candidate;
  }
  // Kept absolute, so that the file read again on a change is this one
  // whatever directory is current by then.
  std::error_code cwdError;
  if (!path.empty()) {
    std::string absolute = std::filesystem::absolute(path, cwdError).string();
    if (!cwdError) path = absolute;
  }
  std::string text = source.builtinText;
  std::string message;
  if (!path.empty() && !ReadProfileFile(path, &text, &message)) {
    if (error) *error = message;
    return false;
  }
  Profile profile = ParseProfile(text);
  ProfileState &state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.profile = std::move(profile);
  state.path = path;
  return true;
}

std::string ProfilePath() {
  ProfileState &state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.path;
}

std::vector<std::string> ReloadProfile() {
  std::string path = ProfilePath();
  std::string text;
  std::string message;
  // A file that cannot be read just now (an editor between writing and
  // renaming) leaves the profile as it was.
  if (path.empty() || !ReadProfileFile(path, &text, &message)) return {};
  Profile fresh = ParseProfile(text);
  ProfileState &state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::vector<std::string> changed;
  for (const ProfileSection &section : fresh.sections) {
    if (!SectionsEqual(&section, FindSection(state.profile, section.name))) {
      changed.push_back(section.name);
    }
  }
  for (const ProfileSection &section : state.profile.sections) {
    if (!FindSection(fresh, section.name)) changed.push_back(section.name);
  }
  state.profile = std::move(fresh);
  return changed;
}

void UseProfileText(const std::string &text) {
  Profile profile = ParseProfile(text);
  ProfileState &state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.profile = std::move(profile);
  state.path.clear();
}

}  // namespace platform
