#pragma once
// TypeInfo<T> is what a component's Describe receives: it declares designer-set fields, named
// handlers, timer handlers and console-callable methods. Networked components take NetTypeInfo<T>,
// which adds commands, calls and synchronised values.
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/scene/TypeRecord.h"
#include "platform/scene/ValueOps.h"

namespace platform {

class Component;

namespace detail {

template <class T>
void* ComponentToOwner(void* component) {
  return static_cast<T*>(static_cast<Component*>(component));
}

template <class T>
HandlerInfo MakeHandler(std::string_view name, void (T::*function)()) {
  using F = void (T::*)();
  HandlerInfo handler;
  handler.name = std::string(name);
  handler.function = new F(function);  // static storage for the registry's lifetime
  handler.invoke = [](Component& c, const void*, const void* fn) {
    (static_cast<T&>(c).*(*static_cast<const F*>(fn)))();
  };
  return handler;
}

template <class T, class A>
HandlerInfo MakeHandler(std::string_view name, void (T::*function)(A)) {
  using F = void (T::*)(A);
  using D = std::decay_t<A>;
  HandlerInfo handler;
  handler.name = std::string(name);
  handler.function = new F(function);
  handler.argument = &typeid(D);
  handler.invoke = [](Component& c, const void* argument, const void* fn) {
    (static_cast<T&>(c).*(*static_cast<const F*>(fn)))(*const_cast<D*>(static_cast<const D*>(argument)));
  };
  return handler;
}

template <class R, class... A, size_t... I>
bool ParseArguments(std::span<const std::string> texts, std::tuple<std::decay_t<A>...>& values,
                    std::string& error, std::index_sequence<I...>) {
  (void)texts;  // unused for methods without parameters
  return (ValueOps::FromText(ValueTypeOf<std::decay_t<A>>(), &std::get<I>(values), texts[I], error) && ...);
}

}  // namespace detail

template <class T>
class TypeInfo {
 public:
  using Owner = T;
  explicit TypeInfo(TypeRecord& record) : record_(record) {}

  template <class M>
  void Field(std::string_view name, M T::*member) {
    record_.AddField(detail::MakeField<T, M>(name, member, &detail::ComponentToOwner<T>));
  }

  // Named handlers answer Send(name) / Send(name, argument) with exactly that argument type.
  void Handler(std::string_view name, void (T::*function)()) {
    record_.AddHandler(detail::MakeHandler<T>(name, function));
  }
  template <class A>
  void Handler(std::string_view name, void (T::*function)(A)) {
    record_.AddHandler(detail::MakeHandler<T>(name, function));
  }

  // Handlers that StartTimer / StartTimerOnce may name.
  void Timer(std::string_view name, void (T::*function)()) {
    record_.AddTimer(detail::MakeHandler<T>(name, function));
  }

  // Methods the developer console may call with text arguments.
  template <class R, class... A>
  void Method(std::string_view name, R (T::*function)(A...)) {
    AddMethod<R, A...>(name, [function](T& self, auto&&... a) { return (self.*function)(a...); });
  }
  template <class R, class... A>
  void Method(std::string_view name, R (T::*function)(A...) const) {
    AddMethod<R, A...>(name, [function](T& self, auto&&... a) { return (self.*function)(a...); });
  }

  // Created before the rest of its level, so later creation hooks can rely on it.
  void CreatedEarly() { record_.SetCreatedEarly(); }

  TypeRecord& Record() { return record_; }

 protected:
  TypeRecord& record_;

 private:
  template <class R, class... A, class Call>
  void AddMethod(std::string_view name, Call call) {
    MethodInfo method;
    method.name = std::string(name);
    method.parameters = {&ValueTypeOf<std::decay_t<A>>()...};
    if constexpr (!std::is_void_v<R>) method.result = &ValueTypeOf<std::decay_t<R>>();
    method.invoke = [call](Component& component, std::span<const std::string> texts, std::string& result,
                           std::string& error) {
      if (texts.size() != sizeof...(A)) {
        error =
            "expects " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(texts.size());
        return false;
      }
      std::tuple<std::decay_t<A>...> values;
      if (!detail::ParseArguments<R, A...>(texts, values, error, std::index_sequence_for<A...>{}))
        return false;
      T& self = static_cast<T&>(component);
      if constexpr (std::is_void_v<R>) {
        std::apply([&](auto&... v) { call(self, v...); }, values);
      } else {
        R value = std::apply([&](auto&... v) { return call(self, v...); }, values);
        result = ValueOps::ToText(ValueTypeOf<std::decay_t<R>>(), &value);
      }
      return true;
    };
    record_.AddMethod(std::move(method));
  }
};

}  // namespace platform
