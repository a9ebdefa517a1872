/*
 * Loads pictures on first request and shares them by content path for the rest of the library's
 * life.
 */
#include "platform/render/PictureLibrary.h"

#include "platform/content/ContentLibrary.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/render/Picture.h"

namespace platform {

PictureLibrary& PictureLibrary::Of(World& world) {
  if (auto* library = world.FindService<PictureLibrary>()) return *library;
  return world.AddService<PictureLibrary>(world);
}

// An empty asset returns null without a log entry or a place in the cache.
std::shared_ptr<const Picture> PictureLibrary::Get(const PictureAsset& asset) {
  if (asset.Empty()) return nullptr;
  if (auto it = pictures_.find(asset.path); it != pictures_.end()) return it->second;
  std::shared_ptr<const Picture> picture;
  if (!world_.Content().AssetExists(AssetKind::Picture, asset.path)) {
    Log::Error(Cat("Picture '", asset.path, "' does not exist"));
  } else {
    std::string error;
    picture = Picture::LoadPng(world_.Content().AssetFile(AssetKind::Picture, asset.path), asset.path, error);
    if (!picture) Log::Error(Cat("Picture '", asset.path, "' could not be loaded: ", error));
  }
  // Failures are stored too, as null. Later requests for that path then return at the lookup,
  // without touching the disk or logging the error again.
  pictures_.emplace(asset.path, picture);
  return picture;
}

}  // namespace platform
