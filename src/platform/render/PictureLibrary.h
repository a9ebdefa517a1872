#pragma once
// The World's pictures, loaded once per content path (content/pictures/<path>.png). The renderer
// uploads them as textures; both UI systems read their sizes headless.
#include <map>
#include <memory>
#include <string>

#include "platform/content/AssetRef.h"
#include "platform/core/WorldService.h"

namespace platform {

class Picture;
class World;

class PictureLibrary : public WorldService {
 public:
  explicit PictureLibrary(World& world) : world_(world) {}
  static PictureLibrary& Of(World& world);
  // Null (reason logged once) when the asset is missing or unreadable.
  std::shared_ptr<const Picture> Get(const PictureAsset& asset);

 private:
  World& world_;
  std::map<std::string, std::shared_ptr<const Picture>, std::less<>> pictures_;
};

}  // namespace platform
