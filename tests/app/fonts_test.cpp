/*
 * Runs the font library against the fonts installed on the machine: which faces it picks, how its
 * cache file and the font settings change that pick, and how text is broken into lines and
 * measured. The FontsTest cases share the fixture's `fonts`, where a face is one object resized by
 * Get, so a size holds only until the next Get for that face. FontCacheTest keeps `found` as the
 * reference and writes a cache naming a copy of the regular file; the regular path of a fresh
 * library then tells where its faces came from. The last test starts and stops SDL_ttf itself, as
 * it has no fixture.
 */
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

#include "engine/backend/sdl/font_cache.h"
#include "engine/backend/sdl/fonts.h"
#include "engine/log.h"
#include "sdl_fixture.h"
#include "app/game_window.h"

namespace zorvat::testing {
namespace {
namespace fs = std::filesystem;
using eng::sdl::BreakLines;
using eng::sdl::FaceKind;

// Pixel width of s at the size f has right now. Asking the library for the same face at another
// size changes what this returns for the same pointer.
float Width(TTF_Font* f, const std::string& s) {
  int w = 0, h = 0;
  TTF_SizeUTF8(f, s.c_str(), &w, &h);
  return float(w);
}

// Puts nothing between the lines, so the result equals the source only where the break dropped no
// space and no newline. The callers pick their texts for that.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += l;
  return out;
}

using FontsTest = FontTest;

TEST_F(FontsTest, FindsTheChineseFacesThroughFontconfig) {
  for (FaceKind k : {FaceKind::Regular, FaceKind::Bold, FaceKind::Serif}) {
    const auto& face = fonts->face(k);
    EXPECT_TRUE(fs::exists(face.path)) << face.path;
    // The index picks one face inside a collection file; a negative one would mean that none was
    // chosen.
    EXPECT_GE(face.index, 0);
    TTF_Font* f = fonts->Get(k, 30);
    ASSERT_NE(f, nullptr);
    // These code points are Chinese characters, so a Latin-only font picked by mistake fails here
    // although it opens well.
    for (Uint32 cp : {0x5352u, 0x8F66u, 0x9A6Cu, 0x70AEu}) EXPECT_TRUE(TTF_GlyphIsProvided32(f, cp)) << cp;
  }
  // This goes by the file's path: a machine whose Chinese serif font has no "Serif" in its path
  // fails here.
  EXPECT_NE(fonts->face(FaceKind::Serif).path.find("Serif"), std::string::npos)
      << "piece characters use the serif face";
  // With no settings given, bold must come from a file of its own and not be made from the regular
  // one.
  EXPECT_NE(fonts->face(FaceKind::Bold).path, fonts->face(FaceKind::Regular).path);
}

TEST_F(FontsTest, EachFaceIsOpenedOnceAndTakesTheSizeAsked) {
  TTF_Font* a = fonts->Get(FaceKind::Regular, 20);
  // The height is kept as a number, because the loop below resizes the very font that `a` points
  // to.
  const int height20 = TTF_FontHeight(a);
  TTF_Font* bold = fonts->Get(FaceKind::Bold, 20);
  EXPECT_NE(bold, a);
  int last = 0;
  // The pointer must stay the same for all 120 sizes, while the height may stay equal from one
  // size to the next but must not shrink. The font is left at 120, which the next checks start
  // from.
  for (int px = 1; px <= 120; ++px) {
    ASSERT_EQ(fonts->Get(FaceKind::Regular, px), a) << px;
    EXPECT_GE(TTF_FontHeight(a), last) << px;
    last = TTF_FontHeight(a);
  }
  EXPECT_GT(last, height20);
  EXPECT_EQ(TTF_FontHeight(fonts->Get(FaceKind::Regular, 20)), height20) << "back to the size asked";
  EXPECT_EQ(TTF_FontHeight(bold), TTF_FontHeight(fonts->Get(FaceKind::Bold, 20))) << "other faces keep theirs";
  // Stored before the next Get, which sets the size of the same font again.
  const int height1 = TTF_FontHeight(fonts->Get(FaceKind::Regular, 1));
  EXPECT_EQ(TTF_FontHeight(fonts->Get(FaceKind::Regular, 0)), height1) << "below 1 reads as 1";
  EXPECT_LT(height1, height20);
}

// The faces fontconfig finds, and a cache that remembers other ones: a start
// that shows those took them from the cache.
class FontCacheTest : public FontTest {
 public:
  // Also called by hand for each cache case, after TearDown: copy_file throws if the copy is
  // already there, so the old directory has to go first.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zorvat-font-cache-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    cache = (dir / "fonts.cache").string();
    std::string error;
    // No cache path is passed, so these faces are looked up afresh and can serve as the reference.
    ASSERT_TRUE(found.Init("", "", zorvat::app::GameFonts(), error)) << error;
    // A copy of the regular file stands in for the regular face.
    copy = (dir / "copy.ttc").string();
    fs::copy_file(found.face(FaceKind::Regular).path, copy);
    // The order is regular, bold, serif: entry 0 is the one swapped for the copy and the one
    // compared with the regular face later.
    remembered = {found.face(FaceKind::Regular), found.face(FaceKind::Bold), found.face(FaceKind::Serif)};
    // Only the path changes. The index stays right, since the copy holds the same faces in the
    // same order.
    remembered[0].path = copy;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Without an argument this is the key that a start with no font settings looks up. Another
  // request gives a key which that start must not accept.
  std::string Key(const eng::sdl::FontRequest& r = zorvat::app::GameFonts()) const {
    return eng::sdl::FontCacheKey(r, "", "");
  }

