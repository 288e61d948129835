// Draws the desktop icon, a promoted chess disc carrying 车 as on the main
// menu, with the game's own art code and piece face, and writes it as PNGs
// in a hicolor theme tree:
//   zorvat_icon OUT_DIR SIZE...   ->  OUT_DIR/SIZExSIZE/apps/zorvat.png
// Run by the build, so no picture the code can make is kept in the sources.
#include <SDL_ttf.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/generate.h"
#include "engine/backend/sdl/fonts.h"
#include "engine/image.h"
#include "app/game_window.h"

namespace {

void Put32(std::vector<unsigned char>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back((x >> s) & 0xff);
}

void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  Put32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

bool WritePng(const std::filesystem::path& path, const eng::Image& img) {
  std::vector<unsigned char> raw;
  raw.reserve(size_t(img.height) * (img.width * 4 + 1));
  for (int y = 0; y < img.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < img.width; ++x) {
      uint32_t p = img.at(x, y);
      for (int s = 0; s < 32; s += 8) raw.push_back((p >> s) & 0xff);
    }
  }
  uLongf zlen = compressBound(uLong(raw.size()));
  std::vector<unsigned char> z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
  z.resize(zlen);
  std::vector<unsigned char> png = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<unsigned char> ihdr;
  Put32(ihdr, uint32_t(img.width));
  Put32(ihdr, uint32_t(img.height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

// The disc with the character's ink box centred on its face.
bool Draw(eng::sdl::FontLibrary& fonts, int size, eng::Image& out, std::string& error) {
  out = *zorvat::art::gen::PieceDiscAt(1, size);
  // The same share of the disc as the 44-pixel character on the menu's 76-pixel disc.
  TTF_Font* font = fonts.Get(eng::sdl::FaceKind::Serif, std::max(1, int(size * 44.0f / 76.0f + 0.5f)));
  if (!font) {
    error = TTF_GetError();
    return false;
  }
  const char32_t ch = U'车';
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance) != 0) {
    error = TTF_GetError();
    return false;
  }
  const SDL_Color red{176, 38, 32, 255};  // the menu's red
  SDL_Surface* glyph = TTF_RenderUTF8_Blended(font, "车", red);
  if (!glyph) {
    error = TTF_GetError();
    return false;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(glyph);
  if (!rgba) {
    error = SDL_GetError();
    return false;
  }
  // Surface x of the ink is minx; its top is ascent - maxy.
  const float inkCx = (minx + maxx) * 0.5f, inkCy = TTF_FontAscent(font) - (miny + maxy) * 0.5f;
  const int ox = int(size * 0.5f - inkCx + 0.5f), oy = int(size * 0.5f - inkCy + 0.5f);
  const eng::Color ink = eng::Color::Rgb(red.r, red.g, red.b);
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      float a = row[x * 4 + 3] / 255.0f;
      if (a > 0) out.Blend(ox + x, oy + y, ink, a);
    }
  }
  SDL_FreeSurface(rgba);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR SIZE...\n", argv[0]);
    return 2;
  }
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "zorvat_icon: %s\n", TTF_GetError());
    return 1;
  }
  int status = 0;
  {
    eng::sdl::FontLibrary fonts;
    std::string error;
    if (!fonts.Init("", "", zorvat::app::GameFonts(), error)) {
      std::fprintf(stderr, "zorvat_icon: %s\n", error.c_str());
      status = 1;
    }
    for (int i = 2; i < argc && status == 0; ++i) {
      char* end = nullptr;
      long size = std::strtol(argv[i], &end, 10);
      if (*end || size < 16 || size > 1024) {
        std::fprintf(stderr, "zorvat_icon: not a size from 16 to 1024: %s\n", argv[i]);
        status = 2;
        break;
      }
      eng::Image img;
      if (!Draw(fonts, int(size), img, error)) {
        std::fprintf(stderr, "zorvat_icon: %ld px: %s\n", size, error.c_str());
        status = 1;
        break;
      }
      const std::string dim = std::to_string(size) + "x" + std::to_string(size);
      const std::filesystem::path dir = std::filesystem::path(argv[1]) / dim / "apps";
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      if (ec || !WritePng(dir / "zorvat.png", img)) {
        std::fprintf(stderr, "zorvat_icon: cannot write %s\n", (dir / "zorvat.png").c_str());
        status = 1;
      }
    }
  }
  TTF_Quit();
  return status;
}
