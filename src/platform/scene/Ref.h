#pragma once
// Ref<T>: a non-owning handle to a scene object or component that turns empty when its target is
// destroyed. Test it before use: `if (auto* body = bodyRef.Get()) ...`.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace platform {

namespace detail {
struct Anchor {
  bool alive = true;
};
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit so a pointer assigns naturally
    if (target) {
      anchor_ = target->LivenessAnchor();
      target_ = target;
    }
  }
  Ref(T& target) : Ref(&target) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : anchor_(other.anchor_), target_(other.target_) {}

  T* Get() const { return anchor_ && anchor_->alive ? target_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  void Reset() {
    anchor_.reset();
    target_ = nullptr;
  }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<const detail::Anchor> anchor_;
  T* target_ = nullptr;
};

}  // namespace platform
