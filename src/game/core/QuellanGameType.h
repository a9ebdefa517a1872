#pragma once
#include <cstdint>

namespace quellan {

// The four start modes.
enum class QuellanGameType : int32_t { Connect = 0, HostOnline = 1, HostLan = 2, Single = 3 };

}  // namespace quellan
