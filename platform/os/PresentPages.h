#pragma once
// Fresh memory made present ahead of its first touch: filled page by page,
// every first touch is a page fault, and on a virtual machine a few hundred of
// them cost more than reading a whole map. Where the system offers it, the
// whole pages of a stretch are made present in one call; elsewhere, or when
// the call fails, the pages come with their first touch as before. One file
// per OS.
#include <cstddef>

namespace platform {

// The whole pages (of 4096 bytes) within Bytes bytes from From.
void MakePagesPresent(const void* From, std::size_t Bytes);

} // namespace platform