  fs::path dir;
  std::string cache, copy;
  eng::sdl::FontLibrary found;
  eng::sdl::FaceChoice remembered;
};

// Each case prepares a cache file, starts a new library with it, and checks three things: which
// regular face came out, whether the log spoke of the cache, and what the file holds afterwards.
TEST_F(FontCacheTest, RemembersTheFacesWhileTheyHoldAndFindsThemAgainOtherwise) {
  auto otherRequest = zorvat::app::GameFonts();
  otherRequest.probe.pop_back();  // fewer characters asked: another request
  const struct {
    const char* what;
    std::function<void(FontCacheTest&)> prepare;
    // True if the regular face must be the copy, which only the cache knows about.
    bool fromCache;
    bool logged;  // one line about the cache file
  } cases[] = {
      {"no file yet", [](FontCacheTest&) {}, false, false},
      {"as written", [](FontCacheTest& t) { ASSERT_TRUE(SaveFontCache(t.cache, t.Key(), t.remembered)); }, true,
       false},
      {"for another request",
       [&](FontCacheTest& t) { ASSERT_TRUE(SaveFontCache(t.cache, t.Key(otherRequest), t.remembered)); }, false,
       false},
      {"a face's file changed since",
       [](FontCacheTest& t) {
         // Saved before the time stamp moves, so the cache holds the old state. The bytes of the
         // copy stay as they were; the 5 s step alone must make the cache stale.
         ASSERT_TRUE(SaveFontCache(t.cache, t.Key(), t.remembered));
         fs::last_write_time(t.copy, fs::last_write_time(t.copy) + std::chrono::seconds(5));
       },
       false, false},
      {"a face's file gone",
       [](FontCacheTest& t) {
         // The order matters here too: the file has to exist when it is remembered and be gone
         // when the library starts.
         ASSERT_TRUE(SaveFontCache(t.cache, t.Key(), t.remembered));
         fs::remove(t.copy);
       },
       false, false},
      {"a face that is no font",
       [](FontCacheTest& t) {
         // Here the file is spoiled before the save, so what the cache notes about it still holds.
         // Only trying it as a font can show that it will not do.
         std::ofstream(t.copy, std::ios::trunc) << "not a font";
         ASSERT_TRUE(SaveFontCache(t.cache, t.Key(), t.remembered));
       },
       false, false},
      {"garbage", [](FontCacheTest& t) { std::ofstream(t.cache) << "\x01\x02 garbage\n"; }, false, true},
      {"cut short",
       [](FontCacheTest& t) {
         ASSERT_TRUE(SaveFontCache(t.cache, t.Key(), t.remembered));
         std::string text;
         std::getline(std::ifstream(t.cache), text);
         // The first line is the real one and the key is the right one, so the face line that ends
         // early is what must be noticed.
         std::ofstream(t.cache, std::ios::trunc) << text << "\nkey " << t.Key() << "\nface 2 0";
       },
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once for this test. Starting over for each case keeps a
    // changed copy or an old cache from reaching the next one.
    TearDown();
    SetUp();
    c.prepare(*this);
    // Made after the preparation, so only lines logged by the start itself are counted.
    eng::log::Capture log;
    eng::sdl::FontLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.Init("", "", zorvat::app::GameFonts(), error, cache)) << error;
    EXPECT_EQ(lib.face(FaceKind::Regular).path, c.fromCache ? copy : found.face(FaceKind::Regular).path);
    // The same in both outcomes, because the remembered serif entry was left as found.
    EXPECT_EQ(lib.face(FaceKind::Serif).path, found.face(FaceKind::Serif).path);
    size_t lines = 0;
    for (const auto& line : log.texts()) lines += line.find("font cache") != std::string::npos;
    EXPECT_EQ(lines, c.logged ? 1u : 0u);
    // What the start used is what the file now holds.
    auto now = eng::sdl::LoadFontCache(cache, Key());
    // This holds for the refused caches as well: the start must have replaced them, garbage
    // included, with one that loads under the same key.
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ((*now)[0].path, lib.face(FaceKind::Regular).path);
    EXPECT_EQ((*now)[0].index, lib.face(FaceKind::Regular).index);
  }
}

// A font file named in the settings that is no font (or no Chinese font)
// is one error line, and the system's faces are taken: the game runs.
TEST_F(FontCacheTest, AnOverrideThatIsNoFontFallsBackToTheSystemsFacesWithOneErrorLine) {
  const std::string text = (dir / "notes.txt").string();
  std::ofstream(text) << "not a font at all";
  const std::string folder = (dir / "fonts").string();
  fs::create_directories(folder);
  const std::string missing = (dir / "gone.ttc").string();
  const struct {
    const char* what;
    // `named` is the path that the error line has to mention, whichever of the two settings it
    // came from.
    std::string sans, serif, named;
  } cases[] = {
      {"text file as the sans face", text, "", text},
      {"directory as the sans face", folder, "", folder},
      {"missing sans face", missing, "", missing},
      {"text file as the serif face", "", text, text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A cache from an earlier case would spoil the check at the end of the loop that this start
    // wrote none.
    fs::remove(cache);
    eng::log::Capture log;
    eng::sdl::FontLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.Init(c.sans, c.serif, zorvat::app::GameFonts(), error, cache)) << error;
    for (FaceKind k : {FaceKind::Regular, FaceKind::Bold, FaceKind::Serif})
      EXPECT_EQ(lib.face(k).path, found.face(k).path);
    // Exactly one line: the refusal and the fallback are told together, not as two messages.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, eng::log::Level::Error);
    EXPECT_NE(log.lines()[0].text.find(c.named), std::string::npos) << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find("using the fonts found by the system"), std::string::npos);
    // A start served from a cache could pass over the bad setting in silence, so none may be
    // written here.
    EXPECT_FALSE(fs::exists(cache)) << "the next start says it again";
  }
  // A good file is taken as it is, without a word.
  eng::log::Capture log;
  eng::sdl::FontLibrary lib;
  std::string error;
  // The copy's path differs from the one the system gives, so getting it back proves that the
  // setting was used.
  ASSERT_TRUE(lib.Init(copy, "", zorvat::app::GameFonts(), error, cache)) << error;
  EXPECT_EQ(lib.face(FaceKind::Regular).path, copy);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(FontsTest, BreaksChineseAnywhereWithinTheWidth) {
  TTF_Font* f = fonts->Get(FaceKind::Regular, 24);
  // Every character, punctuation included, takes three bytes in UTF-8, and the byte offsets below
  // rely on that. There is no space or newline, so the joined lines must give the text back
  // exactly.
  const std::string text = "主公，此局胜负已分，何不重整旗鼓再战一回？臣以为卒子过河便是车。";
  for (float width : {60.0f, 100.0f, 170.0f, 333.0f}) {
    SCOPED_TRACE(width);
    auto lines = BreakLines(f, text, width);
    EXPECT_EQ(Join(lines), text) << "nothing lost or added";
    EXPECT_GT(lines.size(), 1u);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(Width(f, lines[i]), width) << lines[i];
      // rfind with position 0 looks only at the start of the line, so 0 would mean that the line
      // begins with the mark.
      EXPECT_NE(lines[i].rfind("，", 0), 0u) << "a line starts with a comma: " << lines[i];
      EXPECT_NE(lines[i].rfind("？", 0), 0u) << lines[i];
      EXPECT_NE(lines[i].rfind("。", 0), 0u) << lines[i];
      // Each line but the last is full: the next character (with the
      // punctuation that sticks to it) would not fit.
      if (i + 1 < lines.size()) {
        // The smallest piece that could have moved up. If the next line begins "分，何", that is
        // "分，", because the comma may not start a line; if it begins "此局", it is just "此". A line
        // of one character is fine: comparing at its very end compares with nothing.
        std::string next = lines[i + 1].substr(0, 3);
        for (const char* p : {"，", "？", "。"})
          if (lines[i + 1].compare(3, 3, p) == 0) next += p;
        EXPECT_GT(Width(f, lines[i] + next), width) << lines[i] << " | " << lines[i + 1];
      }
    }
  }
}

