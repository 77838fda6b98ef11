// Start-up tables: geometry, bit helpers, Zobrist keys, magic slider attacks.
#pragma once

#include "position/types.h"

void init_bitboards();
