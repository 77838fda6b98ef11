// What every node routine of the search shares: the draw values, the entry tests, the child
// record's slots, the step around each move with its legality and check tests, the horizon
// allowance, the no-legal-move scores and which routine searches a child.
#pragma once

#include <cstdint>

#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/side.h"
#include "position/tables.h"
#include "position/types.h"
#include "search/deep_nodes.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/shallow_nodes.h"
#include "search/transposition_table.h"

// The score of a move into a drawn position, for the side that makes it. The root driver sets
// both at the start of a search; they stay fixed during it.
extern int32_t draw_value_white;
extern int32_t draw_value_black;

template <Color Us> inline int draw_value() {
    if constexpr (Us == WHITE) return draw_value_white;
    else return draw_value_black;
}

// The record above the current one: where the next make lands. Its `move` is the routine's
// hash-move slot until the first make writes the move made.
inline PlyRecord* child_record() { return current_record + 1; }

// Mate-distance bounds of a zero-window routine at the current ply: no score here can be below
// being mated now or above mating with the next move. True when the window lies outside, with
// the result in `score`.
inline bool mate_distance_cutoff(int beta, int& score) {
    int p = current_record->ply;
    if (beta <= p - MATE_SCORE) {
        score = beta;
        return true;
    }
    if (beta >= MATE_SCORE - p) {
        score = beta - 1;
        return true;
    }
    return false;
}

// After a make by side Us: the checkers of Us's own king (non-zero: the move was illegal) and of
// the opponent's king (non-zero: the move gives check), read from the child record.
template <Color Us> inline uint64_t own_king_checkers(const PlyRecord* child) {
    if constexpr (Us == WHITE) return child->white_king_checkers;
    else return child->black_king_checkers;
}
template <Color Us> inline uint64_t their_king_checkers(const PlyRecord* child) {
    if constexpr (Us == WHITE) return child->black_king_checkers;
    else return child->white_king_checkers;
}

// Before a move by side Us: moving the piece on its from-square off its line to the enemy king
// uncovers a check from the slider behind it.
template <Color Us> inline bool uncovers_check(Move m) {
    const PlyRecord* r = current_record;
    int from = move_from(m), to = move_to(m);
    Bitboard blockers;
    int king;
    if constexpr (Us == WHITE) {
        blockers = r->black_king_blockers;
        king = black_king_square;
    } else {
        blockers = r->white_king_blockers;
        king = white_king_square;
    }
    return (blockers & square_bit[from]) && line_type[from][to] != line_type[from][king];
}

// Mate-distance bounds of a principal-variation routine at the current ply (window alpha, beta):
// true when the window lies outside what can still happen here, with the result in `score`.
inline bool mate_distance_cutoff_pv(int alpha, int beta, int& score) {
    int p = current_record->ply;
    if (beta <= p - MATE_SCORE) {
        score = beta;
        return true;
    }
    if (alpha >= MATE_SCORE - p) {
        score = alpha;
        return true;
    }
    return false;
}

// Lines of best play: PV_LINE_SIZE move words, first move first, ended by 0.
constexpr int PV_LINE_SIZE = 256;

// dst := move, then the line src up to its 0. A line too long for the buffer loses its tail,
// so the copy always ends inside dst with its 0.
inline void copy_pv(uint32_t* dst, const uint32_t* src, Move move) {
    dst[0] = move;
    int i = 0;
    while (i < PV_LINE_SIZE - 2 && src[i] != 0) {
        dst[i + 1] = src[i];
        i++;
    }
    dst[i + 1] = 0;
}

// Reversal skip: a plain move back to an empty square that exactly undoes the side's own
// previous move (its word reversed), while no capture or pawn move came in between, is not
// worth a search when the window lies above the draw value: it scores that value instead.
inline bool reversal_skip(Move m, int beta, int draw_value) {
    const PlyRecord* r = current_record;
    int from = move_from(m), to = move_to(m);
    return beta > draw_value && r->fifty >= 2 && (r - 1)->move == uint16_t((to << 6) | from) &&
           board[to] == EMPTY;
}

