// Hints for large data blocks.
#pragma once
#include <cstddef>

// Asks the system to back a large block with large pages, so that filling it takes
// far fewer page faults. Harmless for small blocks and when the system declines.
void AdviseLargeBlock(void* block, std::size_t size);
