#include "ZelmoLib/status/point_storage.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace zelmo {

PointStorage::PointStorage() : m_free(kLargest / kGrain + 1, nullptr), m_wideFree(kLargest / kWideGrain + 1, nullptr) {}

PointStorage::~PointStorage() = default;

boost::json::storage_ptr PointStorage::make() { return boost::json::make_shared_resource<PointStorage>(); }

void* PointStorage::do_allocate(std::size_t n, std::size_t align) {
  if (n > kLargest || align > kWideGrain) return ::operator new(n, std::align_val_t(std::max(align, kGrain)));
  const bool wide = align > kGrain;
  const std::size_t grain = wide ? kWideGrain : kGrain;
  const std::size_t size = std::max(grain, (n + grain - 1) & ~(grain - 1));
  std::lock_guard guard(m_lock);
  void*& head = (wide ? m_wideFree : m_free)[size / grain];
  if (void* piece = head) {
    head = *static_cast<void**>(piece);
    return piece;
  }
  return carve(size, grain);
}

void* PointStorage::carve(std::size_t size, std::size_t align) {
  // A gap before an aligned piece is one grain: it goes to the free list of its size.
  const std::size_t gap = (align - reinterpret_cast<std::uintptr_t>(m_next) % align) % align;
  if (m_left < gap + size) {
    // The rest of a page too short for this piece stays unused. A page is aligned for any
    // piece (`new` aligns to at least kWideGrain).
    m_pages.emplace_back(new std::byte[kPage]);
    m_next = m_pages.back().get();
    m_left = kPage;
  } else if (gap > 0) {
    void*& head = m_free[gap / kGrain];
    *reinterpret_cast<void**>(m_next) = head;
    head = m_next;
    m_next += gap;
    m_left -= gap;
  }
  void* piece = m_next;
  m_next += size;
  m_left -= size;
  return piece;
}

void PointStorage::do_deallocate(void* p, std::size_t n, std::size_t align) {
  if (n > kLargest || align > kWideGrain) {
    ::operator delete(p, std::align_val_t(std::max(align, kGrain)));
    return;
  }
  const bool wide = align > kGrain;
  const std::size_t grain = wide ? kWideGrain : kGrain;
  const std::size_t size = std::max(grain, (n + grain - 1) & ~(grain - 1));
  std::lock_guard guard(m_lock);
  void*& head = (wide ? m_wideFree : m_free)[size / grain];
  *static_cast<void**>(p) = head;
  head = p;
}

}  // namespace zelmo
