// Zeroed blocks on 2 MB boundaries with huge pages asked for. The transposition table and the
// pawn hash are read at random places; on 4 KB pages nearly every such read would also miss
// the processor's address-translation cache.
#pragma once

#include <cstddef>

constexpr size_t LARGE_PAGE_BYTES = size_t(1) << 21;

// A block of at least `bytes` zero bytes, on a 2 MB boundary when the address space has room
// for the alignment, else wherever the system puts it; nullptr when there is no such block.
// Its pages are not mapped yet: until map_large_pages or fault_in_pages, each small page is
// mapped at its first touch.
void* alloc_large_pages(size_t bytes);
// Returns a block of alloc_large_pages with the same size; nullptr is accepted.
void free_large_pages(void* block, size_t bytes);
// For a block that holds only zero bytes: gives back whatever small pages are mapped, asks for
// huge pages and maps every page now, not at its first touch, which may come inside a timed
// search (a fault on a huge page clears 2 MB, and a page the system has not used for long can
// take far longer). The block stays zero.
void map_large_pages(void* block, size_t bytes);
// Maps every page of the block not mapped yet, in the size it has, keeping the contents.
void fault_in_pages(void* block, size_t bytes);
// Asks for huge pages under the program's zero-initialised globals (the hot tables among them),
// wherever a whole 2 MB page lies inside them. Only has an effect before they are first written.
void advise_large_pages_for_globals();
