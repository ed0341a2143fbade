// Build-time tool: decodes the first image of an icon file (ICO, whose images
// may be PNG or BMP) into raw RGBA bytes, rows from the top. The first image
// is the one the window shows, so the window icon equals the icon group's.
//
//   orvel_icon_gen <icon.ico> <size> <out.rgba>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

// Reads four bytes with the lowest first, so 16 00 00 00 in hex gives 22. The caller must ensure
// that all four exist. The top byte is widened to unsigned before its shift, because shifting it
// as a signed int could reach the sign bit.
std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// A null type lets the loader detect the format from the data. The result is a reference the
// caller must release, or null on failure.
GdkPixbuf* decode(const std::vector<unsigned char>& bytes, const char* type, GError** error) {
    GdkPixbufLoader* loader = type ? gdk_pixbuf_loader_new_with_type(type, error) : gdk_pixbuf_loader_new();
    if (!loader) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), error) &&
        gdk_pixbuf_loader_close(loader, error)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns the pixbuf, so an extra reference is taken to keep it alive after the
        // loader is released below.
        if (pixbuf) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: orvel_icon_gen <icon> <size> <out.rgba>\n");
        return 2;
    }
    const int size = std::stoi(argv[2]);
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    std::vector<unsigned char> image = file;
    const char* type = nullptr;
    // ICO: header (6 bytes), then 16-byte directory entries; take the first image.
    if (file.size() >= 22 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0) {
        const std::uint32_t length = le32(&file[6 + 8]);
        const std::uint32_t offset = le32(&file[6 + 12]);
        // Checking the offset first keeps the subtraction from wrapping, and no sum can overflow.
        // With 100 bytes, offset 90 and length 20, 20 > 10 is rejected.
        if (offset > file.size() || length > file.size() - offset) {
            std::fprintf(stderr, "orvel_icon_gen: %s: damaged icon directory\n", argv[1]);
            return 1;
        }
        if (length >= 8 && std::memcmp(&file[offset], "\x89PNG", 4) == 0) {
            image.assign(file.begin() + offset, file.begin() + offset + length);
            type = "png";
        } else {
            // A BMP image: rebuild a one-image icon around it for the ICO loader.
            image.assign(file.begin(), file.begin() + 6 + 16);
            // The image count, low byte first, must match the single entry kept.
            image[4] = 1;
            image[5] = 0;
            // The image data now follows the 6 + 16 bytes directly, so bytes 18 to 21 become 22,
            // 0, 0, 0. The entry's length still holds.
            const std::uint32_t new_offset = 22;
            for (int k = 0; k < 4; ++k) image[6 + 12 + k] = (new_offset >> (8 * k)) & 0xff;
            image.insert(image.end(), file.begin() + offset, file.begin() + offset + length);
            type = "ico";
        }
    }

    GError* error = nullptr;
    GdkPixbuf* pixbuf = decode(image, type, &error);
    if (!pixbuf) {
        std::fprintf(stderr, "orvel_icon_gen: %s: %s\n", argv[1], error ? error->message : "cannot decode");
        return 1;
    }
    // The copy loop below relies on these checks for its bounds and its one-byte samples.
    if (gdk_pixbuf_get_width(pixbuf) != size || gdk_pixbuf_get_height(pixbuf) != size ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) < 3) {
        std::fprintf(stderr, "orvel_icon_gen: the first image of %s is not %dx%d\n", argv[1], size, size);
        return 1;
    }
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<unsigned char> rgba;
    rgba.reserve(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Rows may be padded, so they are stepped by stride rather than by width times
            // channels.
            const guchar* p = pixels + y * stride + x * channels;
            rgba.insert(rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : guchar(255)});
        }
    // Released only after the loop, since pixels points into the pixbuf's memory.
    g_object_unref(pixbuf);
    FILE* out = std::fopen(argv[3], "wb");
    // Buffered bytes may reach the disk only at close, so a failed close also counts as a failed
    // write.
    if (!out || std::fwrite(rgba.data(), 1, rgba.size(), out) != rgba.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "orvel_icon_gen: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
