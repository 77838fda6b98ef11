// Stand-ins until the piece terms and the endgame scorers land.
// Everything the evaluation frame calls but does not own is here, in one place, and changes
// nothing: the frame then scores material, the pawn structure and the piece-square sum.
#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "position/position.h"

// Stand-in until the piece terms land: the attack maps only, and the test for a move that left
// its own king in check.
bool eval_piece_terms(EvalTerms&) {
    compute_attack_info();
    const PlyRecord* r = current_record;
    return white_to_move ? r->black_king_checkers == 0 : r->white_king_checkers == 0;
}

// Stand-in until the endgame scorers land: every slot returns the score it is given.
EndgameScorer endgame_scorers[ENDGAME_SCORER_SLOTS];

static int eg_pending(int score, int, const PawnEntry*) { return score; }

void init_endgame_scorers() {
    for (int slot = 1; slot < ENDGAME_SCORER_SLOTS; slot++)
        endgame_scorers[slot] = eg_pending;
}
