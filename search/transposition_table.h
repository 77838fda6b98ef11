// The transposition table: buckets of four 16-byte entries, each entry holding a lower and
// an upper bound with their depths. Each node kind probes with its own rules; the probes and
// most stores are expanded in place in the node routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "position/debug_checks.h"
#include "position/position.h"

struct TtEntry {
    uint32_t lock;        // upper 32 bits of the position key
    uint8_t flags;
    uint8_t generation;   // low byte of tt_generation when last written or refreshed
    uint8_t upper_depth;  // 0: no upper bound
    uint8_t lower_depth;  // 0: no lower bound
    uint16_t move;        // best move that came with the lower bound, 0 = none
    int16_t lower_score;  // stored form: mate scores counted from this position
    int16_t upper_score;
    uint16_t fill;        // stays zero
};

struct alignas(64) TtBucket {
    TtEntry entries[4];
};

static_assert(sizeof(TtEntry) == 16, "a table entry is 16 bytes");
static_assert(offsetof(TtEntry, move) == 8 && offsetof(TtEntry, upper_score) == 12,
              "table entry fields in their fixed order");
static_assert(sizeof(TtBucket) == 64 && alignof(TtBucket) == 64, "a bucket is one cache line");

constexpr uint8_t TT_CUT_UPPER = 0x01; // upper bound from an expected-cut node that failed low
constexpr uint8_t TT_ALL_LOWER = 0x02; // lower bound from an expected-all node that failed high
constexpr uint8_t TT_EXACT = 0x04;     // both bounds equal, from a principal-variation node
constexpr uint8_t TT_PV_LOWER = 0x08;  // lower bound from a principal-variation node
constexpr uint8_t TT_PV_UPPER = 0x10;  // upper bound from a principal-variation node

constexpr int SCORE_NONE = -32750;

extern TtEntry* tt;              // 64-byte aligned
extern int32_t tt_entries;       // a power of two
extern uint32_t tt_bucket_mask;  // tt_entries - 4
extern uint32_t tt_generation;   // only its low byte goes into entries
extern uint8_t tt_untouched;     // nothing has been stored since the zeroing allocation

// Allocates a cleared table of the largest power of two of megabytes not above the value. Its
// pages are mapped only by tt_make_resident.
void set_hash_size(int megabytes);
// Maps every page of the table not mapped yet, so that no search takes a first-touch fault on
// it (a huge page's costs a move up to tenths of a second). The command loop calls it where an
// interface gives the engine time, between searches: after "uciok", after a resize, on
// "ucinewgame" and before "readyok". "position" and "go" do not wait for it: a search that
// comes before all of these maps its pages as it touches them.
void tt_make_resident();
// Fills the whole table with zero bytes and sets tt_generation to 0 (a new game).
void tt_clear();
// Cuts every stored depth above 1 down to 1; moves, scores and flags stay. Called by the root,
// it reads the input after every TT_CLIP_SLICE_ENTRIES entries (1 MB, some tens of
// microseconds), and ends early on a stop or once the search may no longer take more than a
// second.
constexpr int32_t TT_CLIP_SLICE_ENTRIES = 65536;
void tt_clip_depths();
void tt_store_exact(uint64_t key, Move move, int depth, int score);

// What a probe found. `score` is meaningful only with `cutoff`.
struct TtProbe {
    int32_t score;
    uint8_t cutoff;
    uint8_t upper_below_beta; // zero-window probes: a stored upper bound lies below beta
    uint8_t hash_depth;       // lower_depth of the entry that gave the hash move
    Move hash_move;           // 0 = none
    int32_t hash_score;       // tt_probe_pv: the hash move's lower bound, SCORE_NONE without one
};

// What the root's probe found: the exact entry (the last one of the bucket) and the hash move.
struct TtRootProbe {
    Move exact_move;
    int32_t exact_depth;
    int32_t exact_score;
    Move hash_move;
    uint8_t hash_depth;
};

inline TtEntry* tt_bucket(uint64_t key) { return tt + (uint32_t(key) & tt_bucket_mask); }
inline uint32_t tt_lock(uint64_t key) { return uint32_t(key >> 32); }
inline uint8_t tt_current_generation() { return uint8_t(tt_generation); }

// Always inline: GCC takes a helper that holds nothing but a prefetch for one without effects
// and deletes the calls to it that it does not inline.
[[gnu::always_inline]] inline void tt_prefetch(uint64_t key) { __builtin_prefetch(tt_bucket(key)); }

