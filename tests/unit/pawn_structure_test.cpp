// Pawn structure and king shelter: worked values on hand-made positions, a square-by-square
// reference of every rule compared field by field on random pawn structures, the colour
// mirror, and the entry that evaluate leaves in the pawn hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "evaluation/pawn_structure.h"
#include "tests/support/position_setup.h"

namespace {

class PawnStructure : public ::testing::Test {
  protected:
    void SetUp() override { init_engine_for_tests(); }
};

// Leaves the position set, which the callers depend on: reference reads the board globals, so it
// has to run before the next set_position. EXPECT rather than ASSERT, since ASSERT needs a
// function returning void.
PawnEntry compute(const std::string& fen) {
    EXPECT_TRUE(set_position(fen.c_str())) << fen;
    PawnEntry e;
    std::memset(&e, 0x5a, sizeof e); // every field must be written
    eval_pawn_structure(&e);
    return e;
}

// ---------------------------------------------------------------------------------------------
// Reference: every rule read off the board square by square, with no masks.

struct Reference {
    int light[2] = {}, dark[2] = {}, passed_files[2] = {}, draw_factor[2] = {}, shelter[2] = {};
    int mg = 0, eg = 0;
};

// Off-board squares count as empty, so callers may probe f - 1, f + 1 or the rank ahead without a
// bounds check.
int pawn_at(int color, int file, int rank) {
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return 0;
    return board[rank * 8 + file] == (color == 0 ? WHITE_PAWN : BLACK_PAWN);
}

int ref_distance(int color, int a, int b) {
    // a is the king and b the target, and the order matters: a White king on e1 is 6 from e4
    // (three ranks forward, doubled), but one on e4 is 3 from e1. Files count double either way.
    int df = std::abs((b & 7) - (a & 7)), dr = (b >> 3) - (a >> 3);
    if (color == 1) dr = -dr; // Black pawns: rank steps down from the king count double
    return std::max(2 * df, dr > 0 ? 2 * dr : -dr);
}

// Rank as its owner sees it: 1 is the pawns' home rank and 6 the last before promotion, for both
// colours.
int ref_rel(int color, int rank) { return color == 0 ? rank : 7 - rank; }

// Penalty for a king of this colour standing on the given square, lower being better. The square
// need not hold the king, so reference can also ask about the squares it would castle to.
int ref_shelter(int color, int king) {
    const int kf = king & 7, kr = king >> 3, them = 1 - color;
    // Own pawns count from the king's rank on toward the opponent.
    auto own = [&](int f, int r) { return pawn_at(color, f, r) && ref_rel(color, r) >= ref_rel(color, kr); };
    const int files[3] = {SHELTER_FILE[0][kf], SHELTER_FILE[1][kf], SHELTER_FILE[2][kf]};
    int shelter_rank[3], total = 0;
    for (int i = 0; i < 3; i++) {
        shelter_rank[i] = 0;
        for (int r = 7; r >= 0; r--)
            if (own(files[i], r)) shelter_rank[i] = ref_rel(color, r) < shelter_rank[i] || !shelter_rank[i] ? ref_rel(color, r) : shelter_rank[i];
        total += SHELTER_PENALTY[i][shelter_rank[i]];
    }
    if (total == 0) total = 10;
    int diag = 0;
    // The diagonal runs toward the far side: files a to d look right, e to h left. Both rank
    // directions are walked, but own drops pawns behind the king, so just the forward one can
    // score.
    const int step = kf <= 3 ? 1 : -1;
    for (int dr : {1, -1})
        for (int f = kf + step, r = kr + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += step, r += dr)
            if (own(f, r) && (!diag || ref_rel(color, r) < diag)) diag = ref_rel(color, r);
    total += SHELTER_DIAGONAL_PENALTY[std::min(kf, 7 - kf)][diag];
    for (int i = 0; i < 3; i++) {
        int storm = 0;
        for (int r = 0; r < 8; r++)
            if (pawn_at(them, files[i], r) && (!storm || ref_rel(color, r) < storm)) storm = ref_rel(color, r);
        int p = STORM_PENALTY[i][storm];
        // A storm rank one above the shelter rank means the two pawns block each other: with g2
        // (1) against g3 (2) the penalty is halved. No enemy pawn leaves storm at 0, which cannot
        // equal shelter_rank + 1, so that penalty stays whole.
        total += storm == shelter_rank[i] + 1 ? p / 2 : p; // all values are non-negative
    }
    return total;
}

Reference reference() {
    Reference out;
    const int kings[2] = {white_king_square, black_king_square};
    int u = 999, v = 999;
    for (int c = 0; c < 2; c++) {
        const int them = 1 - c, up = c == 0 ? 1 : -1, sign = c == 0 ? 1 : -1;
        int mg = 0, eg = 0;
        auto add = [&](int m, int e) { mg += m; eg += e; };
        // Rows 0 to 4 hold packed middlegame and endgame pairs; rows 5 and 6 are used further down
        // as plain endgame multipliers.
        auto add_row = [&](int row, int r) { add(score_mg(PAWN_RANK_TERMS[row][r]), score_eg(PAWN_RANK_TERMS[row][r])); };
        auto file_has = [&](int color, int f) {
            for (int r = 0; r < 8; r++) if (pawn_at(color, f, r)) return true;
            return false;
        };
        int own_files = 0, their_files = 0;
        for (int f = 0; f < 8; f++) {
            own_files += file_has(c, f);
            // Charged where an island begins, that is, on a file whose left neighbour has no own
            // pawn; pawns on a, c and d make two islands and cost 12.
            if (file_has(c, f) && (f == 0 || !file_has(c, f - 1))) add(0, -6);
            // Counts c's own files that hold no enemy pawn. Without pawns both counts are 0 and
            // the product below is 36; pawns on the a-file alone give 1 and 1, and 25.
            their_files += file_has(c, f) && !file_has(them, f);
        }
        out.draw_factor[c] = FILE_SPREAD_FACTOR[own_files] * FILE_SPREAD_FACTOR[their_files];

        // Passed pawns of this colour found so far; squares are scanned upward, so each connected
        // pair is met once, at its second pawn.
        std::vector<int> passers;
        for (int s = 0; s < 64; s++) {
            const int f = s & 7, br = s >> 3, r = ref_rel(c, br);
            if (!pawn_at(c, f, br)) continue;
            u = std::min(u, ref_distance(c, kings[0], s));
            v = std::min(v, ref_distance(c, kings[1], s));
            int w = PAWN_SQUARE_WEIGHT[s] * (pawn_at(them, f, br + up) ? 2 : 1);
            ((f + br) % 2 == 0 ? out.dark : out.light)[c] += w;

            // Looks at the file between this pawn and an own one two files to the left on the same
            // rank. With c4 and e4, a pawn on d3 does not spare the penalty, one on d4 does. The
            // right-hand pawn pays, so a pair is charged once.
            bool between_empty = true;
            for (int rr = 0; rr < 8; rr++)
                if (pawn_at(c, f - 1, rr) && ref_rel(c, rr) >= r) between_empty = false;
            if (f >= 2 && pawn_at(c, f - 2, br) && between_empty) add(-2, -4);

            // open means no pawn of either colour ahead on the file, so of doubled pawns just the
            // front one can be open; neighbour_level means an adjacent own pawn level with this
            // one or behind it.
            bool doubled = false, neighbour = false, neighbour_level = false, open = true;
            for (int rr = 0; rr < 8; rr++) {
                if (rr != br && pawn_at(c, f, rr)) doubled = true;
                for (int df : {-1, 1})
                    if (pawn_at(c, f + df, rr)) {
                        neighbour = true;
                        if (ref_rel(c, rr) <= r) neighbour_level = true;
                    }
                if (ref_rel(c, rr) > r && (pawn_at(c, f, rr) || pawn_at(them, f, rr))) open = false;
            }
            const bool isolated = !neighbour, behind = neighbour && !neighbour_level;
            auto enemy_controls = [&](int rr) { return pawn_at(them, f - 1, rr + up) || pawn_at(them, f + 1, rr + up); };
            auto own_level = [&](int rr) { return pawn_at(c, f - 1, rr) || pawn_at(c, f + 1, rr); };
            bool backward = false;
            if (behind) {
                // Follows the pawn up to three steps: it is backward if an enemy pawn controls a
                // step before the pawn has drawn level with a neighbour. Control is tested first,
                // so a controlled square beside a neighbour still counts.
                for (int k = 1; k <= 3; k++) {
                    if (enemy_controls(br + k * up)) { backward = true; break; }
                    if (own_level(br + k * up)) break;
                }
            }
            // The penalties add up. With White pawns on a2 and a3 the front one is open, doubled
            // and isolated: -8 - 30 - 12 = -50 and -16 - 40 - 20 = -76; the rear one gets -4 - 10
            // - 4 = -18 and -8 - 16 - 8 = -32.
            if (doubled) open ? add(-8, -16) : add(-4, -8);
            if (isolated) open ? add(-30, -40) : add(-10, -16);
            if (doubled && isolated) open ? add(-12, -20) : add(-4, -8);
            if (backward) open ? add(-20, -30) : add(-10, -10);
            if (!open) continue;

            int stoppers_outside = 0, levers = 0, defenders = 0;
            for (int rr = 0; rr < 8; rr++)
                for (int df : {-1, 0, 1})
                    if (ref_rel(c, rr) > r && pawn_at(them, f + df, rr)) {
                        bool lever = df != 0 && rr == br + up;
                        levers += lever;
                        stoppers_outside += !lever;
                    }
            defenders = pawn_at(c, f - 1, br - up) + pawn_at(c, f + 1, br - up);
            // Levers alone do not bar a pawn that has at least as many defenders: e4 with d3 and
            // f3 against d5 and f5 is 2 to 2 and goes on as passed, but a single defender leaves
            // it on row 0.
            if (stoppers_outside || defenders < levers) { add_row(0, r); continue; }
            add_row(1, r);
            if (defenders) add_row(2, r);
            bool left = false, right = false;
            for (int ff = 0; ff < 8; ff++)
                if (file_has(them, ff)) {
                    if (ff < f) left = true;
                    if (ff > f) right = true;
                }
            if (!left || !right) add_row(3, r);
            // Each connected pair pays both pawns, each at its own rank; the middle of three in a
            // row is paid twice.
            for (int p : passers)
                if (std::abs((p & 7) - f) == 1 && std::abs((p >> 3) - br) <= 2) {
                    add_row(4, r);
                    add_row(4, ref_rel(c, p >> 3));
                }
            passers.push_back(s);
            out.passed_files[c] |= 1 << f;
            // From relative rank 3 on, the endgame value weighs both kings' distances to the
            // square ahead. For a White pawn on e4 with kings on e1 and e8 that is e5: 8 for the
            // own king, four ranks forward, and 3 for the enemy king, whose three ranks count as
            // backward.
            if (r >= 3)
                add(0, ref_distance(c, kings[them], s + 8 * up) * PAWN_RANK_TERMS[6][r] -
                           ref_distance(c, kings[c], s + 8 * up) * PAWN_RANK_TERMS[5][r]);
        }

        const int castling = current_record->castling;
        out.shelter[c] = ref_shelter(c, kings[c]);
        const int kingside = c == 0 ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE;
        const int queenside = c == 0 ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE;
        // The castled square costs 5 extra and counts only when it still beats the king's present
        // shelter.
        if (castling & kingside) {
            add(10, 0);
            out.shelter[c] = std::min(out.shelter[c], ref_shelter(c, c == 0 ? SQ_G1 : SQ_G8) + 5);
        }
        if (castling & queenside) {
            add(10, 0);
            out.shelter[c] = std::min(out.shelter[c], ref_shelter(c, c == 0 ? SQ_C1 : SQ_C8) + 5);
        }
        out.mg += sign * mg;
        out.eg += sign * eg;
    }
    // u and v are the least distances from the White and the Black king to a pawn of either
    // colour, so a nearer White king adds to the score. With pawns on a2 and a3 and kings on e1
    // and e8, both are four files away: 8 - 8 = 0.
    if (u != 999) out.eg += 6 * (v - u);
    return out;
}

void expect_matches_reference(const PawnEntry& e, const std::string& fen) {
    const Reference ref = reference();
    EXPECT_EQ(e.key, current_record->pawn_key) << fen;
    EXPECT_EQ(e.score, pack_score(ref.mg, ref.eg)) << fen << " reference (" << ref.mg << ", " << ref.eg
                                                    << ") engine (" << score_mg(e.score) << ", " << score_eg(e.score) << ")";
    EXPECT_EQ(e.white_light, ref.light[0]) << fen;
    EXPECT_EQ(e.white_dark, ref.dark[0]) << fen;
    EXPECT_EQ(e.black_light, ref.light[1]) << fen;
    EXPECT_EQ(e.black_dark, ref.dark[1]) << fen;
    EXPECT_EQ(e.white_passed_files, ref.passed_files[0]) << fen;
    EXPECT_EQ(e.black_passed_files, ref.passed_files[1]) << fen;
    EXPECT_EQ(e.white_draw_factor, ref.draw_factor[0]) << fen;
    EXPECT_EQ(e.black_draw_factor, ref.draw_factor[1]) << fen;
    EXPECT_EQ(e.white_shelter, ref.shelter[0]) << fen;
    EXPECT_EQ(e.black_shelter, ref.shelter[1]) << fen;
}

// The colour mirror exchanges every White field with its Black twin and negates the score;
// a square and its mirror differ in colour, so light and dark counts also trade places.
void expect_mirrored(const PawnEntry& a, const PawnEntry& b, const std::string& fen) {
    EXPECT_EQ(b.score, packed_neg(a.score)) << fen;
    EXPECT_EQ(b.white_light, a.black_dark) << fen;
    EXPECT_EQ(b.white_dark, a.black_light) << fen;
    EXPECT_EQ(b.black_light, a.white_dark) << fen;
    EXPECT_EQ(b.black_dark, a.white_light) << fen;
    EXPECT_EQ(b.white_passed_files, a.black_passed_files) << fen;
    EXPECT_EQ(b.black_passed_files, a.white_passed_files) << fen;
    EXPECT_EQ(b.white_draw_factor, a.black_draw_factor) << fen;
    EXPECT_EQ(b.black_draw_factor, a.white_draw_factor) << fen;
    EXPECT_EQ(b.white_shelter, a.black_shelter) << fen;
    EXPECT_EQ(b.black_shelter, a.white_shelter) << fen;
}

// ---------------------------------------------------------------------------------------------
// Worked values

TEST_F(PawnStructure, StartPosition) {
    const PawnEntry e = compute("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(e.white_light, 6);
    EXPECT_EQ(e.white_dark, 6);
    EXPECT_EQ(e.black_light, 6);
    EXPECT_EQ(e.black_dark, 6);
    EXPECT_EQ(e.white_passed_files, 0);
    EXPECT_EQ(e.black_passed_files, 0);
    EXPECT_EQ(e.white_draw_factor, 0);
    EXPECT_EQ(e.black_draw_factor, 0);
    EXPECT_EQ(e.white_shelter, 10); // three unmoved pawns: base 0 raised to 10
    EXPECT_EQ(e.black_shelter, 10);
    EXPECT_EQ(e.score, 0);
    EXPECT_EQ(e.key, current_record->pawn_key);
}

struct WorkedCase {
    const char* fen;
    int mg, eg;
    int white_passed_files, black_passed_files;
    int white_draw_factor, black_draw_factor;
    int white_shelter, black_shelter;
    const char* why;
};

// 0x10 is bit 4, the e-file. The shelter of 50 with a pawn on g3 is 10 for the three unmoved
// pawns, 25 for the halved storm and 15 for the two files without an enemy pawn.
const WorkedCase worked_cases[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0, 0, 36, 36, 144, 144,
     "no pawns: bare shelters, full draw factors, no proximity term"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, 0, 0, 0, 36, 36, 144, 144,
     "castling terms cancel; g1 gives 148 + 5, c1 146 + 5, both worse than e1"},
    {"6k1/8/8/8/8/8/8/6K1 w - - 0 1", 0, 0, 0, 0, 36, 36, 148, 148, "bare shelter on the g-file"},
    {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", -68, -114, 1, 0, 25, 36, 144, 144,
     "doubled isolated: -(50, 76) in front, -(18, 32) behind, one island"},
    {"4k3/8/8/3p1p2/4P3/3P1P2/8/4K3 w - - 0 1", 0, 0, 0x10, 0, 0, 0, 0, 0,
     "candidate: two levers, two defenders"},
    {"4k3/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", 0, 0, 0, 0, 0, 0, 50, 0,
     "storm pawn right in front of the shelter pawn: 50 halved"},
    {"4k3/8/8/8/8/7p/7P/6K1 w - - 0 1", 0, 0, 0, 0, 0, 0, 130, 0,
     "odd storm penalty halved by a shift: 35 -> 17"},
};

// A White draw factor of 36 marks the cases without pawns, where a score of 0 is a real
// expectation and is checked.
TEST_F(PawnStructure, WorkedValuesAndTheirMirrors) {
    for (const WorkedCase& c : worked_cases) {
        const PawnEntry e = compute(c.fen);
        // Cases with a zero score or shelter check only the fields they are about.
        if (c.mg || c.eg || c.white_draw_factor == 36) {
            EXPECT_EQ(score_mg(e.score), c.mg) << c.why;
            EXPECT_EQ(score_eg(e.score), c.eg) << c.why;
        }
        EXPECT_EQ(e.white_passed_files, c.white_passed_files) << c.why;
        EXPECT_EQ(e.black_passed_files, c.black_passed_files) << c.why;
        if (c.white_draw_factor || c.black_draw_factor) {
            EXPECT_EQ(e.white_draw_factor, c.white_draw_factor) << c.why;
            EXPECT_EQ(e.black_draw_factor, c.black_draw_factor) << c.why;
        }
        if (c.white_shelter) {
            EXPECT_EQ(e.white_shelter, c.white_shelter) << c.why;
        }
        if (c.black_shelter) {
            EXPECT_EQ(e.black_shelter, c.black_shelter) << c.why;
        }
        // Runs before the mirror is set up, because the reference reads the position now on the
        // board.
        expect_matches_reference(e, c.fen);
        const std::string m = mirror_fen(c.fen);
        expect_mirrored(e, compute(m), m);
    }
}

TEST_F(PawnStructure, CandidateEarnsThePassedRow) {
    // The e4 pawn is a candidate (two defenders against two levers); taking a defender away
    // leaves an ordinary open pawn. The difference is row 1 against row 0, and the king term.
    const PawnEntry candidate = compute("4k3/8/8/3p1p2/4P3/3P1P2/8/4K3 w - - 0 1");
    expect_matches_reference(candidate, "candidate");
    const PawnEntry open = compute("4k3/8/8/3p1p2/4P3/5P2/8/4K3 w - - 0 1");
    EXPECT_EQ(open.white_passed_files, 0);
    expect_matches_reference(open, "one defender");
}

TEST_F(PawnStructure, KingShelterRoutines) {
    ASSERT_TRUE(set_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(king_shelter_white(SQ_G1), 148);
    EXPECT_EQ(king_shelter_white(SQ_E1), 144);
    EXPECT_EQ(king_shelter_black(SQ_G8), 148);
    EXPECT_EQ(king_shelter_black(SQ_E8), 144);
    // Pawns behind the king do not shelter it; without Black pawns every file adds its storm
    // penalty for no pawn (5 + 10 + 10).
    ASSERT_TRUE(set_position("4k3/8/8/8/8/6K1/5PPP/8 w - - 0 1"));
    EXPECT_EQ(king_shelter_white(SQ_G3), 148);
    EXPECT_EQ(king_shelter_white(SQ_G1), 10 + 25);
}

// ---------------------------------------------------------------------------------------------
// Random pawn structures against the reference, each also on its colour mirror

std::string random_fen(std::mt19937& rng) {
    char sq[64];
    std::fill(sq, sq + 64, '.');
    const bool castles = rng() % 3 == 0;
    if (castles) {
        sq[SQ_E1] = 'K', sq[SQ_E8] = 'k';
        sq[SQ_A1] = 'R', sq[SQ_H1] = 'R', sq[SQ_A8] = 'r', sq[SQ_H8] = 'r';
    } else {
        int wk, bk;
        do {
            wk = int(rng() % 64), bk = int(rng() % 64);
        } while (std::abs((wk & 7) - (bk & 7)) <= 1 && std::abs((wk >> 3) - (bk >> 3)) <= 1);
        sq[wk] = 'K', sq[bk] = 'k';
    }
    for (char p : {'P', 'p'}) {
        const int n = int(rng() % 9);
        for (int i = 0; i < n; i++) {
            // Squares 8 to 55 keep pawns off the end ranks; an occupied square is skipped, so
            // fewer than n may appear.
            int s = 8 + int(rng() % 48);
            if (sq[s] == '.') sq[s] = p;
        }
    }
    std::string fen;
    for (int r = 7; r >= 0; r--) {
        int gap = 0;
        for (int f = 0; f < 8; f++) {
            char c = sq[r * 8 + f];
            if (c == '.') { gap++; continue; }
            if (gap) fen += char('0' + gap), gap = 0;
            fen += c;
        }
        if (gap) fen += char('0' + gap);
        if (r) fen += '/';
    }
    const char* rights[] = {"KQkq", "Kq", "Q", "k", "-"};
    fen += rng() % 2 ? " w " : " b ";
    fen += castles ? rights[rng() % 5] : "-";
    return fen + " - 0 1";
}

TEST_F(PawnStructure, RandomStructuresMatchTheReference) {
    std::mt19937 rng(20261221);
    int checked = 0;
    for (int i = 0; i < 3000; i++) {
        const std::string fen = random_fen(rng);
        if (!set_position(fen.c_str())) continue; // the side not to move is in check
        const std::string m = mirror_fen(fen);
        if (!set_position(m.c_str())) continue;
        const PawnEntry e = compute(fen);
        expect_matches_reference(e, fen);
        const PawnEntry mirrored = compute(m);
        expect_matches_reference(mirrored, m);
        expect_mirrored(e, mirrored, fen);
        // Stops at the first bad position instead of repeating the failure thousands of times.
        if (::testing::Test::HasFailure()) break;
        checked++;
    }
    // Guards against a run that skips nearly everything and passes without testing.
    EXPECT_GT(checked, 1000);
}

// Position set-up evaluates, and so leaves the complete entry of its pawn key in the pawn hash.
TEST_F(PawnStructure, EvaluateLeavesTheEntryInThePawnHash) {
    const char* fen = "r3k2r/pp3ppp/2p5/3pP3/3P4/8/PP3PPP/R3K2R w KQkq - 0 1";
    ASSERT_TRUE(set_position(fen));
    // The mask picks the slot from the low key bits and works as a remainder only while
    // PAWN_HASH_SIZE is a power of two.
    PawnEntry* slot = &pawn_hash[current_record->pawn_key & (PAWN_HASH_SIZE - 1)];
    ASSERT_EQ(slot->key, current_record->pawn_key);
    expect_matches_reference(*slot, fen);
}

} // namespace
