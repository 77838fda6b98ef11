#include "evaluation/evaluation.h"

// Stand-in until the endgame scorers land.
void init_endgame_scorers() {}
