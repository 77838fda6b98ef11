// Stand-in until the endgame scorers land: the scorer table, whose slots change nothing.
#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "position/position.h"

// Stand-in until the endgame scorers land: every slot returns the score it is given.
EndgameScorer endgame_scorers[ENDGAME_SCORER_SLOTS];

static int eg_pending(int score, int, const PawnEntry*) { return score; }

void init_endgame_scorers() {
    for (int slot = 1; slot < ENDGAME_SCORER_SLOTS; slot++)
        endgame_scorers[slot] = eg_pending;
}
