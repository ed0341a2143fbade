#pragma once
// The table of embedded interface files: each entry one Brotli stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvel {

struct AssetEntry {
    std::string_view key;                 // "/favicon.ico": leading "/", case-sensitive
    std::span<const std::uint8_t> stored; // one complete Brotli stream
    std::size_t size = 0;                 // decompressed length; a capacity hint only
};

enum class PolicyKind { Script, Style };

struct PolicyHash {
    PolicyKind kind;
    std::string_view source;  // "'sha256-<base64>'"
};

struct PagePolicyHashes {
    std::string_view page;  // a page's key
    std::span<const PolicyHash> hashes;
};

// Read-only view over constant data; copying it copies views only.
class AssetTable {
public:
    AssetTable() = default;
    // entries must be sorted by key (bytewise) and unique, as the generator writes
    // them; throws std::invalid_argument otherwise. Same for by_page.
    AssetTable(std::span<const AssetEntry> entries,
               std::span<const PolicyHash> every_page = {},
               std::span<const PagePolicyHashes> by_page = {});

    // Called once at set-up; does nothing.
    void prepare() const {}
    // The decompressed bytes of the entry with exactly this key; nullopt when
    // there is none or its stream does not decompress. Never cached.
    std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const;
    // The entry with exactly this key, still compressed, or nullptr.
    const AssetEntry* find(std::string_view key) const;
    // Every entry in stored order, still compressed.
    std::span<const AssetEntry> list_entries() const { return entries_; }
    // The hashes for every page followed by this page's own.
    std::vector<PolicyHash> policy_hashes(std::string_view page_key) const;

private:
    std::span<const AssetEntry> entries_;
    std::span<const PolicyHash> every_page_;
    std::span<const PagePolicyHashes> by_page_;
};

// Decompresses one Brotli stream; nullopt when it is damaged or truncated.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stored,
                                                           std::size_t size_hint = 0);

}  // namespace orvel
