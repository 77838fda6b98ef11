#include "position/position.h"

// Stand-in until position input lands: every text gives the start position.
void parse_fen(const char*) { new_game(); }
void play_move_list(const char*) {}
