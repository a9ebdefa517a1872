#pragma once
// Catalogue handlers whose behaviour is not built yet report themselves through this: one warning
// "<Message> is not handled yet" per message and object, so a handler that runs every frame does
// not flood the log. Each component that has such handlers keeps one as a plain member.
#include <string_view>
#include <vector>

namespace quellan {

class UnhandledMessages {
 public:
  // `message` must outlive the component (the handlers pass literals).
  void Report(std::string_view message);

 private:
  std::vector<std::string_view> reported_;
};

}  // namespace quellan
