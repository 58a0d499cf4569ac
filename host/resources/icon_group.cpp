// Writes the executable's icon file: the window icon's pixels scaled up
// without smoothing to 16, 32, 48, 64, 128 and 256 pixels, each image stored
// as a 32-bit RGBA PNG inside one ICO file.
// Usage: virelka-icon-group <output.ico>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "icon.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Scales the 16 x 16 window icon to size x size by nearest neighbour: output pixel (x, y) copies
// source pixel (x * 16 / size, y * 16 / size). At 48 px, x = 47 reads 752 / 48 = 15, so each
// source pixel becomes a 3 x 3 block.
Bytes scaled(int size) {
  Bytes rgba(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int sx = x * 16 / size, sy = y * 16 / size;
      for (int c = 0; c < 4; ++c) rgba[(y * size + x) * 4 + c] = virelka::kWindowIcon[(sy * 16 + sx) * 4 + c];
    }
  }
  return rgba;
}

// The write callback that libpng calls with each chunk of encoded output; it appends the bytes to
// the vector registered as the I/O pointer.
void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

bool encode_png(const Bytes& rgba, int size, Bytes& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back here, so a failed write also lands in this branch,
  // frees both structures and returns false.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append, nullptr);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Each row is size * 4 bytes, one byte per channel, as the 8-bit RGBA header declares.
  for (int y = 0; y < size; ++y) png_write_row(png, const_cast<png_bytep>(rgba.data() + y * size * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// ICO fields are little-endian: the low byte goes first, so 256 becomes 00 01.
void put16(Bytes& out, unsigned v) {
  out.insert(out.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.ico>\n", argv[0]);
    return 2;
  }
  const int sizes[] = {16, 32, 48, 64, 128, 256};
  std::vector<Bytes> images;
  for (int size : sizes) {
    Bytes png;
    if (!encode_png(scaled(size), size, png)) {
      std::fprintf(stderr, "could not encode the %d px image\n", size);
      return 1;
    }
    images.push_back(std::move(png));
  }

  Bytes ico;
  put16(ico, 0);  // reserved
  put16(ico, 1);  // an icon file
  put16(ico, static_cast<unsigned>(images.size()));
  // The first image starts after the 6-byte header and one 16-byte directory entry per image: 6 +
  // 16 * 6 = 102 bytes.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    ico.push_back(static_cast<unsigned char>(sizes[i] & 0xff));  // 256 is written as 0
    ico.push_back(static_cast<unsigned char>(sizes[i] & 0xff));
    ico.push_back(0);  // no palette
    ico.push_back(0);
    put16(ico, 1);   // planes
    put16(ico, 32);  // bits a pixel
    put32(ico, static_cast<std::uint32_t>(images[i].size()));
    put32(ico, offset);
    // The images are appended below in the same order as their entries, so each offset is the
    // previous one plus that image's size.
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) ico.insert(ico.end(), image.begin(), image.end());

  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  // A file that failed to open also leaves the stream failed, so this one check covers both
  // opening and writing.
  if (!file) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
