#include "engine/backend/sdl/font_cache.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/files.h"
#include "engine/log.h"

namespace eng::sdl {
namespace {

// One face a line: "face <index> <synthetic bold> <size> <mtime ns> <path>",
// the path last so that it may hold spaces.
constexpr const char* kMagic = "zorvat-font-cache 1";
constexpr size_t kMaxBytes = 64 * 1024;

struct Stamp {
  long long size = -1;
  long long mtimeNs = -1;
  bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Stamp{(long long)st.st_size, (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

// The key on one line: fields are joined with a separator no family name,
// character list or path in the settings holds.
std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == '%' || c == 0x7f) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string Utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string FontCacheKey(const FontRequest& r, const std::string& sansOverride, const std::string& serifOverride) {
  std::string key;
  for (const std::string& field : {r.sansFamily, r.serifFamily, Utf8(r.probe), r.familySuffix, sansOverride,
                                   serifOverride})
    key += Escape(field) + '\t';
  return key;
}

std::optional<FaceChoice> LoadFontCache(const std::string& path, const std::string& key) {
  files::ReadResult read = files::ReadSmall(path, kMaxBytes);
  if (read.status == files::ReadStatus::Missing) return std::nullopt;
  auto broken = [&](const std::string& why) {
    log::Info("font cache " + path + " ignored (" + why + "); finding the fonts again");
    return std::nullopt;
  };
  if (read.status != files::ReadStatus::Ok) return broken(read.error.empty() ? "unreadable" : read.error);
  std::istringstream in(read.text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return broken("not a font cache");
  if (!std::getline(in, line)) return broken("cut short");
  if (line != "key " + key) return std::nullopt;  // found for other fonts or settings
  FaceChoice faces;
  for (FontFace& face : faces) {
    if (!std::getline(in, line)) return broken("cut short");
    std::istringstream fields(line);
    std::string word;
    int bold = 0;
    Stamp stamp;
    if (!(fields >> word >> face.index >> bold >> stamp.size >> stamp.mtimeNs) || word != "face" ||
        face.index < 0 || (bold != 0 && bold != 1) || fields.get() != ' ' || !std::getline(fields, face.path) ||
        face.path.empty())
      return broken("a face line cannot be read");
    face.syntheticBold = bold == 1;
    // Gone or changed since: what it holds must be looked at again.
    if (StampOf(face.path) != stamp) return std::nullopt;
  }
  return faces;
}

bool SaveFontCache(const std::string& path, const std::string& key, const FaceChoice& faces) {
  std::ostringstream out;
  out << kMagic << "\nkey " << key << '\n';
  for (const FontFace& face : faces) {
    std::optional<Stamp> stamp = StampOf(face.path);
    if (!stamp || face.path.find('\n') != std::string::npos) return false;
    out << "face " << face.index << ' ' << (face.syntheticBold ? 1 : 0) << ' ' << stamp->size << ' '
        << stamp->mtimeNs << ' ' << face.path << '\n';
  }
  // Beside it, then renamed over it: a start that ends mid-write leaves the
  // old file or the new one, never half of one.
  const std::string tmp = path + ".tmp";
  if (!files::EnsurePrivateFile(tmp)) return false;
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) return false;
  }
  std::error_code ec, ignored;
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ignored);
  return !ec;
}

}  // namespace eng::sdl
