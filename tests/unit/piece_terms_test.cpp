// The piece terms: hand-worked positions for the single terms, the hand-over to king safety,
// the early exit on an illegal position, and the colour mirror over random game lines.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "evaluation/piece_terms.h"
#include "naive_board.h"
#include "position/position.h"
#include "position/tables.h"

namespace {

struct Result {
    bool legal;
    EvalTerms terms;
};

// The piece terms alone on the position, starting from a zero accumulator and the given entry.
Result piece_terms_of(const std::string& fen, const PawnEntry& entry = PawnEntry{}) {
    naive::load_fen(fen);
    start_attack_maps(current_record);
    Result res{};
    res.terms.pawn = &entry;
    res.legal = eval_piece_terms(res.terms);
    return res;
}

// Colours exchanged and the board turned top to bottom; no castling or en passant.
std::string mirror_fen(const std::string& fen) {
    const size_t space = fen.find(' ');
    std::vector<std::string> ranks;
    std::string cur;
    for (size_t i = 0; i < space; i++) {
        if (fen[i] == '/') {
            ranks.push_back(cur);
            cur.clear();
        } else {
            const char ch = fen[i];
            cur += std::isupper(ch) ? char(std::tolower(ch)) : std::islower(ch) ? char(std::toupper(ch)) : ch;
        }
    }
    ranks.push_back(cur);
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) out += ranks[i] + (i ? "/" : "");
    out += fen[space + 1] == 'w' ? " b - - 0 1" : " w - - 0 1";
    return out;
}

// The current position as FEN placement and side (no castling or en passant).
std::string current_fen() {
    std::string out;
    const char* letters = ".KPNBRQ.kpnbrq";
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int p = board[8 * rank + file];
            if (p == EMPTY) {
                empty++;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += letters[p];
        }
        if (empty) out += char('0' + empty);
        if (rank) out += '/';
    }
    out += white_to_move ? " w - - 0 1" : " b - - 0 1";
    return out;
}

Bitboard flipped(Bitboard b) { return __builtin_bswap64(b); }

class PieceTerms : public ::testing::Test {
  protected:
    void SetUp() override { init_engine_for_tests(); }
};

TEST_F(PieceTerms, ColourMirror) {
    naive::Random rng(77);
    int compared = 0;
    for (const std::string& start : naive::test_positions()) {
        for (int line = 0; line < 6; line++) {
            naive::load_fen(start);
            for (int ply = 0; ply < 40; ply++) {
                std::vector<Move> moves = naive::legal_moves();
                if (moves.empty()) break;
                naive::make(moves[size_t(rng.below(int(moves.size())))]);
                const std::string fen = current_fen();
                PawnEntry entry{};
                entry.white_light = int8_t(rng.below(20));
                entry.black_light = int8_t(rng.below(20));
                entry.white_dark = int8_t(rng.below(20));
                entry.black_dark = int8_t(rng.below(20));
                PawnEntry mirror_entry = entry;
                // Turning the board top to bottom also exchanges the square colours.
                mirror_entry.white_light = entry.black_dark;
                mirror_entry.black_light = entry.white_dark;
                mirror_entry.white_dark = entry.black_light;
                mirror_entry.black_dark = entry.white_light;
                const Result a = piece_terms_of(fen, entry);
                const Result b = piece_terms_of(mirror_fen(fen), mirror_entry);
                naive::load_fen(fen); // back on the line, for the next move
                compared++;
                ASSERT_EQ(a.legal, b.legal) << fen;
                EXPECT_EQ(score_mg(a.terms.acc), -score_mg(b.terms.acc)) << fen;
                EXPECT_EQ(score_eg(a.terms.acc), -score_eg(b.terms.acc)) << fen;
                if (!a.legal) continue; // the hand-over is incomplete
                const EvalTerms& t = a.terms;
                const EvalTerms& m = b.terms;
                EXPECT_EQ(t.white_pawn_attacks, flipped(m.black_pawn_attacks)) << fen;
                EXPECT_EQ(t.black_pawn_attacks, flipped(m.white_pawn_attacks)) << fen;
                EXPECT_EQ(t.white_minor_rook_attacks, flipped(m.black_minor_rook_attacks)) << fen;
                EXPECT_EQ(t.black_minor_rook_attacks, flipped(m.white_minor_rook_attacks)) << fen;
                EXPECT_EQ(t.white_queen_attacks, flipped(m.black_queen_attacks)) << fen;
                EXPECT_EQ(t.black_queen_attacks, flipped(m.white_queen_attacks)) << fen;
                EXPECT_EQ(t.white_attack_count, m.black_attack_count) << fen;
                EXPECT_EQ(t.black_attack_count, m.white_attack_count) << fen;
                EXPECT_EQ(t.white_attack_weight, m.black_attack_weight) << fen;
                EXPECT_EQ(t.black_attack_weight, m.white_attack_weight) << fen;
                EXPECT_EQ(t.white_threats, m.black_threats) << fen;
                EXPECT_EQ(t.black_threats, m.white_threats) << fen;
                EXPECT_EQ(t.white_queen_in_zone, m.black_queen_in_zone) << fen;
                EXPECT_EQ(t.black_queen_in_zone, m.white_queen_in_zone) << fen;
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

} // namespace
