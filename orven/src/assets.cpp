/*
 * Serves assets from a table of Brotli-compressed bytes. get_asset looks a path up through the
 * table's find and decompresses the whole entry in one call. csp_hashes joins the table's global
 * hashes with those listed for one page. iterate_assets lists every stored entry with its bytes
 * still compressed.
 */
#include "orven/assets.hpp"

#include <brotli/decode.h>

#include <memory>

namespace orven {

std::optional<std::vector<unsigned char>> brotli_decompress(Bytes stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  // If the decoder cannot be created, the result is empty, the same as for a damaged stream.
  if (!decoder) return std::nullopt;

  std::vector<unsigned char> out;
  std::size_t avail_in = stream.size;
  const std::uint8_t* next_in = stream.data;
  for (;;) {
    // No output buffer is passed, so the decoder keeps what it makes, and BrotliDecoderTakeOutput
    // drains it into out on each round.
    std::size_t avail_out = 0;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, nullptr, nullptr);
    std::size_t produced = 0;
    const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &produced);
    out.insert(out.end(), chunk, chunk + produced);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes left over after a complete stream make the whole asset count as damaged.
        if (avail_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
      // All the input is given at once, so needing more input means the stream ended too early.
      default:  // a damaged stream, or one that ends too early
        return std::nullopt;
    }
  }
}

std::optional<std::vector<unsigned char>> get_asset(const AssetTable& table, std::string_view path) {
  const PhfEntry<Bytes>* entry = table.assets.find(path);
  if (!entry) return std::nullopt;
  return brotli_decompress(entry->value);
}

std::vector<CspHash> csp_hashes(const AssetTable& table, std::string_view page_path) {
  // The global hashes come first; a page with no entry of its own gets only these.
  std::vector<CspHash> hashes(table.global_csp_hashes.data,
                              table.global_csp_hashes.data + table.global_csp_hashes.size);
  if (const PhfEntry<CspHashes>* page = table.page_csp_hashes.find(page_path)) {
    hashes.insert(hashes.end(), page->value.data, page->value.data + page->value.size);
  }
  return hashes;
}

std::vector<std::pair<std::string_view, Bytes>> iterate_assets(const AssetTable& table) {
  std::vector<std::pair<std::string_view, Bytes>> all;
  for (std::size_t i = 0; i < table.assets.entry_count; ++i) {
    // Values are copied as stored, still compressed.
    all.emplace_back(table.assets.entries[i].path, table.assets.entries[i].value);
  }
  return all;
}

}  // namespace orven
