// The block scan over sixteen-byte vectors: SSE2 on x86-64, NEON on aarch64,
// plain C++ elsewhere (see byte_vector.h).
#include "byte_vector.h"
#include "chat_block_scan.h"
#include "chat_scans.h"

namespace quorvane::chat {

std::size_t scan_vector16(const CompiledRule& rule, std::string_view message) noexcept {
  BlockScan<ByteVector16> scan(rule.vector, reinterpret_cast<const unsigned char*>(message.data()),
                               message.size(), rule.vector.count);
  const std::size_t best = scan.run();
  // What the block scan found stays found (the exceptions only add letters),
  // but a word it missed may run through one of them. When the scan stopped
  // early it found the first word, and lead_seen() does not matter.
  if (best != 0 && scan.lead_seen() && has_ascii_lowering_exception(message))
    return scan_bytes(rule, message);
  return best;
}

}  // namespace quorvane::chat
