#pragma once
// Content types: leading-byte signatures first, the extension table as fallback.

#include <cstdint>
#include <span>
#include <string_view>

namespace orvel {

// The type named by a known signature at the start of the bytes, or "" when none.
std::string_view sniff_signature(std::span<const std::uint8_t> bytes);

// The type for the text after the last "." of the path ("text/html" when unknown).
std::string_view extension_content_type(std::string_view path);

// The served type: ".svg" paths by extension; otherwise the signature, falling
// back to the extension table when there is none or it says "text/plain".
std::string_view content_type_for(std::string_view requested_path,
                                  std::span<const std::uint8_t> bytes);

}  // namespace orvel
