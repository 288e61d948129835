/*
 * Finds regular, bold and serif faces that hold the characters a request needs, opens them with
 * SDL_ttf, and breaks and measures text with them. Init fills faces_ from the cache file or from
 * Discover, and OpenAll proves that each face opens. Get then hands out one shared font per face,
 * resized on demand. BreakLines packs tokens into lines, and FontTextMetrics measures at device
 * pixels and divides by the output scale, so its results are in logical units.
 */
#include "engine/backend/sdl/fonts.h"

#include <SDL_ttf.h>
#ifndef ZORVAT_NO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/backend/sdl/font_cache.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace eng::sdl {
namespace {

#ifndef ZORVAT_NO_FONTCONFIG
bool Covers(FcPattern* p, const FontRequest& r) {
  FcCharSet* cs = nullptr;
  // A face that lists no characters is refused, since its coverage cannot be checked.
  if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
  for (char32_t c : r.probe)
    if (!FcCharSetHasChar(cs, FcChar32(c))) return false;
  return true;
}

bool Match(FcConfig* cfg, const std::string& pattern, const FontRequest& r, FontFace& out) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return false;
  // Both substitutions must come before FcFontMatch: they apply the configuration's rules and fill
  // in the defaults that matching relies on.
  FcConfigSubstitute(cfg, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* m = FcFontMatch(cfg, pat, &res);
  FcPatternDestroy(pat);
  if (!m) return false;
  bool ok = false;
  FcChar8* file = nullptr;
  int index = 0;
  // fontconfig always answers with something; only a face with the
  // characters we draw will do.
  if (res == FcResultMatch && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch &&
      Covers(m, r)) {
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    // The file name belongs to the matched pattern, so it is copied before that pattern is
    // destroyed. The output is written only on success.
    out.path = reinterpret_cast<const char*>(file);
    out.index = index;
    ok = true;
  }
  FcPatternDestroy(m);
  return ok;
}

// For a file named in the settings: the face of a collection whose family
// ends in the request's suffix, else its first face that covers the probe.
bool QueryFile(const std::string& path, const FontRequest& r, FontFace& out, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "font file not found: " + path;
    return false;
  }
  // Starting at 1 gets face 0 queried; FcFreeTypeQuery then stores the file's own face count here,
  // which extends the loop over a collection.
  int count = 1;
  int chosen = -1;
  for (int id = 0; id < count; ++id) {
    FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), id, nullptr, &count);
    if (!p) continue;
    if (Covers(p, r)) {
      FcChar8* fam = nullptr;
      bool sc = false;
      for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
        std::string f = reinterpret_cast<const char*>(fam);
        const std::string& x = r.familySuffix;
        if (!x.empty() && f.size() >= x.size() && f.compare(f.size() - x.size(), x.size(), x) == 0) sc = true;
      }
      // The first covering face is a fallback that a suffix match replaces. With suffix "SC" and
      // covering faces ending in JP, KR and SC, this goes from 0 to 2 and the search stops.
      if (chosen < 0 || sc) chosen = id;
      if (sc) {
        // The break skips the destroy at the end of the loop body, so the pattern is released
        // here.
        FcPatternDestroy(p);
        break;
      }
    }
    FcPatternDestroy(p);
  }
  if (chosen < 0) {
    error = "font file has no " + r.script + " characters: " + path;
    return false;
  }
  out.path = path;
  out.index = chosen;
  return true;
}

#else
// Without fontconfig (the browser) the faces are files of our own in
// ZORVAT_FONT_DIR, named after the family asked for: "Noto Sans CJK SC:bold"
// is noto-sans-cjk-sc-bold.otf.
std::string FileFor(const std::string& pattern) {
  std::string name;
  for (char c : pattern) {
    if (c >= 'A' && c <= 'Z') name += char(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    else if (!name.empty() && name.back() != '-') name += '-';
  }
  return std::string(ZORVAT_FONT_DIR) + "/" + name + ".otf";
}

bool Covers(TTF_Font* font, const FontRequest& r) {
  for (char32_t c : r.probe)
    if (!TTF_GlyphIsProvided32(font, Uint32(c))) return false;
  return true;
}

// The first face of `path` that has the request's characters.
bool QueryFile(const std::string& path, const FontRequest& r, FontFace& out, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "font file not found: " + path;
    return false;
  }
  // The count is corrected once a face opens. If face 0 does not open it stays 1 and the search
  // ends. The size used for opening does not affect which characters are found.
  long count = 1;
  for (long id = 0; id < count; ++id) {
    TTF_Font* font = TTF_OpenFontIndex(path.c_str(), 16, id);
    if (!font) continue;
    count = TTF_FontFaces(font);
    const bool ok = Covers(font, r);
    TTF_CloseFont(font);
    if (ok) {
      out.path = path;
      out.index = int(id);
      return true;
    }
  }
  error = "font file has no " + r.script + " characters: " + path;
  return false;
}

