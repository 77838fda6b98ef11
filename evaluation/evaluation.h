// The static evaluation and its tables.
#pragma once

#include <cstdint>

#include "position/types.h"
#include "evaluation/material_table.h"
#include "evaluation/packed_score.h"
#include "evaluation/piece_square_tables.h"

// Evaluates the current record (the position just reached by `move`, 0 for none) and writes
// everything it finds into it. alpha and beta are the caller's window from the view of the side
// that has just moved; lazy_margin 0 forbids the lazy exit.
void evaluate(int alpha, int beta, int lazy_margin, Move move);

void init_material_table();
void init_capture_skip_tables();
void init_piece_square_tables();
void init_endgame_scorers();

// ---------------------------------------------------------------------------------------------
// Frame constants

constexpr int LAZY_STEP = 32;             // widening of the lazy allowance per chained lazy exit
constexpr int LAZY_POSITIONAL_LIMIT = 300; // the parent's positional score must lie within this
constexpr int DRAW_FACTOR_CAP = 200;       // draw factors act on at most this much of the score
constexpr int FIFTY_SCALING_START = 50;    // counters above this shrink the score

// Evaluation cache: one 64-bit word per slot, indexed by the low 15 bits of the position key.
// Bits 0-15 the White-relative score before the fifty-move scaling, 16-17 and 18-19 the White
// and Black king-threat levels, 20 the exact mark (always 0), 21-63 the key's own bits 21-63.
using EvalCacheEntry = uint64_t;
constexpr int EVAL_CACHE_SIZE = 32768;
constexpr uint64_t EVAL_CACHE_KEY_MASK = ~uint64_t(0x1fffff);
extern EvalCacheEntry eval_cache[EVAL_CACHE_SIZE];

// Gain statistics of quiet moves: [piece code now on the to-square][move & 0xfff].
extern int16_t gain_table[14][4096];

// Clears the evaluation cache and the gain statistics (a new game).
void clear_eval_cache();
void clear_gain_table();

// The gain statistics' update for the move that led to the current record; evaluate runs it
// itself after every complete evaluation.
void update_gain(Move move);

// The arithmetic steps of the frame, open for tests.
// Draw factors of the pawn entry applied to the scaled White-relative score.
int apply_draw_factors(int s, int white_draw_factor, int black_draw_factor);
// The fifty-move shrinking of a side-to-move score; mate scores pass unchanged.
int scale_for_fifty(int eval, int fifty);
// One step of a gain value g toward the observed change d, rounding toward minus infinity.
int16_t gain_step(int g, int d);

// ---------------------------------------------------------------------------------------------
// Pawn hash (pawn structure and king shelter)

constexpr int PAWN_HASH_SIZE = 65536;

// Fields in this order; 32 bytes in both programs.
struct alignas(8) PawnEntry {
    uint64_t key;                // pawn key of the position described
    int8_t white_light;          // weighted counts of pawns by square colour
    int8_t black_light;
    int8_t white_dark;
    int8_t black_dark;
    uint8_t white_passed_files;  // bit f: file f holds a passed or candidate pawn
    uint8_t black_passed_files;
    int8_t white_draw_factor;    // 0..36
    int8_t black_draw_factor;
    int32_t white_shelter;       // king shelter penalties, larger = worse
    int32_t black_shelter;
    PackedScore score;           // White-relative pawn-structure score
};
static_assert(sizeof(PawnEntry) == 32, "pawn entries are 32 bytes");

// Recomputes the entry for the current position; called only when its key differs.
void eval_pawn_structure(PawnEntry* entry);

// ---------------------------------------------------------------------------------------------
// Endgame scorers: (White-relative score, material scale, pawn entry) -> new White-relative
// score. A scorer may set the current record's eval_exact to mark its result final.

using EndgameScorer = int (*)(int score, int scale, const PawnEntry* pawn);
constexpr int ENDGAME_SCORER_SLOTS = 20; // slot 0 empty
extern EndgameScorer endgame_scorers[ENDGAME_SCORER_SLOTS];

// ---------------------------------------------------------------------------------------------
// The terms of the full evaluation. The piece terms hand their results to the king-safety terms
// through this record; both add their own values to it.

struct EvalTerms {
    // Every field cleared.
    EvalTerms()
        : acc(0), pawn(nullptr), white_pawn_attacks(0), black_pawn_attacks(0),
          white_minor_rook_attacks(0), black_minor_rook_attacks(0), white_queen_attacks(0),
          black_queen_attacks(0), white_attack_count(0), white_attack_weight(0),
          black_attack_count(0), black_attack_weight(0), white_threats(0), black_threats(0),
          white_queen_in_zone(false), black_queen_in_zone(false) {}
    // Only the inputs of the piece terms, which write every other field: the evaluation skips
    // clearing what they overwrite anyway.
    EvalTerms(PackedScore start, const PawnEntry* entry) : acc(start), pawn(entry) {}

    PackedScore acc;             // White-relative accumulator
    const PawnEntry* pawn;       // current pawn entry

    // Squares attacked by the pawns of each side.
    Bitboard white_pawn_attacks;
    Bitboard black_pawn_attacks;
    // Minor-and-rook attack unions: bishops seen through their own queens, knights, rooks seen
    // through their own rooks and queens. Complete once the piece terms have run.
    Bitboard white_minor_rook_attacks;
    Bitboard black_minor_rook_attacks;
    // Queen attack unions, real occupancy.
    Bitboard white_queen_attacks;
    Bitboard black_queen_attacks;

    // Units of each side's attack on the enemy king zone.
    int white_attack_count;
    int white_attack_weight;
    int black_attack_count;
    int black_attack_weight;
    // Tactical threats each side holds.
    int white_threats;
    int black_threats;
    // A queen of that side attacks the enemy king zone.
    bool white_queen_in_zone;
    bool black_queen_in_zone;
};

// Piece terms and mobility, completing the attack maps. Returns false when the side that has
// just moved left its own king in check: the evaluation then stops.
bool eval_piece_terms(EvalTerms& terms);
// King safety, threats and passed pawns; sets the king-threat levels. Returns the White-relative
// mate score when the side to move mates at once, else 0.
int eval_king_safety(EvalTerms& terms);
