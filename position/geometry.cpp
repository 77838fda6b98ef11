#include "position/tables.h"

// Stand-in until the start-up tables land.
void init_bitboards() {}
