#pragma once
// References to generated assets by content path, as content writes them: {"sound": "sfx/shot"}.
#include <string>

namespace platform {

enum class AssetKind { Sound, Picture, Mesh };

template <AssetKind K>
struct AssetRef {
  static constexpr AssetKind kKind = K;
  std::string path;
  bool Empty() const { return path.empty(); }
  friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

using SoundAsset = AssetRef<AssetKind::Sound>;
using PictureAsset = AssetRef<AssetKind::Picture>;
using MeshAsset = AssetRef<AssetKind::Mesh>;

}  // namespace platform