// Mate scores are stored as distances from the stored position, so that they stay right
// wherever in the tree the position turns up again.
inline int tt_score_to_stored(int score, int ply) {
    return score > MATE_BOUND ? score + ply : score < -MATE_BOUND ? score - ply : score;
}
inline int tt_score_from_stored(int stored, int ply) {
    return stored > MATE_BOUND ? stored - ply : stored < -MATE_BOUND ? stored + ply : stored;
}

inline int tt_entry_depth(const TtEntry& e) {
    return e.upper_depth > e.lower_depth ? e.upper_depth : e.lower_depth;
}

// The entry a fresh store overwrites: the oldest, and of equal age the shallowest; wiped
// entries carry an age that puts them before every entry of the current search. The first of
// equal entries goes. Its value is age * 256 + 256 - depth, with age = generation - now as a
// byte.
inline TtEntry* tt_victim(TtEntry* bucket) {
    const uint32_t now = tt_current_generation();
    // The four values at once. Bytes 4-7 of an entry are flags, generation, upper_depth,
    // lower_depth: gather them from the four entries into one register.
    const __m128i* b = reinterpret_cast<const __m128i*>(bucket);
    const __m128i w = _mm_unpackhi_epi64(_mm_unpacklo_epi32(_mm_load_si128(b), _mm_load_si128(b + 1)),
                                         _mm_unpacklo_epi32(_mm_load_si128(b + 2), _mm_load_si128(b + 3)));
    // Byte 2: the larger depth; byte 1: the age. Each lane gets its value less one.
    const __m128i depth = _mm_max_epu8(w, _mm_srli_epi32(w, 8));
    const __m128i age = _mm_sub_epi8(w, _mm_set1_epi32(int(now << 8)));
    const __m128i value = _mm_or_si128(_mm_and_si128(age, _mm_set1_epi32(0xff00)),
                                       _mm_andnot_si128(_mm_srli_epi32(depth, 16), _mm_set1_epi32(0xff)));
    // Values lie in [0, 0xffff]: offset to signed halves for the 16-bit maximum (the upper
    // halves are zero in every lane), then take the first lane holding it.
    const __m128i v = _mm_xor_si128(value, _mm_set1_epi32(0x8000));
    __m128i m = _mm_max_epi16(v, _mm_shuffle_epi32(v, 0x4e));
    m = _mm_max_epi16(m, _mm_shuffle_epi32(m, 0xb1));
    const int lanes = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, m)));
    return bucket + __builtin_ctz(unsigned(lanes));
}

inline void tt_write_fresh(TtEntry* e, uint32_t lock, uint8_t flags, int lower_depth, Move move,
                           int lower_score, int upper_depth, int upper_score) {
    TtEntry fresh = {};
    fresh.lock = lock;
    fresh.flags = flags;
    fresh.generation = tt_current_generation();
    fresh.upper_depth = uint8_t(upper_depth);
    fresh.lower_depth = uint8_t(lower_depth);
    fresh.move = uint16_t(move & 0x7fff);
    fresh.lower_score = int16_t(lower_score);
    fresh.upper_score = int16_t(upper_score);
    *e = fresh;
}

enum class TtBound { LOWER, UPPER };

// The bucket walk the four bound stores share. The first entry of the position that `takes`
// accepts and whose bound of this kind is no deeper than `depth` gets the bound in place, with
// the current generation and its flags as (flags & keep_flags) | new_flags. Without one, the
// bucket's victim becomes a fresh entry holding only this bound, flagged new_flags. A lower
// bound comes with its move (a move of 0 erases the stored one); an upper bound leaves the
// entry's move alone.
template<TtBound B, class Takes>
inline void tt_store_bound(uint64_t key, Move move, int depth, int score, uint8_t keep_flags,
                           uint8_t new_flags, Takes takes) {
    QUARVEL_DEBUG_CHECK(depth >= 0 && depth < 256);
    tt_untouched = 0;
    int stored = tt_score_to_stored(score, current_record->ply);
    uint32_t lock = tt_lock(key);
    TtEntry* bucket = tt_bucket(key);
    for (int i = 0; i < 4; i++) {
        TtEntry& e = bucket[i];
        uint8_t& bound_depth = B == TtBound::LOWER ? e.lower_depth : e.upper_depth;
        if (e.lock == lock && takes(e) && bound_depth <= depth) {
            bound_depth = uint8_t(depth);
            if constexpr (B == TtBound::LOWER) {
                e.move = uint16_t(move & 0x7fff);
                e.lower_score = int16_t(stored);
            } else {
                e.upper_score = int16_t(stored);
            }
            e.generation = tt_current_generation();
            e.flags = uint8_t((e.flags & keep_flags) | new_flags);
            return;
        }
    }
    if constexpr (B == TtBound::LOWER)
        tt_write_fresh(tt_victim(bucket), lock, new_flags, depth, move, stored, 0, 0);
    else
        tt_write_fresh(tt_victim(bucket), lock, new_flags, 0, 0, 0, depth, stored);
}

