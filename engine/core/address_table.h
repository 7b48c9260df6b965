// A hash table keyed by addresses (as integers): the engine's index of the
// meshes holding each surface, and the wrapper's per-address look-ups
// (family maps, the address registry and the mirrors' read counts). The
// entries live in one array (open addressing, linear probing, removal by
// shifting the run back), so an insert allocates nothing until the table
// grows, growth moves the entries once in one pass, and a look-up reads
// adjacent slots. The table starts at four slots (most tables of a single
// wrapper hold one or two entries), doubles when it is three quarters full
// and never shrinks until cleared. A slot is its key and
// value alone: an empty slot holds the key with every bit set, which no
// address has (that key may not be entered).
//
// Entries are in no useful order; references into the table stay good only
// until the next insert. The table itself is two words (the slot array and
// the counts), since every list mirror of every wrapper holds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

template <class V>
class AddressTable {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The value for the key, or null.
  V* Find(std::uintptr_t key) {
    if (size_ == 0 || key == kEmpty) return nullptr;
    for (std::size_t i = Home(key);; i = Next(i)) {
      Slot& s = slots_[i];
      if (s.key == key) return &s.value;
      if (s.key == kEmpty) return nullptr;
    }
  }
  const V* Find(std::uintptr_t key) const { return const_cast<AddressTable*>(this)->Find(key); }
  bool Contains(std::uintptr_t key) const { return Find(key) != nullptr; }

  // Asks the processor for the key's home slot ahead of a look-up or insert:
  // in a large table that slot is seldom in the cache. Changes nothing.
  void FetchAhead(std::uintptr_t key) const {
    if (slots_ == nullptr || key == kEmpty) return;
    const Slot* slot = &slots_[Home(key)];
#if defined(__x86_64__)
    // An instruction of its own: GCC drops __builtin_prefetch here when optimising.
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(slot)));
#else
    __builtin_prefetch(slot);
#endif
  }

  // The value for the key, entered as V() when there is none.
  V& operator[](std::uintptr_t key) {
    if ((std::size_t{size_} + 1) * 4 > capacity() * 3) Grow();
    std::size_t i = Home(key);
    for (; slots_[i].key != kEmpty; i = Next(i))
      if (slots_[i].key == key) return slots_[i].value;
    Slot& s = slots_[i];
    s.key = key;
    s.value = V();
    ++size_;
    return s.value;
  }

  // Removes the key's entry and answers its value (V() when there was none).
  V Take(std::uintptr_t key) {
    if (size_ == 0 || key == kEmpty) return V();
    std::size_t hole = Home(key);
    for (;; hole = Next(hole)) {
      if (slots_[hole].key == key) break;
      if (slots_[hole].key == kEmpty) return V();
    }
    V out = std::move(slots_[hole].value);
    // Shift back every later entry of the run that may stand in the hole:
    // those whose home slot does not lie cyclically in (hole, j].
    for (std::size_t j = Next(hole); slots_[j].key != kEmpty; j = Next(j)) {
      const std::size_t home = Home(slots_[j].key);
      const bool stays = hole < j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (stays) continue;
      slots_[hole].key = slots_[j].key;
      slots_[hole].value = std::move(slots_[j].value);
      hole = j;
    }
    slots_[hole].key = kEmpty;
    slots_[hole].value = V();
    --size_;
    return out;
  }
  bool Erase(std::uintptr_t key) {
    if (Find(key) == nullptr) return false;
    Take(key);
    return true;
  }

  // Calls f(key, value) for every entry; f must not change the table.
  template <class F>
  void ForEach(F&& f) const {
    for (std::size_t i = 0; i < capacity(); ++i)
      if (slots_[i].key != kEmpty) f(slots_[i].key, slots_[i].value);
  }

  // Empties the table, keeping its slots.
  void Clear() {
    if (size_ == 0) return;
    for (std::size_t i = 0; i < capacity(); ++i) {
      Slot& s = slots_[i];
      if (s.key == kEmpty) continue;
      s.key = kEmpty;
      s.value = V();
    }
    size_ = 0;
  }
  void swap(AddressTable& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(size_, other.size_);
    std::swap(shift_, other.shift_);
  }

 private:
  static constexpr std::uintptr_t kEmpty = ~std::uintptr_t{0};

  struct Slot {
    std::uintptr_t key = kEmpty;
    V value{};
  };

  // Fibonacci hashing: the top bits of the key times 2^64 / phi, so that
  // aligned addresses (low bits all zero) still spread over the slots.
  std::size_t Home(std::uintptr_t key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  std::size_t Next(std::size_t i) const { return (i + 1) & (capacity() - 1); }
  // The slot count: 2^(64 - shift_), or none before the first insert.
  std::size_t capacity() const { return slots_ != nullptr ? std::size_t{1} << (64 - shift_) : 0; }

  void Grow() {
    const std::size_t old_capacity = capacity();
    std::unique_ptr<Slot[]> old = std::move(slots_);
    const std::size_t grown = old_capacity == 0 ? 4 : old_capacity * 2;
    slots_ = std::make_unique<Slot[]>(grown);
    shift_ = 64;
    for (std::size_t c = grown; c > 1; c >>= 1) --shift_;
    for (std::size_t k = 0; k < old_capacity; ++k) {
      Slot& s = old[k];
      if (s.key == kEmpty) continue;
      std::size_t i = Home(s.key);
      while (slots_[i].key != kEmpty) i = Next(i);
      slots_[i].key = s.key;
      slots_[i].value = std::move(s.value);
    }
  }

  std::unique_ptr<Slot[]> slots_;
  std::uint32_t size_ = 0;
  std::uint32_t shift_ = 64;
};