TEST_F(FontsTest, BreakCases) {
  TTF_Font* f = fonts->Get(FaceKind::Regular, 20);
  // Room for the wider word plus 2 pixels holds either word alone, but not both with a space
  // between them.
  const float word = std::max(Width(f, "hello"), Width(f, "world"));
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> want;
  };
  // Empty text still gives one line, and a blank line between two newlines is kept. Spaces at a
  // break vanish, one or three alike. In the last case "主公" would fit, but then the comma would
  // start a line, so "公" moves down with it and the result is three lines.
  const Case cases[] = {
      {"主公请落子", 1000, {"主公请落子"}},
      {"第一行\n第二行", 1000, {"第一行", "第二行"}},
      {"a\n\nb", 1000, {"a", "", "b"}},
      {"", 1000, {""}},
      {"hello world", word + 2, {"hello", "world"}},
      {"hello   world", word + 2, {"hello", "world"}},
      // Latin words stay whole next to Chinese.
      {"得分score", Width(f, "得分sco"), {"得分", "score"}},
      // The comma goes down with the character before it.
      {"主公，好", Width(f, "主公"), {"主", "公，", "好"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BreakLines(f, c.text, c.width), c.want);
  }
}

TEST_F(FontsTest, CutsAWordWiderThanTheLine) {
  TTF_Font* f = fonts->Get(FaceKind::Regular, 20);
  const std::string word = "abcdefghijklmnopqrstuvwxyz";
  float width = Width(f, "abcdef");
  // The long word does not begin in the space left after "x"; it starts on a line of its own and
  // is cut there. The space at that break is dropped, so the lines after the first join to the
  // bare word.
  auto lines = BreakLines(f, "x " + word, width);
  EXPECT_EQ(lines.front(), "x");
  EXPECT_EQ(Join(std::vector<std::string>(lines.begin() + 1, lines.end())), word);
  for (auto& l : lines) EXPECT_LE(Width(f, l), width) << l;
  // Even a width narrower than one character makes progress, one per line.
  EXPECT_EQ(BreakLines(f, "卒车马", 1).size(), 3u);
}