// After a make by side Us from the position of record `node`: the move raised the threat on
// the enemy king above the node's, or captured while that king stood threatened. Such a move
// may spend the horizon allowance. The node's record is passed in because the make has
// already moved `current_record` on to the child.
template <Color Us> inline bool is_threatening(const PlyRecord* child, const PlyRecord* node) {
    uint8_t now, before;
    if constexpr (Us == WHITE) {
        now = child->king_threat_black;
        before = node->king_threat_black;
    } else {
        now = child->king_threat_white;
        before = node->king_threat_white;
    }
    return now != 0 && (now > before || child->captured != 0);
}

// ---------------------------------------------------------------------------------------------
// Limits of a search line

// Beyond this ply every routine answers with the static score of its record: `ply` is a
// signed byte, a line holds 255 moves, and some extensions keep the depth from falling.
constexpr int MAX_SEARCH_PLY = 120;
// Depths go into table bytes and history weights.
constexpr int MAX_NODE_DEPTH = 255;

inline int clamp_depth(int depth) { return depth < 0 ? 0 : depth > MAX_NODE_DEPTH ? MAX_NODE_DEPTH : depth; }

// ---------------------------------------------------------------------------------------------
// Entry tests

// Below the ply limit no mate-distance bound reaches a beta this far from the mate scores.
constexpr int MATE_DISTANCE_FREE_BETA = MATE_SCORE - MAX_SEARCH_PLY;

// Zero-window routines: the ply limit, then the mate-distance bounds.
inline bool node_entry_cutoff(int beta, int& score) {
    if (current_record->ply >= MAX_SEARCH_PLY) {
        score = current_record->eval;
        return true;
    }
    // One test for the usual window: -MATE_DISTANCE_FREE_BETA <= beta <= MATE_DISTANCE_FREE_BETA.
    if (uint32_t(beta + MATE_DISTANCE_FREE_BETA) <= uint32_t(2 * MATE_DISTANCE_FREE_BETA)) return false;
    return mate_distance_cutoff(beta, score);
}

// Principal-variation routines (the quiescence ones too): the same for the window (alpha, beta).
inline bool pv_node_entry_cutoff(int alpha, int beta, int& score) {
    if (current_record->ply >= MAX_SEARCH_PLY) {
        score = current_record->eval;
        return true;
    }
    return mate_distance_cutoff_pv(alpha, beta, score);
}

// The deep routines first give way to a stop: their caller drops whatever they return.
inline bool deep_node_entry_cutoff(int beta, int& score) {
    if (stop_search) {
        score = beta;
        return true;
    }
    return node_entry_cutoff(beta, score);
}
inline bool deep_pv_node_entry_cutoff(int alpha, int beta, int& score) {
    if (stop_search) {
        score = beta;
        return true;
    }
    return pv_node_entry_cutoff(alpha, beta, score);
}

// ---------------------------------------------------------------------------------------------
// One move of a node

// What a move step returns when it gives no score. Both lie below every real score.
constexpr int CHILD_NO_MOVE = -2147483647 - 1; // illegal, or dropped after its evaluation: not a move
constexpr int CHILD_PRUNED = CHILD_NO_MOVE + 1; // dropped by the search callback: a move, unscored
inline bool child_scored(int score) { return score > CHILD_PRUNED; }

struct KeepChild {
    bool operator()(const PlyRecord*) const { return false; }
};

