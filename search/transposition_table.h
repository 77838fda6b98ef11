// The transposition table.
#pragma once

void set_hash_size(int megabytes);
