// Lists of wrappers: object fields and mirrors of engine collections hold
// them (strong references, insertion order, duplicates allowed).
//
// Removing the first occurrence of a wrapper and asking whether a wrapper is
// listed scan a short list and go through an index (a flat table keyed by
// the wrapper's address, made when the list first grows past kScanLength)
// in a long one: most lists (a mesh's surfaces, an entity's children) hold
// a few wrappers and need no index of their own. Walk a list that the walk itself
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
  virtual ~WrapperList() = default;

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  bool Contains(const Wrapper* w) const;
  // How often the wrapper is listed.
  std::size_t Count(const Wrapper* w) const;
  // Takes out the first occurrence; false when the wrapper is not listed.
  bool RemoveFirst(const Wrapper* w);
  void Clear();
  // Moves with every change of the list.
  std::uint64_t mutations() const { return mutations_; }
  // Asks for the index slot of a wrapper about to be appended or looked for
  // (changes nothing; a short list has no index).
  void FetchAhead(const Wrapper* w) const {
    if (index_ != nullptr) index_->first.FetchAhead(Key(w));
  }

 protected:
  using Items = std::list<Ref<Wrapper>>;
  void AppendWrapper(Ref<Wrapper> w);
  const Items& items() const { return items_; }

 private:
  // Lists up to this long are scanned and keep no index.
  static constexpr std::size_t kScanLength = 8;

  // Where a wrapper stands in the list: its first occurrence and how many
  // there are; the later occurrences of a wrapper listed more than once, in
  // order, are in more_ (kept apart, so that an index slot stays small).
  struct Occurrences {
    Items::iterator first{};
    std::size_t count = 0;
  };
  static std::uintptr_t Key(const Wrapper* w) { return reinterpret_cast<std::uintptr_t>(w); }
  void IndexAppended(Items::iterator it);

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