TEST_F(FontsTest, MetricsMatchTheBrokenLines) {
  eng::sdl::FontTextMetrics m(fonts);
  TTF_Font* f = fonts->Get(FaceKind::Regular, 24);
  const std::string text = "主公，此局胜负已分，何不重整旗鼓再战一回？";
  for (float width : {80.0f, 200.0f, 600.0f}) {
    size_t n = BreakLines(f, text, width).size();
    // The measured height must come from the same line count as BreakLines gives, or the room set
    // aside for a text would not match its lines.
    EXPECT_FLOAT_EQ(m.WrappedHeight(text, 24, width, false), float(eng::sdl::LinesHeight(f, n))) << width;
  }
  EXPECT_GT(m.WrappedHeight(text, 24, 80, false), m.WrappedHeight(text, 24, 600, false));
  EXPECT_GT(m.WrappedHeight(text, 24, 200, true), 0);
}

TEST(FontLibraryInit, ExplainsAMissingOrUnsuitableFont) {
  ASSERT_EQ(TTF_Init(), 0);
  std::string error;
  // The errors below are provoked on purpose. This switch outlasts the test unless it is set back
  // at the end.
  eng::log::SetStderr(false);
  // A font setting that will not do is said, and the system's faces serve.
  {
    eng::log::Capture log;
    eng::sdl::FontLibrary lib;
    EXPECT_TRUE(lib.Init("/no/such/font.ttc", "", zorvat::app::GameFonts(), error)) << error;
    EXPECT_TRUE(log.Contains("/no/such/font.ttc"));
  }
  const char* latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Without this font on the machine the block is skipped. It opens as a font, so it has to be
  // refused for its missing characters and not for its format.
  if (fs::exists(latin)) {
    eng::log::Capture log;
    eng::sdl::FontLibrary lib;
    error.clear();
    EXPECT_TRUE(lib.Init(latin, "", zorvat::app::GameFonts(), error)) << error;
    EXPECT_TRUE(log.Contains("no Chinese"));
    EXPECT_NE(lib.face(FaceKind::Regular).path, latin);
  }
  {
    // A fontconfig that knows no fonts at all: the message names the package.
    fs::path dir = fs::temp_directory_path() / ("zorvat-fc-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The configuration lists no font directory, and its cache directory lies in the scratch
    // folder.
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?><fontconfig><cachedir>" << dir.string()
                                      << "</cachedir></fontconfig>";
    const char* old = std::getenv("FONTCONFIG_FILE");
    // A copy, because setenv may invalidate the text that getenv pointed to. Afterwards `old`
    // serves only to tell set from unset.
    std::string saved = old ? old : "";
    ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    eng::sdl::FontLibrary lib;
    error.clear();
    // Earlier blocks went through Init with the normal configuration, so this fails as wanted only
    // if Init reads the variable again.
    EXPECT_FALSE(lib.Init("", "", zorvat::app::GameFonts(), error));
    EXPECT_NE(error.find("fonts-noto-cjk"), std::string::npos) << error;
    // Nothing to fall back on: the game cannot run, and says what to install.
    eng::sdl::FontLibrary again;
    error.clear();
    EXPECT_FALSE(again.Init("/no/such/font.ttc", "", zorvat::app::GameFonts(), error));
    EXPECT_NE(error.find("fonts-noto-cjk"), std::string::npos) << error;
    // Put back before the next block, which needs the real fonts.
    if (old) ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    else ::unsetenv("FONTCONFIG_FILE");
    fs::remove_all(dir);
  }
  {
    // A collection named in the settings: its Simplified Chinese face, the
    // same one fontconfig picks; the bold face is synthesised from it.
    eng::sdl::FontLibrary found;
    ASSERT_TRUE(found.Init("", "", zorvat::app::GameFonts(), error)) << error;
    const auto& sans = found.face(FaceKind::Regular);
    eng::sdl::FontLibrary lib;
    ASSERT_TRUE(lib.Init(sans.path, "", zorvat::app::GameFonts(), error)) << error;
    EXPECT_EQ(lib.face(FaceKind::Regular).path, sans.path);
    // A collection can hold faces for several regions, so the right path with a wrong index would
    // still show the wrong glyph shapes.
    EXPECT_EQ(lib.face(FaceKind::Regular).index, sans.index);
    EXPECT_TRUE(lib.face(FaceKind::Bold).syntheticBold);
    EXPECT_EQ(lib.face(FaceKind::Serif).path, found.face(FaceKind::Serif).path);
  }
  eng::log::SetStderr(true);
  // Each library above lives in a block that has ended, so its fonts are closed before SDL_ttf
  // shuts down.
  TTF_Quit();
}

}  // namespace
}  // namespace zorvat::testing
