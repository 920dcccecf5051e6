#include "ZelmoLib/status/point_storage.h"

#include <algorithm>
#include <new>

namespace zelmo {

PointStorage::PointStorage() : m_free(kLargest / kGrain + 1, nullptr) {}

PointStorage::~PointStorage() = default;

boost::json::storage_ptr PointStorage::make() { return boost::json::make_shared_resource<PointStorage>(); }

void* PointStorage::do_allocate(std::size_t n, std::size_t align) {
  if (n > kLargest || align > kGrain) return ::operator new(n, std::align_val_t(std::max(align, kGrain)));
  const std::size_t size = std::max(kGrain, (n + kGrain - 1) & ~(kGrain - 1));
  std::lock_guard guard(m_lock);
  void*& head = m_free[size / kGrain];
  if (void* piece = head) {
    head = *static_cast<void**>(piece);
    return piece;
  }
  if (m_left < size) {
    // The rest of a page too short for this piece stays unused.
    m_pages.emplace_back(new std::byte[kPage]);
    m_next = m_pages.back().get();
    m_left = kPage;
  }
  void* piece = m_next;
  m_next += size;
  m_left -= size;
  return piece;
}

void PointStorage::do_deallocate(void* p, std::size_t n, std::size_t align) {
  if (n > kLargest || align > kGrain) {
    ::operator delete(p, std::align_val_t(std::max(align, kGrain)));
    return;
  }
  const std::size_t size = std::max(kGrain, (n + kGrain - 1) & ~(kGrain - 1));
  std::lock_guard guard(m_lock);
  void*& head = m_free[size / kGrain];
  *static_cast<void**>(p) = head;
  head = p;
}

}  // namespace zelmo
