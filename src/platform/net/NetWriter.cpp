/*
 * Grows the write buffer at least twofold, from 64 bytes up.
 */
#include "platform/net/NetWriter.h"

#include <algorithm>

namespace platform::net {

void NetWriter::Reserve(size_t needed) {
  buffer_.resize(std::max({needed, buffer_.size() * 2, static_cast<size_t>(64)}));
  Adopt();
}

}  // namespace platform::net
