// Measures, side by side in one run, serve_asset for the script bundle against
// the raw Brotli decode of the same stored entry, and prints the ratio.
//
//   orvel_serve_bench [--rounds N] [--key /path/of/entry]
//
// Rounds alternate the two so that frequency changes and cache state hit both alike.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <brotli/decode.h>

#include "core/context.hpp"
#include "core/embedded_assets.hpp"
#include "core/serve.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The largest ".js" entry under the bundler's static script folder: the bundle.
const orvel::AssetEntry* find_bundle(const orvel::AssetTable& table) {
    const orvel::AssetEntry* best = nullptr;
    for (const orvel::AssetEntry& e : table.list_entries())
        if (e.key.ends_with(".js") && e.key.find("/static/js/") != std::string_view::npos &&
            (!best || e.size > best->size))
            best = &e;
    return best;
}

// The baseline: one decode into an uninitialised buffer of the known size.
std::size_t raw_decode(const orvel::AssetEntry& e) {
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[e.size]);
    std::size_t size = e.size;
    if (BrotliDecoderDecompress(e.stored.size(), e.stored.data(), &size, out.get()) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
        std::fprintf(stderr, "raw decode failed\n");
        std::exit(1);
    }
    volatile std::uint8_t sink = out[size / 2];
    (void)sink;
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 60;
    std::string key;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--key")) key = argv[i + 1];
    }
    const orvel::AssetTable table = orvel::embedded_asset_table();
    const orvel::AssetEntry* entry = key.empty() ? find_bundle(table) : table.find(key);
    if (!entry) {
        std::fprintf(stderr, "no such entry (the embedded table has %zu entries)\n",
                     table.list_entries().size());
        return 1;
    }
    const std::string uri = std::string(orvel::kAssetOrigin) + std::string(entry->key);

    // Warm-up: fault in the table's pages and the allocator's arenas.
    for (int i = 0; i < 3; ++i) {
        raw_decode(*entry);
        (void)orvel::serve_asset(table, uri);
    }

    std::vector<double> serve_ms, raw_ms;
    for (int i = 0; i < rounds; ++i) {
        for (int order = 0; order < 2; ++order) {
            const bool serve_first = (i % 2 == 0);
            const bool do_serve = (order == 0) == serve_first;
            const auto start = Clock::now();
            if (do_serve) {
                orvel::AssetResponse r = orvel::serve_asset(table, uri);
                if (r.status != 200 || r.served_key != entry->key || r.body.size() != entry->size) {
                    std::fprintf(stderr, "serve_asset answered %d for %s\n", r.status, uri.c_str());
                    return 1;
                }
            } else {
                raw_decode(*entry);
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            (do_serve ? serve_ms : raw_ms).push_back(ms);
        }
    }

    const double serve = median(serve_ms), raw = median(raw_ms);
    std::printf("entry            %.*s\n", int(entry->key.size()), entry->key.data());
    std::printf("stored           %zu bytes\n", entry->stored.size());
    std::printf("decompressed     %zu bytes\n", entry->size);
    std::printf("rounds           %d\n", rounds);
    std::printf("serve_asset      %.3f ms (median; min %.3f)\n", serve,
                *std::min_element(serve_ms.begin(), serve_ms.end()));
    std::printf("raw decode       %.3f ms (median; min %.3f)\n", raw,
                *std::min_element(raw_ms.begin(), raw_ms.end()));
    std::printf("ratio            %.3fx (target at most 1.15x)\n", serve / raw);
    return 0;
}