// One move m of side Us, from make to unmake: a drawn child scores the mover's draw value and
// is not evaluated; otherwise it is evaluated with the node's bounds (lo, hi) and lazy margin,
// an illegal move or one that `drop` rejects after its evaluation gives CHILD_NO_MOVE, a final
// evaluation is taken as it stands, and any other child is searched by `search`(child), whose
// result is returned as it is (a score from the mover's view, or CHILD_PRUNED). The unmake at
// the end counts the node and may poll.
template <Color Us, class Search, class Drop = KeepChild>
inline int search_move(Move m, int lo, int hi, int lazy_margin, Search&& search, Drop&& drop = Drop()) {
    PlyRecord* const child = current_record + 1;
    make_move<Us>(m);
    int score;
    if (child->draw) {
        score = draw_value<Us>();
    } else {
        evaluate(lo, hi, lazy_margin, m);
        if (own_king_checkers<Us>(child) || drop(static_cast<const PlyRecord*>(child)))
            score = CHILD_NO_MOVE;
        else if (child->eval_exact)
            score = -child->eval;
        else
            score = search(child);
    }
    unmake_move_body<Us>(m);
    return score;
}

// The score of a move in a zero-window node that keeps a fail-soft best and stores its fail
// high as a plain lower bound with the move (the quiescence routines and the shallow node in
// check): raises `best`; true on a fail high, which has been stored at `store_depth`. A move
// step's CHILD_NO_MOVE lies below every best and changes nothing.
inline bool zero_window_fail_high(uint64_t key, Move m, int score, int beta, int store_depth, int& best) {
    if (score <= best) return false;
    best = score;
    if (score < beta) return false;
    tt_store_lower(key, m, store_depth, score, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Horizon allowance, no legal move, excluded-move key

// A child that would reach the quiescence search is searched two half-plies deep instead, once
// along a line, when the move raised the threat on the enemy king (or captured while it stood
// threatened) and the mover's static score after it lies near alpha. Zero-window routines pass
// beta - 1 as alpha. The caller then clears the child's allowance.
template <Color Us> inline bool spends_horizon(const PlyRecord* child, const PlyRecord* node, int alpha) {
    return is_threatening<Us>(child, node) && child->horizon_allowance != 0 && -child->eval <= alpha + 10;
}

// The score of a node whose side Us has no legal move: mated here, or stalemated, which counts
// as the other side's draw.
template <Color Us> inline int no_legal_move_score(bool in_check) {
    return in_check ? current_record->ply - MATE_SCORE : -draw_value<~Us>();
}

// The table key of a search of the current position without move m: two king keys of m's
// squares mixed in, so that its bounds never meet the position's own.
template <Color Us> inline uint64_t excluded_move_key(Move m) {
    if constexpr (Us == WHITE)
        return current_record->key ^ zobrist_piece[WHITE_KING][move_from(m)] ^ zobrist_piece[BLACK_KING][move_to(m)];
    else
        return current_record->key ^ zobrist_piece[BLACK_KING][move_from(m)] ^ zobrist_piece[WHITE_KING][move_to(m)];
}

// ---------------------------------------------------------------------------------------------
// Which routine searches a zero-window child

enum class NodeRole { CUT, ALL, CUT_CHECK, ALL_CHECK, SHALLOW };

// The zero-window search, by the other colour Them, of a child at depth d with the child's
// bound beta (the caller's 1 - beta), as the caller's role and whether the child is in check
// decide. The roles' own rules (reduced moves near the horizon, extensions) come before.
template <NodeRole R, Color Them> inline int search_zero_window_child(int beta, int d, bool in_check) {
    if (in_check) {
        if constexpr (R == NodeRole::CUT) return search_all_check<Them>(beta, d, 0);
        else if constexpr (R == NodeRole::ALL) return search_cut_check<Them>(beta, d);
        else if constexpr (R == NodeRole::CUT_CHECK)
            return d >= 10 ? search_all_check<Them>(beta, d, 0) : search_shallow_check<Them>(beta, d);
        else if constexpr (R == NodeRole::ALL_CHECK)
            return d >= 10 ? search_cut_check<Them>(beta, d) : search_shallow_check<Them>(beta, d);
        else return search_shallow_check<Them>(beta, d);
    }
    if (d <= 1) return qsearch<Them>(beta, 0);
    if (d <= 9 || R == NodeRole::SHALLOW) return search_shallow<Them>(beta, d);
    if constexpr (R == NodeRole::CUT || R == NodeRole::CUT_CHECK) return search_all<Them>(beta, d);
    else return search_cut<Them>(beta, d);
}

// After the move m and its unmake (the child record keeps its fields): nothing happened by the
// move itself, no capture, no en passant, no promotion, no draw. Only such moves feed the history.
inline bool quiet_move(Move m, const PlyRecord* child) {
    return child->captured == 0 && (m & MOVE_NOT_QUIET_MASK) == 0 && child->draw == 0;
}

// After a make by side Us: 2 when its pawn now stands passed on the sixth or seventh rank, 1 on
// the fourth or fifth, else 0. The principal-variation nodes and the root extend such pushes.
template <Color Us> inline int passed_push_zone(int to) {
    using S = Side<Us>;
    if (board[to] != S::PAWN) return 0;
    const Bitboard ahead = Us == WHITE ? passed_mask_white[to] : passed_mask_black[to];
    if (ahead & bitboards[S::THEIR_PAWN]) return 0;
    return S::rel(to) >= 40 ? 2 : S::rel(to) >= 24 ? 1 : 0;
}

// After a make by side Us: the threat level on the enemy king rose above the node's.
template <Color Us> inline bool raised_threat(const PlyRecord* child, const PlyRecord* node) {
    if constexpr (Us == WHITE) return child->king_threat_black > node->king_threat_black;
    else return child->king_threat_white > node->king_threat_white;
}

// The reduced search of a move of side Us that does not give check, at depth r, for a node of
// role R with bound beta; the child record carries the `reduced` mark meanwhile. Near the
// horizon (r <= 1) the child gets the quiescence search, or two half-plies when the move left a
// threat on the enemy king and the mover's static score lies below beta + 10 (no allowance is
// spent). Returns the mover's score.
template <NodeRole R, Color Us> inline int search_reduced_child(PlyRecord* child, int beta, int r) {
    constexpr Color THEM = ~Us;
    uint8_t threat;
    if constexpr (Us == WHITE) threat = child->king_threat_black;
    else threat = child->king_threat_white;
    child->reduced = 1;
    int score;
    if (r > 1) score = -search_zero_window_child<R, THEM>(1 - beta, r, false);
    else if (threat > 0 && -child->eval < beta + 10) score = -search_shallow<THEM>(1 - beta, 2);
    else score = -qsearch<THEM>(1 - beta, 0);
    child->reduced = 0;
    return score;
}

// The search of the current position, side Us to move, without move m: the singular and
// easy-move tests ask whether every other move stays below beta.
template <Color Us> inline int search_without_move(int beta, int depth, Move m, bool in_check) {
    return in_check ? search_all_check<Us>(beta, depth, m) : search_all_excluded<Us>(beta, depth, m);
}

// The singular test of hash move m of an expected-cut node of side Us at depth d, entered with
// m made: m is unmade, the position is searched without it (by the in-check routine when
// IN_CHECK) at two lowered bounds, and m is made and evaluated again. When no other move
// reaches beta - 2d the extension becomes 2 near the root (4 * ply <= d), else 1, and when none
// reaches beta - 4d either it grows by 1, and by 1 more very near the root (8 * ply <= d);
// otherwise e stays. A stop makes the searches return their bounds, which ends the test.
template <Color Us, bool IN_CHECK> inline int singular_extension(Move m, int beta, int d, int e) {
    auto without_m = [m](int bound, int depth) { return search_without_move<Us>(bound, depth, m, IN_CHECK); };
    unmake_move_body<Us>(m);
    const int ply = current_record->ply;
    const int first_bound = beta - 2 * d;
    if (without_m(first_bound, d / 2) < first_bound) {
        e = 4 * ply <= d ? 2 : 1;
        const int second_bound = beta - 4 * d;
        if (without_m(second_bound, d / 2) < second_bound) {
            e++;
            if (8 * ply <= d) e++;
        }
    }
    make_move<Us>(m);
    evaluate(beta, beta, 600, m);
    return e;
}
