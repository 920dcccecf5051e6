#pragma once
// The heap's free memory given back to the system. A long list taken apart, a page of every
// point left: the allocator keeps what they freed as partly used pages of its heaps, resident
// until something reuses them. The application hands them back once it is quiet.
#include "app_export.h"

namespace zelmo::heap {

// Once the event loop has had nothing to do for a moment, the free pages of every heap go back
// to the system, on a worker (walking the heaps of a large site takes some tens of
// milliseconds). Calls close together make one release. Without an event loop, nothing.
ZELMO_CORE_EXPORT void releaseSoon();

}  // namespace zelmo::heap
