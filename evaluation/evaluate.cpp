// The evaluation frame: material entry, evaluation cache, lazy exits, endgame scorers, final
// scaling, fifty-move shrinking and the gain statistics of quiet moves.
#include "evaluation/evaluation.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "evaluation/attack_maps.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"

EvalCacheEntry eval_cache[EVAL_CACHE_SIZE];
int16_t gain_table[14][4096];

void clear_eval_cache() { std::memset(eval_cache, 0, sizeof eval_cache); }
void clear_gain_table() { std::memset(gain_table, 0, sizeof gain_table); }

int apply_draw_factors(int s, int white_draw_factor, int black_draw_factor) {
    if (s > 0)
        return s - std::min(s, DRAW_FACTOR_CAP) * white_draw_factor / 64;
    return s + std::min(-s, DRAW_FACTOR_CAP) * black_draw_factor / 64;
}

int scale_for_fifty(int eval, int fifty) {
    if (eval <= -MATE_BOUND || eval >= MATE_BOUND || fifty <= FIFTY_SCALING_START)
        return eval;
    // Past 101 plies the factor would turn negative and flip the score: it stops at 0.
    const int factor = std::max(0, 506 - 5 * fifty);
    return eval * factor / 256;
}

int16_t gain_step(int g, int d) {
    // Arithmetic shift: the step rounds toward minus infinity. Only the low 16 bits are kept.
    return int16_t(uint16_t(unsigned(g + ((d - g + 8) >> 4))));
}

namespace {
// The body, inlined into the evaluation's two paths that update.
[[gnu::always_inline]] inline void gain_update(Move move) {
    const PlyRecord* r = current_record;
    if (move == 0 || r->captured != 0 || (move & MOVE_PROMOTION))
        return;
    const PlyRecord* p = r - 1;
    if (p->lazy_depth != 0)
        return;
    int16_t& g = gain_table[board[move_to(move)]][move & 0xfff];
    int d = r->eval_positional - p->eval_positional;
    if (white_to_move)
        d = -d; // the change for the side that made the move
    g = gain_step(g, d);
}
} // namespace

void update_gain(Move move) { gain_update(move); }