// Takes the same arguments as the fontconfig version so that Discover can call either. The reason
// for a failure is dropped because Discover words its own message.
bool Match(const void*, const std::string& pattern, const FontRequest& r, FontFace& out) {
  std::string ignored;
  return QueryFile(FileFor(pattern), r, out, ignored);
}

#endif

}  // namespace

FontLibrary::~FontLibrary() { CloseAll(); }

// Clearing the slots matters as much as closing the fonts: Get reads faces_ only for an empty
// slot, so Init calls this before choosing faces again after a failed opening.
void FontLibrary::CloseAll() {
  for (TTF_Font*& f : open_) {
    if (f) TTF_CloseFont(f);
    f = nullptr;
  }
}

bool FontLibrary::Init(const std::string& sansOverride, const std::string& serifOverride,
                       const FontRequest& r, std::string& error, const std::string& cacheFile) {
  // The overrides are part of the key, so changing a font setting makes the remembered faces miss.
  const std::string key = FontCacheKey(r, sansOverride, serifOverride);
  if (!cacheFile.empty()) {
    if (auto cached = LoadFontCache(cacheFile, key)) {
      faces_ = *cached;
      std::string ignored;
      if (OpenAll(ignored)) return true;
      CloseAll();  // a remembered face that no longer opens: look again
    }
  }
  bool refused = false;
  if (!Discover(sansOverride, serifOverride, r, error, refused)) return false;
  if (!OpenAll(error)) {
    // Without overrides a second search would only repeat the first, so the failure is final.
    if (sansOverride.empty() && serifOverride.empty()) return false;
    // A file that looked like a font but does not open: the system's then.
    log::Error(error + "; using the fonts found by the system instead");
    CloseAll();
    refused = true;
    if (!Discover("", "", r, error, refused) || !OpenAll(error)) return false;
  }
  // A refused file is said again at the next start, not hidden by the cache.
  if (!cacheFile.empty() && !refused && !SaveFontCache(cacheFile, key, faces_))
    log::Info("cannot write the font cache " + cacheFile);
  return true;
}

// A font file named in the settings that will not do is one error line, and
// the faces fontconfig finds are used instead.
bool FontLibrary::Discover(const std::string& sansOverride, const std::string& serifOverride,
                           const FontRequest& r, std::string& error, bool& refused) {
#ifndef ZORVAT_NO_FONTCONFIG
  FcConfig* cfg = FcInitLoadConfigAndFonts();
  if (!cfg) {
    error = "fontconfig could not load its configuration";
    return false;
  }
#else
  const void* cfg = nullptr;
#endif
  auto refuse = [&refused](const std::string& why) {
    log::Error(why + "; using the fonts found by the system instead");
    refused = true;
  };
  // The faces are gathered in locals and stored together at the end, so a failed search leaves
  // faces_ as it was.
  FontFace regular, bold, serif;
  bool ok = true;
  std::string why;
  if (!sansOverride.empty() && QueryFile(sansOverride, r, regular, why)) {
    // One named file serves both weights, so bold is the same face with its weight synthesised.
    bold = regular;
    bold.syntheticBold = true;
  } else {
    if (!sansOverride.empty()) refuse(why);
    if (!Match(cfg, r.sansFamily, r, regular)) {
      // Only the regular face is required; a missing bold or serif has a substitute below.
      error = "no " + r.script + " font found (looked for \"" + r.sansFamily + "\")" + r.missingHint;
      ok = false;
    } else if (!Match(cfg, r.sansFamily + ":bold", r, bold)) {
      bold = regular;
      bold.syntheticBold = true;
    }
  }
  if (ok && !(!serifOverride.empty() && QueryFile(serifOverride, r, serif, why))) {
    // This block is entered both when no serif file was named and when the named one failed; only
    // the second is a refusal.
    if (!serifOverride.empty()) refuse(why);
    if (!Match(cfg, r.serifFamily, r, serif)) {
      // The message drops the style part: "Some Serif:bold" is shown as "Some Serif", and a name
      // without a colon is shown whole.
      log::Info("no \"" + r.serifFamily.substr(0, r.serifFamily.find(':')) +
                "\" face; serif text uses the bold sans face", log::Terminal::kAlways);
      serif = bold;
    }
  }
#ifndef ZORVAT_NO_FONTCONFIG
  // This must run after a failed search too, which is why the steps above set ok instead of
  // returning.
  FcConfigDestroy(cfg);
#endif
  if (!ok) return false;
  faces_[int(FaceKind::Regular)] = regular;
  faces_[int(FaceKind::Bold)] = bold;
  faces_[int(FaceKind::Serif)] = serif;
  return true;
}

