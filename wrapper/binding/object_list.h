// Lists of wrappers: object fields and mirrors of engine collections hold
// them (strong references, insertion order, duplicates allowed).
//
// Removing the first occurrence of a wrapper and asking whether a wrapper is
// listed scan a short list and go through an index (a flat table keyed by
// the wrapper's address, made when the list first grows past kScanLength)
// in a long one: most lists (a mesh's surfaces, an entity's children) hold
// a few wrappers and need no index of their own. A wrapper keeps its entries
// for the first two long lists it joins itself (Wrapper::spots_), so the
// index tables hold only the rest. Walk a list that the walk itself
// may change (freeing children takes each out of its parent's list) over a
// Snapshot().
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

#include "wrapper/binding/address_table.h"
#include "wrapper/binding/object.h"

namespace quarvel {

class WrapperList {
 public:
  WrapperList() = default;
  WrapperList(const WrapperList&) = delete;
  WrapperList& operator=(const WrapperList&) = delete;
  virtual ~WrapperList();

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  bool Contains(const Wrapper* w) const;
  // How often the wrapper is listed.
  std::size_t Count(const Wrapper* w) const;
  // Whether a wrapper that may be gone can be listed here, given the lists
  // in which it kept its own place while it lived (`spots`, from SpotsOf):
  // compares, never follows the pointer. A wrapper taken out and listed
  // again since may answer true.
  bool MayList(const Wrapper* w, const void* const spots[2]) const;
  // The lists in which a live wrapper keeps its own place (null: none).
  static void SpotsOf(const Wrapper* w, const void* out[2]);
  // Takes out the first occurrence; false when the wrapper is not listed.
  bool RemoveFirst(const Wrapper* w);
  // Puts `now` in the place of every occurrence of `old` (its index entry
  // moves with them); false, and nothing changes, when `old` is not listed
  // or `now` is Null, is `old` or is listed already.
  bool Replace(const Wrapper* old, const Ref<Wrapper>& now);
  void Clear();
  // Moves with every change of the list.
  std::uint64_t mutations() const { return mutations_; }

 protected:
  using Items = std::list<Ref<Wrapper>>;
  void AppendWrapper(Ref<Wrapper> w);
  const Items& items() const { return items_; }

 private:
  // Lists up to this long are scanned and keep no index.
  static constexpr std::size_t kScanLength = 8;

  // Where a wrapper stands in the list: its first occurrence and how many
  // there are; the later occurrences of a wrapper listed more than once, in
  // order, are in the index's `more` (kept apart, so that a slot stays small).
  using Occurrences = detail::ListOccurrences;
  static std::uintptr_t Key(const Wrapper* w) { return reinterpret_cast<std::uintptr_t>(w); }
  void IndexAppended(Items::iterator it);
  // The wrapper's entry in an indexed list (its own spot or the index's), or null.
  Occurrences* Entry(const Wrapper* w) const;
  // The same, made (count 0) when there is none: in a free spot of the
  // wrapper's if it has one.
  Occurrences& MakeEntry(const Wrapper* w);
  // Drops the entry of a wrapper no longer listed.
  void DropEntry(const Wrapper* w);
  // Frees every spot that the listed wrappers keep for this list.
  void ReleaseSpots();

  struct Index {
    AddressTable<Occurrences> first;
    AddressTable<std::vector<Items::iterator>> more;
  };

  Items items_;
  // Every occurrence, once the list grew long; null while it is short, so
  // that the many short lists (one per mirror of every wrapper) stay small.
  std::unique_ptr<Index> index_;
  std::uint64_t mutations_ = 0;
};

// A list of wrappers of type T (and its kinds).
template <class T>
class ListOf : public WrapperList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Ref<T>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Ref<T>;
    explicit const_iterator(Items::const_iterator it) : it_(it) {}
    Ref<T> operator*() const { return std::static_pointer_cast<T>(*it_); }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++it_;
      return old;
    }
    bool operator==(const const_iterator& o) const { return it_ == o.it_; }

   private:
    Items::const_iterator it_;
  };

  // Appends at the end; Null is not listed.
  void Append(Ref<T> w) { AppendWrapper(std::move(w)); }
  const_iterator begin() const { return const_iterator(items().begin()); }
  const_iterator end() const { return const_iterator(items().end()); }
  Ref<T> front() const { return empty() ? nullptr : *begin(); }
  Ref<T> back() const { return empty() ? nullptr : std::static_pointer_cast<T>(items().back()); }
  std::vector<Ref<T>> Snapshot() const { return std::vector<Ref<T>>(begin(), end()); }
};

}  // namespace quarvel
