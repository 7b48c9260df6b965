// How a command reaches its target: the one place that decides what a
// command does with a Null receiver.
//
// A command calls a method of its receiver (dispatched through the object's
// own type, so a subtype's override runs) or a flat function with the
// receiver's engine instance. A value command answers the result unchanged,
// an action command answers 0. A Null receiver, or an engine instance of
// null (a Null or freed wrapper), calls nothing: the command answers its
// neutral result (0, Null, "" or a null pointer) and changes nothing.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "wrapper/binding/object.h"

namespace quarvel::dispatch {

// The result a command gives when it has no receiver: the value-initialised
// result type (0, 0.0, "", Null, a null pointer).
template <class R>
R Neutral() {
  return R{};
}

// Value command on a wrapper receiver: receiver.method(args...).
template <class W, class M, class... A>
auto Ask(const Ref<W>& receiver, M method, A&&... args) {
  using R = std::decay_t<std::invoke_result_t<M, W&, A...>>;
  if (receiver == nullptr) return Neutral<R>();
  return static_cast<R>(std::invoke(method, *receiver, std::forward<A>(args)...));
}

// Action command on a wrapper receiver: runs receiver.method(args...); 0.
template <class W, class M, class... A>
int Do(const Ref<W>& receiver, M method, A&&... args) {
  if (receiver != nullptr) std::invoke(method, *receiver, std::forward<A>(args)...);
  return 0;
}

// Value command through the flat layer: function(instance, args...).
template <class E, class F, class... A>
auto AskFlat(E* instance, F function, A&&... args) {
  using R = std::decay_t<std::invoke_result_t<F, E*, A...>>;
  if (instance == nullptr) return Neutral<R>();
  return static_cast<R>(function(instance, std::forward<A>(args)...));
}

// Action command through the flat layer: runs function(instance, args...); 0.
template <class E, class F, class... A>
int DoFlat(E* instance, F function, A&&... args) {
  if (instance != nullptr) function(instance, std::forward<A>(args)...);
  return 0;
}

}  // namespace quarvel::dispatch