bool FontLibrary::OpenAll(std::string& error) {
  for (FaceKind k : {FaceKind::Regular, FaceKind::Bold, FaceKind::Serif}) {
    // The size is only a trial. The fonts stay open and Get resizes them later.
    if (!Get(k, 24)) {
      error = "cannot open font " + face(k).path + ": " + TTF_GetError();
      return false;
    }
  }
  return true;
}

// Each face has a single TTF_Font for all sizes, so a later call for the same face at another size
// changes the font already handed out. Callers should ask again before using a size rather than
// keep the pointer. Sizes below 1 are raised to 1, and null means the face could not be opened or
// resized.
TTF_Font* FontLibrary::Get(FaceKind kind, int pixelSize) {
  pixelSize = std::max(1, pixelSize);
  const int k = int(kind);
  if (!open_[k]) {
    const FontFace& f = face(kind);
    open_[k] = TTF_OpenFontIndex(f.path.c_str(), pixelSize, f.index);
    if (!open_[k]) return nullptr;
    if (f.syntheticBold) TTF_SetFontStyle(open_[k], TTF_STYLE_BOLD);
    TTF_SetFontHinting(open_[k], TTF_HINTING_LIGHT);
  } else if (size_[k] != pixelSize && TTF_SetFontSize(open_[k], pixelSize) != 0) {
    return nullptr;
  }
  size_[k] = pixelSize;
  return open_[k];
}

