/*
 * Looks files up by exact key and unpacks their Brotli bytes in memory.
 */
#include "core/assets/asset_table.h"

#include <brotli/decode.h>

#include <memory>

namespace rirozu {

const AssetEntry* AssetTable::find(std::string_view key) const {
  // A linear scan; with duplicate keys the first entry wins, and the pointer lasts as long as the
  // array behind the span.
  for (const AssetEntry& entry : files) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> decompressBrotli(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  size_t availableIn = compressed.size();
  const std::uint8_t* nextIn = compressed.data();
  for (;;) {
    // The output window starts afresh on each round, while availableIn and nextIn carry on where
    // the decoder stopped. A 40000-byte file can thus arrive as 16384, 16384 and 7232 bytes.
    size_t availableOut = sizeof chunk;
    std::uint8_t* nextOut = chunk;
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    out.insert(out.end(), chunk, nextOut);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing garbage after a complete stream means the entry is damaged.
        if (availableIn != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
      default: return std::nullopt;
    }
  }
}

}  // namespace rirozu