inline constexpr auto tt_not_exact = [](const TtEntry& e) { return !(e.flags & TT_EXACT); };

// Lower-bound store; flags 0 or TT_PV_LOWER, which replace the entry's lower-bound marks
// (0xf5 keeps all but TT_ALL_LOWER and TT_PV_LOWER).
inline void tt_store_lower(uint64_t key, Move move, int depth, int score, uint8_t flags) {
    tt_store_bound<TtBound::LOWER>(key, move, depth, score, 0xf5, flags, tt_not_exact);
}

// Upper-bound store; flags 0 or TT_PV_UPPER, which replace the entry's upper-bound marks
// (0xee keeps all but TT_CUT_UPPER and TT_PV_UPPER). The move of the entry stays.
inline void tt_store_upper(uint64_t key, int depth, int score, uint8_t flags) {
    tt_store_bound<TtBound::UPPER>(key, 0, depth, score, 0xee, flags, tt_not_exact);
}

// Upper bound of an expected-cut node that failed low: only into an entry without an upper
// bound or with one of the same kind. An exact entry has both depths set and neither cut-node
// flag, so it is never updated here (nor by tt_store_lower_all).
inline void tt_store_upper_cut(uint64_t key, int depth, int score) {
    tt_store_bound<TtBound::UPPER>(key, 0, depth, score, 0xff, TT_CUT_UPPER, [](const TtEntry& e) {
        return e.upper_depth == 0 || (e.flags & TT_CUT_UPPER);
    });
}

// Lower bound of an expected-all node that failed high: only into an entry without a lower
// bound or with one of the same kind.
inline void tt_store_lower_all(uint64_t key, Move move, int depth, int score) {
    tt_store_bound<TtBound::LOWER>(key, move, depth, score, 0xff, TT_ALL_LOWER, [](const TtEntry& e) {
        return e.lower_depth == 0 || (e.flags & TT_ALL_LOWER);
    });
}

// The deepest lower bound that carries a move gives the hash move; the earliest wins a tie.
inline void tt_take_hash_move(const TtEntry& e, TtProbe& r) {
    if (e.move != 0 && e.lower_depth > r.hash_depth) {
        r.hash_move = e.move;
        r.hash_depth = e.lower_depth;
    }
}

inline TtProbe tt_no_cutoff() {
    TtProbe r = {};
    r.hash_score = SCORE_NONE;
    return r;
}

enum class TtWindow { CUT, ALL, PLAIN, SHALLOW };

// The zero-window probe shared by the four variants; the window is (beta - 1, beta). A bound
// whose depth byte is 0 does not exist, so it never cuts, whatever the node's depth.
template<TtWindow V>
inline TtProbe tt_probe_zero_window(uint64_t key, int beta, int depth, bool null_guard) {
    constexpr bool REFRESH = V != TtWindow::SHALLOW;
    TtProbe r = tt_no_cutoff();
    int ply = current_record->ply;
    uint32_t lock = tt_lock(key);
    TtEntry* bucket = tt_bucket(key);
    for (int i = 0; i < 4; i++) {
        TtEntry& e = bucket[i];
        if (e.lock != lock) continue;
        tt_take_hash_move(e, r);
        int lower = tt_score_from_stored(e.lower_score, ply);
        if (e.lower_depth != 0 && depth <= e.lower_depth && lower >= beta &&
            !(V == TtWindow::CUT && (e.flags & TT_ALL_LOWER))) {
            // Without a move the bound may rest on a null move, which the side to move may not
            // be allowed: bit 1 of the material flags is White's permission, bit 0 Black's.
            bool null_allowed = (current_record->material_flags >> (white_to_move ? 1 : 0)) & 1;
            if (!null_guard || e.move != 0 || null_allowed) {
                if (REFRESH) e.generation = tt_current_generation();
                r.cutoff = 1;
                r.score = lower;
                return r;
            }
        }
        int upper = tt_score_from_stored(e.upper_score, ply);
        if (e.upper_depth != 0 && depth <= e.upper_depth && upper < beta &&
            !(V == TtWindow::ALL && (e.flags & TT_CUT_UPPER))) {
            if (REFRESH) e.generation = tt_current_generation();
            r.cutoff = 1;
            r.score = upper;
            return r;
        }
        if (e.upper_depth != 0 && upper < beta) r.upper_below_beta = 1;
    }
    return r;
}

