// DrawHoldOf<T>: a draw that runs an application's functions (a shader's
// enable and disable functions) holds the object it draws, since those
// functions may free it. Freed meanwhile, the object lets go of everything
// else at once but keeps its record, which the hold finishes freeing when
// it ends (T::FinishHeldFree); the draw asks Freed() after each function and
// draws no further. Holds nest (a function may draw another object); the
// innermost is asked. One hold state per kind T.
#pragma once

template <class T>
class DrawHoldOf {
 public:
  explicit DrawHoldOf(T* object) : object_(object), outer_(Held()), outer_freed_(HeldFreed()) {
    Held() = object;
    HeldFreed() = false;
  }
  ~DrawHoldOf() {
    const bool freed = HeldFreed();
    Held() = outer_;
    HeldFreed() = outer_freed_;
    if (!freed) return;
    if (outer_ == object_) {
      // An outer draw of the same object goes on: it lets go of it.
      HeldFreed() = true;
      return;
    }
    T::FinishHeldFree(object_);
  }
  DrawHoldOf(const DrawHoldOf&) = delete;
  DrawHoldOf& operator=(const DrawHoldOf&) = delete;

  bool Freed() const { return Held() == object_ && HeldFreed(); }

  // For the object's free: whether the innermost draw holds it. If so it is
  // marked freed, and the hold finishes the free when it ends.
  static bool DeferFree(T* object) {
    if (Held() != object) return false;
    HeldFreed() = true;
    return true;
  }

 private:
  static T*& Held() {
    static T* held = nullptr;
    return held;
  }
  static bool& HeldFreed() {
    static bool freed = false;
    return freed;
  }

  T* object_;
  T* outer_;
  bool outer_freed_;
};
