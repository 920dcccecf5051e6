#pragma once
// The memory of the point list: every point's entry and live status (a site may hold a hundred
// thousand points) in pages of one pool, with free lists by size. A point costs a handful of
// small pieces (short key texts, tables of a few members); the pool keeps them without the
// per-allocation overhead of the heap and reuses what a push frees.
#include <boost/json.hpp>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "app_export.h"

namespace zelmo {

class ZELMO_MODEL_EXPORT PointStorage : public boost::json::memory_resource {
 public:
  PointStorage();
  ~PointStorage() override;
  PointStorage(const PointStorage&) = delete;
  PointStorage& operator=(const PointStorage&) = delete;

  // A storage of its own for one point list; values made in it keep it alive.
  static boost::json::storage_ptr make();

 private:
  void* do_allocate(std::size_t n, std::size_t align) override;
  void do_deallocate(void* p, std::size_t n, std::size_t align) override;
  bool do_is_equal(const boost::json::memory_resource& other) const noexcept override { return this == &other; }
  // The next `size` bytes of the newest page, starting at a multiple of `align`; a new page
  // when the rest is too short. Called with the lock held.
  void* carve(std::size_t size, std::size_t align);

  static constexpr std::size_t kGrain = 8;
  // Tables of objects and arrays ask for the alignment of `std::max_align_t`: they are kept
  // in sizes of this many bytes, on free lists of their own.
  static constexpr std::size_t kWideGrain = 16;
  static constexpr std::size_t kLargest = 512;  // larger pieces go to the heap
  static constexpr std::size_t kPage = 64 * 1024;

  // A copy of a point's entry may be freed on any thread (a report's worker): the lists are
  // guarded.
  std::mutex m_lock;
  std::vector<void*> m_free;      // per size class, the first free piece (a piece holds the next)
  std::vector<void*> m_wideFree;  // the same of the pieces aligned to kWideGrain
  std::vector<std::unique_ptr<std::byte[]>> m_pages;
  std::byte* m_next = nullptr;  // the unused rest of the newest page
  std::size_t m_left = 0;
};

}  // namespace zelmo