// Expected-cut nodes: a lower bound of an expected-all node does not cut. null_guard is
// given when the node is not in check.
inline TtProbe tt_probe_cut(uint64_t key, int beta, int depth, bool null_guard) {
    return tt_probe_zero_window<TtWindow::CUT>(key, beta, depth, null_guard);
}
// Expected-all nodes: an upper bound of an expected-cut node does not cut.
inline TtProbe tt_probe_all(uint64_t key, int beta, int depth, bool null_guard) {
    return tt_probe_zero_window<TtWindow::ALL>(key, beta, depth, null_guard);
}
// Expected-all nodes searching with an excluded move.
inline TtProbe tt_probe_plain(uint64_t key, int beta, int depth) {
    return tt_probe_zero_window<TtWindow::PLAIN>(key, beta, depth, true);
}
// Shallow nodes, in check or not: no null guard and no refresh.
inline TtProbe tt_probe_shallow(uint64_t key, int beta, int depth) {
    return tt_probe_zero_window<TtWindow::SHALLOW>(key, beta, depth, false);
}

// The quiescence probes: any stored bound counts, whatever its depth. A lower bound cuts at
// beta or above, an upper bound at alpha or below; in principal-variation quiescence (PV) an
// exact entry answers at once.
template<bool PV>
inline TtProbe tt_probe_quiescence_window(uint64_t key, int alpha, int beta) {
    TtProbe r = tt_no_cutoff();
    int ply = current_record->ply;
    uint32_t lock = tt_lock(key);
    TtEntry* bucket = tt_bucket(key);
    for (int i = 0; i < 4; i++) {
        const TtEntry& e = bucket[i];
        if (e.lock != lock) continue;
        tt_take_hash_move(e, r);
        int lower = tt_score_from_stored(e.lower_score, ply);
        if ((PV && (e.flags & TT_EXACT)) || (e.lower_depth != 0 && lower >= beta)) {
            r.cutoff = 1;
            r.score = lower;
            return r;
        }
        int upper = tt_score_from_stored(e.upper_score, ply);
        if (e.upper_depth != 0 && upper <= alpha) {
            r.cutoff = 1;
            r.score = upper;
            return r;
        }
    }
    return r;
}

// Zero-window quiescence: the window is (beta - 1, beta).
inline TtProbe tt_probe_quiescence(uint64_t key, int beta) {
    return tt_probe_quiescence_window<false>(key, beta - 1, beta);
}
inline TtProbe tt_probe_pv_quiescence(uint64_t key, int alpha, int beta) {
    return tt_probe_quiescence_window<true>(key, alpha, beta);
}

// Principal-variation nodes never cut on the table: they take the hash move with its score,
// and keep exact entries at least as deep as the node alive.
inline TtProbe tt_probe_pv(uint64_t key, int depth) {
    TtProbe r = tt_no_cutoff();
    int ply = current_record->ply;
    uint32_t lock = tt_lock(key);
    TtEntry* bucket = tt_bucket(key);
    for (int i = 0; i < 4; i++) {
        TtEntry& e = bucket[i];
        if (e.lock != lock) continue;
        if (e.move != 0 && e.lower_depth > r.hash_depth) {
            r.hash_move = e.move;
            r.hash_depth = e.lower_depth;
            r.hash_score = tt_score_from_stored(e.lower_score, ply);
        }
        if ((e.flags & TT_EXACT) && e.lower_depth >= depth) e.generation = tt_current_generation();
    }
    return r;
}

// The root reads its bucket as stored (its ply is 0).
inline TtRootProbe tt_probe_root(uint64_t key) {
    TtRootProbe r = {};
    uint32_t lock = tt_lock(key);
    const TtEntry* bucket = tt_bucket(key);
    for (int i = 0; i < 4; i++) {
        const TtEntry& e = bucket[i];
        if (e.lock != lock) continue;
        if (e.flags & TT_EXACT) {
            r.exact_move = e.move;
            r.exact_depth = e.lower_depth;
            r.exact_score = e.lower_score;
        }
        if (e.move != 0 && e.lower_depth > r.hash_depth) {
            r.hash_move = e.move;
            r.hash_depth = e.lower_depth;
        }
    }
    return r;
}