namespace {

// What the evaluation uses of the material: the entry, or its substitute on overflow.
struct MaterialInfo {
    int score;
    int scale;
    int flags;
    int slot;
};

bool material_counts_fit() {
    return popcount(bitboards[WHITE_QUEEN]) <= 1 && popcount(bitboards[BLACK_QUEEN]) <= 1 &&
           popcount(bitboards[WHITE_ROOK]) <= 2 && popcount(bitboards[BLACK_ROOK]) <= 2 &&
           popcount(bitboards[WHITE_KNIGHT]) <= 2 && popcount(bitboards[BLACK_KNIGHT]) <= 2 &&
           popcount(bitboards[WHITE_BISHOP] & LIGHT_SQUARES) <= 1 &&
           popcount(bitboards[WHITE_BISHOP] & DARK_SQUARES) <= 1 &&
           popcount(bitboards[BLACK_BISHOP] & LIGHT_SQUARES) <= 1 &&
           popcount(bitboards[BLACK_BISHOP] & DARK_SQUARES) <= 1;
}

// The overflow rule, kept out of line: it is rare and needs many registers. Returns true with
// the substitute in m while the counts still overflow the index; otherwise clears the bit.
[[gnu::noinline, gnu::cold]] bool read_overflowed_material(PlyRecord* r, MaterialInfo& m) {
    if (!material_counts_fit()) {
        int flags = 0;
        if (bitboards[WHITE_KNIGHT] | bitboards[WHITE_BISHOP] | bitboards[WHITE_ROOK] |
            bitboards[WHITE_QUEEN])
            flags |= MAT_WHITE_MAY_NULL;
        if (bitboards[BLACK_KNIGHT] | bitboards[BLACK_BISHOP] | bitboards[BLACK_ROOK] |
            bitboards[BLACK_QUEEN])
            flags |= MAT_BLACK_MAY_NULL;
        r->material_flags = uint8_t(flags);
        r->phase = uint8_t(std::min<int>(r->phase, PHASE_MAX));
        m = {material_balance(), SCALE_NEUTRAL, flags, 0};
        return true;
    }
    // The extra pieces are gone again: the index is exact once more.
    r->material_signature &= ~MATERIAL_OVERFLOW;
    return false;
}

// Step 1: the material entry. The overflow bit is tested before the table is read, since an
// overflowed index may point past its end.
inline MaterialInfo read_material(PlyRecord* r) {
    r->phase = uint8_t(r->material_signature & 0xff);
    if (__builtin_expect((r->material_signature & MATERIAL_OVERFLOW) != 0, 0)) {
        MaterialInfo m;
        if (read_overflowed_material(r, m))
            return m;
    }
    const MaterialEntry& e = material_table[material_index(r->material_signature)];
    r->material_flags = e.flags;
    return {e.score, e.scale, e.flags, e.scorer};
}

void refresh_pawn_entry(PawnEntry* entry, const PlyRecord* r) {
    if (entry->key != r->pawn_key)
        eval_pawn_structure(entry);
}

// Step 9: the scorers that the material flags call, on top of everything else.
template <Color Us> [[gnu::noinline]] int call_flag_scorers(int s, const MaterialInfo& m, const PawnEntry* pawn) {
    if (s > 0 && (m.flags & MAT_WHITE_LONE_MINOR))
        s = endgame_scorers[1](s, m.scale, pawn);
    else if (s < 0 && (m.flags & MAT_BLACK_LONE_MINOR))
        s = endgame_scorers[2](s, m.scale, pawn);
    if constexpr (Us == WHITE) {
        if (m.flags & MAT_WHITE_BARE)
            s = endgame_scorers[3](s, m.scale, pawn);
    } else {
        if (m.flags & MAT_BLACK_BARE)
            s = endgame_scorers[4](s, m.scale, pawn);
    }
    return s;
}
// Most positions carry none of these flags: the test is inline, the scorers out of line.
template <Color Us> inline int flag_scorers(int s, const MaterialInfo& m, const PawnEntry* pawn) {
    constexpr int flags = MAT_WHITE_LONE_MINOR | MAT_BLACK_LONE_MINOR | (Us == WHITE ? MAT_WHITE_BARE : MAT_BLACK_BARE);
    return (m.flags & flags) ? call_flag_scorers<Us>(s, m, pawn) : s;
}

// Whether the material flags allow a lazy exit at all: where a scorer might change the result,
// the estimate is not trusted.
template <Color Us> bool flags_allow_lazy(const MaterialInfo& m) {
    if ((m.flags & MAT_WHITE_LONE_MINOR) && m.score >= 0)
        return false;
    if ((m.flags & MAT_BLACK_LONE_MINOR) && m.score <= 0)
        return false;
    if constexpr (Us == WHITE)
        return !(m.flags & MAT_WHITE_BARE);
    else
        return !(m.flags & MAT_BLACK_BARE);
}

// Step 10: the result into the record and, unless it is final, into the cache. A mate score
// from a scorer depends on the ply and would be wrong at another one, so it is kept out too.
template <Color Us> void store_result(PlyRecord* r, int s, int material_score) {
    if (!r->eval_exact && s > -MATE_BOUND && s < MATE_BOUND)
        eval_cache[r->key & (EVAL_CACHE_SIZE - 1)] =
            (r->key & EVAL_CACHE_KEY_MASK) | uint64_t(r->king_threat_white) << 16 |
            uint64_t(r->king_threat_black) << 18 | (uint64_t(uint32_t(s)) & 0xffff);
    r->eval = Us == WHITE ? s : -s;
    r->eval_positional = s - material_score;
    r->lazy_depth = 0;
}

template <Color Us> void evaluate_side(int alpha, int beta, int lazy_margin, Move move) {
    PlyRecord* r = current_record;
    // The parent is read only for a move: set-up evaluates record 0 with move 0 and no margin.
    assert((move == 0 && lazy_margin == 0) || r > ply_stack);

    // 1. Material
    r->eval_exact = 0;
    const MaterialInfo m = read_material(r);

    // 2. Attack maps: pawns, kings, adjacent kings; blockers and threat levels cleared
    start_attack_maps(r);

    // 3. Cache probe
    const EvalCacheEntry word = eval_cache[r->key & (EVAL_CACHE_SIZE - 1)];
    if (((word ^ r->key) & EVAL_CACHE_KEY_MASK) == 0) {
        const int s = int16_t(uint16_t(word & 0xffff));
        r->eval = Us == WHITE ? s : -s;
        r->king_threat_white = uint8_t((word >> 16) & 3);
        r->king_threat_black = uint8_t((word >> 18) & 3);
        r->eval_exact = uint8_t((word >> 20) & 1);
        r->lazy_depth = 0;
        r->eval_positional = s - m.score;
        gain_update(move);
        compute_attack_info();
        r->eval = scale_for_fifty(r->eval, r->fifty);
        return;
    }

    // 4. Pawn entry, refreshed only where a path needs it
    PawnEntry* pawn = &pawn_hash[r->pawn_key & (PAWN_HASH_SIZE - 1)];

    int s;
    if (m.slot >= 5 && m.slot <= 8) {
        // 5. Scorers that replace the whole evaluation. Positions without pieces (7, 8) have
        // their attack maps complete after step 2.
        if (m.slot <= 6)
            compute_attack_info();
        else if (m.slot == 8)
            refresh_pawn_entry(pawn, r);
        s = endgame_scorers[m.slot](m.score, m.scale, pawn);
        s = flag_scorers<Us>(s, m, pawn);
    } else {
        // 6. Lazy exit: the parent's positional score plus the piece-square change of the move,
        // when it lies far enough outside the window.
        if (lazy_margin != 0 && m.slot == 0 && flags_allow_lazy<Us>(m)) {
            const PlyRecord* p = r - 1;
            if (p->eval_positional >= -LAZY_POSITIONAL_LIMIT &&
                p->eval_positional <= LAZY_POSITIONAL_LIMIT) {
                const int to = move_to(move), from = move_from(move);
                const int piece = board[to];
                // The empty square's row is all zero: a move without a capture subtracts 0, and
                // the capture, random from node to node, needs no jump.
                const PackedScore delta =
                    packed_sub(packed_sub(piece_square_table[piece][to], piece_square_table[piece][from]),
                               piece_square_table[r->captured][to]);
                const int pos = p->eval_positional + blend_phase(delta, r->phase);
                const int quick = Us == WHITE ? m.score + pos : -(m.score + pos);
                const int d = p->lazy_depth;
                const int allowance = LAZY_STEP * d;
                bool lazy = true;
                if (quick + lazy_margin + allowance < -beta)
                    r->eval = quick + allowance;
                else if (quick - lazy_margin - allowance > -alpha)
                    r->eval = quick - allowance;
                else
                    lazy = false;
                if (lazy) {
                    r->lazy_depth = uint8_t(d + 1);
                    r->eval_positional = pos;
                    compute_attack_info();
                    r->eval = scale_for_fifty(r->eval, r->fifty);
                    return;
                }
            }
        }

        // 7. Full evaluation
        refresh_pawn_entry(pawn, r);
        EvalTerms terms(packed_add(pawn->score, r->psq_score), pawn);
        if (!eval_piece_terms(terms))
            return; // the move was illegal: nothing more is computed or stored
        const int mate = eval_king_safety(terms);
        if (mate != 0) {
            s = mate;
            r->eval_exact = 1;
        } else {
            // 8. Combination: material scale, draw factors, the entry's own scorer
            s = m.scale * (m.score + blend_phase(terms.acc, r->phase)) / SCALE_NEUTRAL;
            s = apply_draw_factors(s, pawn->white_draw_factor, pawn->black_draw_factor);
            if (m.slot != 0)
                s = endgame_scorers[m.slot](s, m.scale, pawn);
            // 9. Flag scorers
            s = flag_scorers<Us>(s, m, pawn);
        }
    }

    // 10. Store
    store_result<Us>(r, s, m.score);
    // 11. Gain statistics
    gain_update(move);
    // 12. Fifty-move shrinking, with the current counter also on cache hits
    r->eval = scale_for_fifty(r->eval, r->fifty);
}

} // namespace

void evaluate(int alpha, int beta, int lazy_margin, Move move) {
    if (white_to_move)
        evaluate_side<WHITE>(alpha, beta, lazy_margin, move);
    else
        evaluate_side<BLACK>(alpha, beta, lazy_margin, move);
}
