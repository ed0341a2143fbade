/*
 * Answers lookups in the embedded file table and unpacks its Brotli streams. The constructor
 * refuses unsorted tables, because find and policy_hashes use binary search and would silently
 * miss entries otherwise. A lookup goes through find to the stored bytes and then to
 * brotli_decompress, which decodes afresh each time. The table holds only views, so the data
 * behind them must outlive it.
 */
#include "assets.hpp"

#include <algorithm>
#include <stdexcept>

#include <brotli/decode.h>

namespace orvel {

namespace {
constexpr std::size_t kChunk = 4096;

// The strict comparison of neighbours rejects duplicates as well as wrong order. An empty or
// one-entry table passes.
bool keys_sorted(std::span<const AssetEntry> entries) {
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (!(entries[i - 1].key < entries[i].key)) return false;
    return true;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stored,
                                                           std::size_t size_hint) {
    std::vector<std::uint8_t> out;
    // With the exact size known, decode straight into the final buffer in one go.
    if (size_hint > 0) {
        out.resize(size_hint);
        std::size_t decoded = size_hint;
        // Success alone is not enough: a stream shorter than the hint also decodes, and would
        // leave zero bytes at the tail. A wrong hint thus costs only time, as the streaming loop
        // below starts over.
        if (BrotliDecoderDecompress(stored.size(), stored.data(), &decoded, out.data()) ==
                BROTLI_DECODER_RESULT_SUCCESS &&
            decoded == size_hint)
            return out;
        out.clear();
    }
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) throw std::bad_alloc();
    out.reserve(std::max(stored.size(), kChunk));
    const std::uint8_t* next_in = stored.data();
    std::size_t avail_in = stored.size();
    BrotliDecoderResult result;
    do {
        std::size_t offset = out.size();
        out.resize(offset + kChunk);
        std::uint8_t* next_out = out.data() + offset;
        std::size_t avail_out = kChunk;
        result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out,
                                               nullptr);
        // Trims the chunk to what was written, so the next pass appends without a gap. For 5000
        // bytes, the first pass fills 4096; the second leaves avail_out at 3192, giving 4096 +
        // 4096 - 3192 = 5000.
        out.resize(offset + kChunk - avail_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(state);
    // A stream that ends early, fails, or is followed by stray bytes is damaged.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
}

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::span<const PolicyHash> every_page,
                       std::span<const PagePolicyHashes> by_page)
    : entries_(entries), every_page_(every_page), by_page_(by_page) {
    if (!keys_sorted(entries_))
        throw std::invalid_argument("asset entries must be sorted by key and unique");
    for (std::size_t i = 1; i < by_page_.size(); ++i)
        if (!(by_page_[i - 1].page < by_page_[i].page))
            throw std::invalid_argument("page policy hashes must be sorted by page and unique");
}

const AssetEntry* AssetTable::find(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const AssetEntry& e, std::string_view k) { return e.key < k; });
    // The search yields the first key not less than the wanted one, which may be a different key
    // or the end.
    if (it == entries_.end() || it->key != key) return nullptr;
    return &*it;
}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (!entry) return std::nullopt;
    return brotli_decompress(entry->stored, entry->size);
}

std::vector<PolicyHash> AssetTable::policy_hashes(std::string_view page_key) const {
    std::vector<PolicyHash> out(every_page_.begin(), every_page_.end());
    auto it = std::lower_bound(
        by_page_.begin(), by_page_.end(), page_key,
        [](const PagePolicyHashes& p, std::string_view k) { return p.page < k; });
    // A page without hashes of its own still gets the shared ones.
    if (it != by_page_.end() && it->page == page_key)
        out.insert(out.end(), it->hashes.begin(), it->hashes.end());
    return out;
}

}  // namespace orvel