namespace {

// Decodes one UTF-8 sequence at s[i]; advances i. Bad bytes read as U+FFFD.
char32_t Next(const std::string& s, size_t& i) {
  unsigned char c = s[i];
  // The lead byte gives the length; 0 marks a byte that cannot start a sequence. The bytes E4 B8
  // AD have length 3 and build up 0x4, 0x138, then 0x4E2D. The caller must keep i below the
  // string's size.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = s[i + k];
    if ((cc >> 6) != 2) {
      // Only one byte is skipped, so a valid character right after a broken sequence is still
      // read.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}

// Characters that need no space around them to allow a line break, including the dash and the
// ellipsis.
bool IsWide(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF) ||
         c == 0x2014 || c == 0x2026;
}

// The ellipsis is listed here and in IsWide; Tokenize asks this first for a token to join, so it
// stays with the text before it.
bool IsClosing(char32_t c) {
  static const char32_t kClosing[] = {0xFF0C, 0x3002, 0x3001, 0xFF01, 0xFF1F, 0xFF1B, 0xFF1A, 0xFF09,
                                      0x300B, 0x300D, 0x300F, 0x201D, 0x2019, 0x2026, 0x3011, 0xFF0E,
                                      ',', '.', '!', '?', ';', ':', ')', ']', '}', '%'};
  for (char32_t k : kClosing)
    if (c == k) return true;
  return false;
}

float Width(TTF_Font* font, const std::string& s) {
  if (s.empty()) return 0;
  int w = 0, h = 0;
  // Text that cannot be measured counts as zero wide, so it is taken to fit instead of being cut
  // up.
  if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
  return float(w);
}

// Pieces a line may break between: a Chinese character, a Latin word, or a
// run of spaces; closing punctuation sticks to what precedes it.
struct Token {
  std::string text;
  bool space = false;
};

// Joining the tokens gives back the paragraph exactly. "Hi, 你好。ok" becomes "Hi,", " ", "你", "好。"
// and "ok".
std::vector<Token> Tokenize(const std::string& para) {
  std::vector<Token> out;
  bool inWord = false;  // the last token is a Latin word still growing
  size_t i = 0;
  while (i < para.size()) {
    size_t start = i;
    char32_t c = Next(para, i);
    std::string piece = para.substr(start, i - start);
    bool space = c == ' ' || c == '\t' || c == 0x3000;
    bool wide = IsWide(c);
    if (space) {
      if (!out.empty() && out.back().space)
        out.back().text += piece;
      else
        out.push_back({piece, true});
      inWord = false;
    } else if (!out.empty() && !out.back().space && (IsClosing(c) || (inWord && !wide))) {
      out.back().text += piece;
      // A narrow mark leaves the word growing, so "3,000" stays one token, while a wide mark ends
      // it and lets a break follow.
      inWord = inWord && !wide;
    } else {
      out.push_back({piece, false});
      inWord = !wide;
    }
  }
  return out;
}

// Cuts an over-long token between characters.
void CutToken(TTF_Font* font, const std::string& t, float width, std::vector<std::string>& lines,
              std::string& line) {
  // Continues from whatever the caller has in line and leaves the unfinished rest there, not in
  // lines. With characters 10 wide and a width of 25, "abcde" adds "ab" and "cd" and leaves "e".
  size_t i = 0;
  while (i < t.size()) {
    size_t start = i;
    Next(t, i);
    std::string cand = line + t.substr(start, i - start);
    // An empty line takes its character even when that is too wide, so no blank lines are produced
    // and each line holds something.
    if (!line.empty() && Width(font, cand) > width) {
      lines.push_back(line);
      line = t.substr(start, i - start);
    } else {
      line = cand;
    }
  }
}

}  // namespace

// Fills each line greedily. With characters 10 wide and a width of 50, "ab cd ef" gives "ab cd"
// and "ef". Each newline starts a new line, so empty text gives one empty line and "a\n" gives
// two.
std::vector<std::string> BreakLines(TTF_Font* font, const std::string& text, float width) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (true) {
    size_t nl = text.find('\n', pos);
    std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    std::string line;
    for (const Token& tok : Tokenize(para)) {
      if (line.empty() && tok.space) continue;  // no leading blanks after a break
      std::string cand = line + tok.text;
      if (Width(font, cand) <= width || line.empty()) {
        if (line.empty() && Width(font, tok.text) > width && !tok.space)
          CutToken(font, tok.text, width, lines, line);
        else
          line = cand;
        continue;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line.clear();
      // Spaces that fall at the break are dropped, not carried to the next line.
      if (tok.space) continue;
      if (Width(font, tok.text) > width)
        CutToken(font, tok.text, width, lines, line);
      else
        line = tok.text;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

int LinesHeight(TTF_Font* font, size_t lines) {
  if (lines == 0) return 0;
  // Line skip separates the tops of neighbouring lines and the last line counts its full height: 3
  // lines with skip 30 and height 28 make 88.
  return int(lines - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font);
}

float FontTextMetrics::WrappedHeight(const std::string& whole, float fontSize, float width,
                                     bool bold) const {
  // Measured as it will be drawn.
  const std::string text = BoundedLabelText(whole);
  int px = std::max(1, int(std::lround(fontSize)));
  // The key leaves out the output scale, so entries hold for one scale only and SetOutputScale has
  // to clear them.
  auto key = std::make_tuple(text, px, int(std::lround(width)), bold);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  // As TextCache breaks and draws them.
  const int devicePx = std::max(1, int(std::lround(fontSize * scale_)));
  TTF_Font* font = fonts_->Get(bold ? FaceKind::Bold : FaceKind::Regular, devicePx);
  if (!font) return TextMetrics::WrappedHeight(text, fontSize, width, bold);
  const int wrapW = std::max(1, int(std::lround(width)));
  const size_t lines = BreakLines(font, text, float(DeviceWrapWidth(wrapW, scale_))).size();
  // Measured in device pixels and returned in logical units: at scale 2, a height of 110 comes
  // back as 55.
  const float h = float(LinesHeight(font, lines)) / scale_;
  // Keeps the cache bounded by dropping everything at once; lost entries are simply measured
  // again.
  if (cache_.size() > 1024) cache_.clear();
  cache_[key] = h;
  return h;
}

void FontTextMetrics::SetOutputScale(float scale) {
  scale = std::clamp(scale, 0.25f, 8.0f);  // as the renderer takes it
  // Tiny differences are ignored so that the cached heights survive them.
  if (std::fabs(scale - scale_) < 1e-3f) return;
  scale_ = scale;
  cache_.clear();
}

float FontTextMetrics::LineWidth(const std::string& text, float fontSize, bool bold) const {
  const int devicePx = std::max(1, int(std::lround(fontSize * scale_)));
  TTF_Font* font = fonts_->Get(bold ? FaceKind::Bold : FaceKind::Regular, devicePx);
  int w = 0, h = 0;
  // If the font is missing or measuring fails, the base class's estimate is used.
  if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return TextMetrics::LineWidth(text, fontSize, bold);
  return float(w) / scale_;
}

}  // namespace eng::sdl
