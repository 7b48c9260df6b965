// DrawHoldOf<T>: a draw that runs an application's functions (a shader's
// enable and disable functions) holds what it reads after them, since those
// functions may free it. Freed meanwhile, the object lets
// go of everything else at once but keeps its record, which the hold
// finishes freeing when it ends (T::FinishHeldFree); the draw asks Freed()
// after each function and draws it no further.
//
// Holds nest: a draw holds several objects of one kind at once (a surface
// and its animated copy), and a function may draw again. The holds that
// stand form a chain, innermost first; a free marks the innermost hold of
// the object, wherever it stands in the chain. A hold of an object that an
// outer hold holds too starts as freed as that one, and when it ends freed
// it hands the free on to it, so the record goes with the outermost hold.
// One chain per kind T.
#pragma once

template <class T>
class DrawHoldOf {
 public:
  explicit DrawHoldOf(T* object) : object_(object), outer_(Innermost()) {
    if (const DrawHoldOf* same = Find(outer_, object)) freed_ = same->freed_;
    Innermost() = this;
  }
  ~DrawHoldOf() {
    Innermost() = outer_;
    if (!freed_) return;
    // An outer draw of the same object goes on: it lets go of it.
    if (DrawHoldOf* same = Find(outer_, object_)) {
      same->freed_ = true;
      return;
    }
    T::FinishHeldFree(object_);
  }
  DrawHoldOf(const DrawHoldOf&) = delete;
  DrawHoldOf& operator=(const DrawHoldOf&) = delete;

  bool Freed() const { return freed_; }

  // For the object's free: whether a draw holds it. If so its innermost
  // hold is marked freed, and the holds finish the free when they end.
  static bool DeferFree(T* object) {
    DrawHoldOf* hold = Find(Innermost(), object);
    if (hold == nullptr) return false;
    hold->freed_ = true;
    return true;
  }

 private:
  static DrawHoldOf*& Innermost() {
    static DrawHoldOf* innermost = nullptr;
    return innermost;
  }
  // The innermost hold of the object from `hold` outwards; none for null.
  static DrawHoldOf* Find(DrawHoldOf* hold, const T* object) {
    if (object == nullptr) return nullptr;
    for (; hold != nullptr; hold = hold->outer_)
      if (hold->object_ == object) return hold;
    return nullptr;
  }

  T* object_;
  DrawHoldOf* outer_;
  bool freed_ = false;
};
