#include "search/transposition_table.h"

// Stand-in until the transposition table lands.
void set_hash_size(int) {}
