// Fuzzes the network message reader: any datagram parses or is refused without reading
// out of bounds; what parses encodes back to the same bytes, and screen changes and rows
// never write outside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/protocol/protocol.hpp"

using namespace net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto msg = parse_message(bytes);
  if (!msg) return 0;
  std::vector<std::uint8_t> again;
  switch (msg->type) {
    case Type::hello:
      again = hello_message(msg->seq, msg->version, msg->role, msg->code, msg->token);
      break;
    case Type::keys: again = keys_message(msg->seq, msg->keys); break;
    case Type::changes: {
      static ScreenSnapshot img{};
      apply_changes(img, msg->body);  // bounds are the point; the result may be refused
      return 0;
    }
    case Type::rows: {
      static ScreenSnapshot img{};
      apply_rows(img, *msg);
      return 0;
    }
    default: return 0;
  }
  if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) std::abort();
  return 0;
}
