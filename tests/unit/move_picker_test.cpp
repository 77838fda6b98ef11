#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gen_test_support.h"
#include "search/move_picker.h"

using namespace gen_test;

namespace {

// What the picker handed out: the value and the stage it left behind.
struct Pick {
    uint32_t value;
    uint32_t stage;
    bool operator==(const Pick& o) const { return value == o.value && stage == o.stage; }
};

std::string describe(const std::vector<Pick>& picks) {
    std::string s;
    for (const Pick& p : picks) s += move_text(entry_move(p.value)) + "/" + std::to_string(p.stage) + " ";
    return s;
}

std::vector<MoveEntry> captures(Bitboard targets) {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_captures_white(list, targets) : gen_captures_black(list, targets);
    return collect(list, end);
}
std::vector<MoveEntry> quiets() {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_quiets_white(list) : gen_quiets_black(list);
    return collect(list, end);
}

uint32_t next(MovePicker* p) { return white_to_move ? next_move_white(p) : next_move_black(p); }

// Runs a sequence from `start` to its end; the final 0 is not listed but its stage is checked.
std::vector<Pick> run(uint32_t start, Move hash, Bitboard targets = 0, int margin = 0) {
    MovePicker p;
    p.stage = start;
    p.hash_move = hash;
    p.targets = targets;
    p.gain_margin = margin;
    std::vector<Pick> out;
    for (int guard = 0; guard < 600; ++guard) {
        uint32_t v = next(&p);
        if (!v) {
            const uint32_t final_stage = start == PICK_START ? PICK_BAD_CAPTURES
                                         : start == PICK_Q_START ? PICK_Q_CHECKS
                                                                 : PICK_LOW_GAIN_QUIETS;
            EXPECT_EQ(p.stage, final_stage);
            return out;
        }
        out.push_back({v, p.stage});
    }
    ADD_FAILURE() << "the sequence does not end";
    return out;
}

Bitboard their_pieces() { return bitboards[white_to_move ? BLACK_PIECES : WHITE_PIECES]; }

int valid(Move m) { return white_to_move ? move_is_valid_white(m) : move_is_valid_black(m); }

std::vector<MoveEntry> sorted_desc(std::vector<MoveEntry> v) {
    std::sort(v.begin(), v.end(), [](MoveEntry a, MoveEntry b) { return a > b; });
    return v;
}

// A capture the full sequence plays before the quiet moves.
bool plays_early(MoveEntry e) {
    if (e & CAPTURE_SAFE_MASK) return true;
    const int from = move_from(e), to = move_to(e);
    const Bitboard blockers = white_to_move ? current_record->black_king_blockers : current_record->white_king_blockers;
    const int king = white_to_move ? black_king_square : white_king_square;
    if ((blockers & square_bit[from]) && line_type[from][to] != line_type[from][king]) return true;
    return (white_to_move ? see_ok_white(e) : see_ok_black(e)) != 0;
}

// The sequences as the generators' lists and the ordering rules make them.
std::vector<Pick> expected_full(Move hash) {
    std::vector<Pick> out;
    if (hash && valid(hash)) out.push_back({hash, PICK_HASH});
    std::vector<MoveEntry> bad;
    for (MoveEntry e : sorted_desc(captures(their_pieces()))) {
        if (entry_move(e) == hash) continue;
        if (plays_early(e)) out.push_back({e, PICK_GOOD_CAPTURES});
        else bad.push_back(e);
    }
    const Move k1 = current_record->killer1, k2 = current_record->killer2;
    if (k1 && k1 != hash && board[move_to(k1)] == EMPTY && valid(k1)) out.push_back({k1, PICK_KILLER1});
    if (k2 && k2 != hash && board[move_to(k2)] == EMPTY && valid(k2)) out.push_back({k2, PICK_KILLER2});
    for (MoveEntry e : sorted_desc(quiets())) {
        const Move m = entry_move(e);
        if (m != hash && m != k1 && m != k2) out.push_back({e, PICK_QUIETS});
    }
    for (MoveEntry e : bad) out.push_back({e, PICK_BAD_CAPTURES});
    return out;
}

std::vector<Pick> expected_captures_only(Move hash, Bitboard targets) {
    std::vector<Pick> out;
    if (hash && valid(hash)) out.push_back({hash, PICK_Q_HASH});
    for (MoveEntry e : sorted_desc(captures(targets)))
        if (entry_move(e) != hash) out.push_back({e, PICK_Q_CAPTURES});
    for (MoveEntry e : checks(targets)) out.push_back({e, PICK_Q_CHECKS});
    return out;
}

std::vector<Pick> expected_low(Move hash, int margin) {
    std::vector<Pick> out;
    if (hash && valid(hash)) out.push_back({hash, PICK_LOW_HASH});
    for (MoveEntry e : sorted_desc(captures(their_pieces())))
        if (entry_move(e) != hash) out.push_back({e, PICK_LOW_CAPTURES});
    for (MoveEntry e : checks(their_pieces())) out.push_back({e, PICK_LOW_CHECKS});
    for (MoveEntry e : sorted_desc(gain_quiets(margin))) out.push_back({e, PICK_LOW_GAIN_QUIETS});
    return out;
}

// Colour-symmetric random history and gain values, so that a position and its mirror order
// their moves alike; both tables go back to their start values afterwards.
struct RandomOrderingTables {
    explicit RandomOrderingTables(uint64_t seed) {
        Rng rng(seed);
        for (int p = WHITE_KING; p <= WHITE_QUEEN; ++p)
            for (int sq = 0; sq < 64; ++sq) {
                const uint16_t h = uint16_t(rng.next() % 60000);
                history_table[p][sq] = h;
                history_table[p + 7][sq ^ 56] = h;
            }
        for (int p = WHITE_KING; p <= WHITE_QUEEN; ++p)
            for (int m = 0; m < 4096; ++m) {
                const int16_t g = int16_t(int(rng.next() % 200) - 60);
                gain_table[p][m] = g;
                gain_table[p + 7][m ^ (56 << 6 | 56)] = g;
            }
    }
    ~RandomOrderingTables() {
        for (auto& row : history_table)
            for (uint16_t& h : row) h = HISTORY_START;
        clear_gain_table();
    }
};


// clang-format off
const char* const positions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 4",
    "2r3k1/1q3ppp/8/3B4/8/5N2/1Q3PPP/3R2K1 b - - 0 1",
    "4k3/8/1p6/p2n4/4P3/8/8/Q3K3 w - - 0 1",
};
// clang-format on

// Every move of the position's capture and quiet lists, each once.
void expect_every_move_once(const std::vector<Pick>& picks) {
    std::vector<Move> got;
    for (const Pick& p : picks) got.push_back(entry_move(p.value));
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end()) << "a move came twice: " << describe(picks);
    std::vector<Move> all = moves_of(captures_and_quiets());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(got, all) << describe(picks);
    EXPECT_EQ(legal_subset(captures_and_quiets()), legal_subset(std::vector<MoveEntry>(got.begin(), got.end())));
}

// Stored moves to try as hash move and killers: list moves, their mirrors (often invalid) and junk.
std::vector<Move> stored_move_candidates() {
    std::vector<Move> out = {0, make_move_word(SQ_A1, SQ_A1), make_move_word(SQ_E2, SQ_E5)};
    for (MoveEntry e : captures_and_quiets()) {
        out.push_back(entry_move(e));
        out.push_back(mirror_move(entry_move(e)));
    }
    return out;
}

// Killers are quiet moves (no capture, no en passant, no promotion) of some position at this ply.
std::vector<Move> killer_candidates() {
    std::vector<Move> out = {0};
    for (MoveEntry e : quiets())
        if (!(e & 0x6000)) out.push_back(entry_move(e));
    for (MoveEntry e : quiets())
        if (!(e & 0x6000)) out.push_back(mirror_move(entry_move(e)));
    for (MoveEntry e : captures(their_pieces()))
        if (!(e & 0x7000)) out.push_back(entry_move(e)); // quiet in a sibling, a capture here
    return out;
}

// Walks random games from the positions; calls visit() where the side to move is not in check.
void for_random_positions(int plies, int games, const std::function<void(Rng&)>& visit) {
    Rng rng(0x9e3779b97f4a7c15ull);
    for (const char* fen : positions) {
        for (const std::string& f : {std::string(fen), mirror_fen(fen)}) {
            for (int game = 0; game < games; ++game) {
                ASSERT_TRUE(setup(f)) << f;
                std::vector<Move> line;
                for (int ply = 0; ply < plies; ++ply) {
                    if (!side_to_move_in_check()) visit(rng);
                    std::vector<Move> legal = legal_subset(side_to_move_in_check() ? evasions() : captures_and_quiets());
                    if (legal.empty()) break;
                    const Move m = legal[rng.next() % legal.size()];
                    make(m);
                    line.push_back(m);
                }
                while (!line.empty()) {
                    unmake(line.back());
                    line.pop_back();
                }
            }
        }
    }
}

template <class T> T pick_one(Rng& rng, const std::vector<T>& v) { return v[rng.next() % v.size()]; }

} // namespace

// The full sequence against the generators' lists, with random hash moves, killers and
// history values in positions of random games.
TEST(MovePicker, FullSequenceMatchesTheOrderingRules) {
    RandomOrderingTables tables(11);
    int positions_seen = 0;
    for_random_positions(24, 2, [&](Rng& rng) {
        const std::vector<Move> stored = stored_move_candidates();
        const std::vector<Move> killers = killer_candidates();
        const uint16_t k1 = uint16_t(pick_one(rng, killers));
        uint16_t k2 = uint16_t(pick_one(rng, killers));
        if (k2 == k1) k2 = 0; // the killer update never leaves two equal killers
        current_record->killer1 = k1;
        current_record->killer2 = k2;
        const Move hash = pick_one(rng, stored);
        const std::vector<Pick> got = run(PICK_START, hash);
        EXPECT_EQ(got, expected_full(hash)) << current_fen() << " hash " << move_text(hash) << "\n" << describe(got);
        expect_every_move_once(got);
        current_record->killer1 = current_record->killer2 = 0;
        ++positions_seen;
    });
    EXPECT_GT(positions_seen, 200);
}

TEST(MovePicker, ShortSequencesMatchTheirGenerators) {
    RandomOrderingTables tables(12);
    for_random_positions(24, 1, [&](Rng& rng) {
        const Move hash = pick_one(rng, stored_move_candidates());
        // Targets as the nodes thin them: all pieces, or without the pawns that are not about to promote.
        Bitboard targets = their_pieces();
        if (rng.next() & 1)
            targets &= ~(white_to_move ? bitboards[BLACK_PAWN] & ~0x00ff000000000000ull
                                       : bitboards[WHITE_PAWN] & ~0x000000000000ff00ull);
        std::vector<Pick> got = run(PICK_Q_START, hash, targets);
        EXPECT_EQ(got, expected_captures_only(hash, targets)) << current_fen() << "\n" << describe(got);
        const int margin = 1 + int(rng.next() % 120);
        got = run(PICK_LOW_START, hash, 0, margin);
        EXPECT_EQ(got, expected_low(hash, margin)) << current_fen() << " margin " << margin << "\n" << describe(got);
    });
}

// A position and its colour mirror yield the same classes of moves, mirrored.
TEST(MovePicker, MirroredPositionsGiveMirroredSequences) {
    RandomOrderingTables tables(13);
    for (const char* fen : positions) {
        ASSERT_TRUE(setup(fen));
        const std::vector<Move> stored = stored_move_candidates();
        const std::vector<Move> killers = killer_candidates();
        for (size_t i = 0; i < stored.size(); i += 7) {
            const Move hash = stored[i], k1 = killers[i % killers.size()], k2 = killers[(i * 3 + 1) % killers.size()];
            std::vector<std::pair<uint32_t, uint32_t>> sequences[2][3];
            for (int side = 0; side < 2; ++side) {
                ASSERT_TRUE(setup(side ? mirror_fen(fen) : std::string(fen)));
                auto mirrored = [&](Move m) { return side ? mirror_move(m) : m; };
                current_record->killer1 = uint16_t(mirrored(k1));
                current_record->killer2 = uint16_t(k2 == k1 ? 0 : mirrored(k2));
                const Move h = mirrored(hash);
                const std::vector<Pick> runs[3] = {run(PICK_START, h), run(PICK_Q_START, h, their_pieces()),
                                                   run(PICK_LOW_START, h, 0, 40)};
                for (int s = 0; s < 3; ++s) {
                    for (const Pick& p : runs[s]) sequences[side][s].push_back({mirrored(entry_move(p.value)), p.stage});
                    std::sort(sequences[side][s].begin(), sequences[side][s].end());
                }
                current_record->killer1 = current_record->killer2 = 0;
            }
            for (int s = 0; s < 3; ++s) EXPECT_EQ(sequences[0][s], sequences[1][s]) << fen << " sequence " << s;
        }
    }
}

TEST(MovePicker, HashMoveFirstOnlyWhenValid) {
    ASSERT_TRUE(setup("4k3/8/1p6/p2n4/4P3/8/8/Q3K3 w - - 0 1"));
    const Move e1d2 = make_move_word(SQ_E1, SQ_D2);
    for (uint32_t start : {PICK_START, PICK_Q_START, PICK_LOW_START}) {
        std::vector<Pick> got = run(start, e1d2, their_pieces(), 50);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].value, e1d2);
        EXPECT_EQ(got[0].stage, start + 1);
        // Invalid: nothing on the from-square, a blocked path, a pawn's double step off its rank,
        // castling without the right, an enemy piece's move.
        for (Move bad : {make_move_word(SQ_B2, SQ_B3), make_move_word(SQ_A1, SQ_A6), make_move_word(SQ_E4, SQ_E6),
                         make_move_word(SQ_E1, SQ_C1, MOVE_CASTLE), make_move_word(SQ_E8, SQ_E7)}) {
            got = run(start, bad, their_pieces(), 50);
            ASSERT_FALSE(got.empty());
            EXPECT_NE(got[0].stage, start + 1) << move_text(bad);
        }
    }
    // In the full sequence the hash move does not come again.
    const std::vector<Pick> full = run(PICK_START, e1d2);
    EXPECT_EQ(std::count_if(full.begin(), full.end(), [&](const Pick& p) { return entry_move(p.value) == e1d2; }), 1);
}

// Pawn takes knight at once by its safe bit; the queen's capture of a defended pawn waits for
// every quiet move; a killer that now captures comes only with the captures.
TEST(MovePicker, SafeCapturesFirstLosingCapturesLast) {
    ASSERT_TRUE(setup("4k3/8/1p6/p2n4/4P3/8/8/Q3K3 w - - 0 1"));
    const Move qxa5 = make_move_word(SQ_A1, SQ_A5), exd5 = make_move_word(SQ_E4, SQ_D5);
    current_record->killer1 = uint16_t(qxa5);
    current_record->killer2 = uint16_t(make_move_word(SQ_E1, SQ_F2));
    const std::vector<Pick> got = run(PICK_START, 0);
    current_record->killer1 = current_record->killer2 = 0;
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(entry_move(got[0].value), exd5);
    EXPECT_EQ(got[0].stage, PICK_GOOD_CAPTURES);
    EXPECT_EQ(got[1].value, make_move_word(SQ_E1, SQ_F2));
    EXPECT_EQ(got[1].stage, PICK_KILLER2);
    EXPECT_EQ(entry_move(got.back().value), qxa5);
    EXPECT_EQ(got.back().stage, PICK_BAD_CAPTURES);
    for (size_t i = 2; i + 1 < got.size(); ++i) EXPECT_EQ(got[i].stage, PICK_QUIETS);
    expect_every_move_once(got);
    // The mirror: the same for Black.
    ASSERT_TRUE(setup(mirror_fen("4k3/8/1p6/p2n4/4P3/8/8/Q3K3 w - - 0 1")));
    const std::vector<Pick> black = run(PICK_START, 0);
    ASSERT_EQ(black.size(), got.size()); // without killers the king step comes among the quiets
    EXPECT_EQ(entry_move(black[0].value), mirror_move(exd5));
    EXPECT_EQ(entry_move(black.back().value), mirror_move(qxa5));
    EXPECT_EQ(black.back().stage, PICK_BAD_CAPTURES);
}

TEST(MovePicker, NoMovesEndsAtTheBadCaptureStage) {
    // Black is stalemated.
    ASSERT_TRUE(setup("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"));
    MovePicker p;
    p.stage = PICK_START;
    p.hash_move = make_move_word(SQ_H8, SQ_G8);
    EXPECT_EQ(next_move_black(&p), 0u);
    EXPECT_EQ(p.stage, PICK_BAD_CAPTURES);
    // The only move as hash move comes first, and the next call ends the sequence.
    ASSERT_TRUE(setup("k7/2K5/8/8/8/8/8/8 b - - 0 1"));
    p.stage = PICK_START;
    p.hash_move = make_move_word(SQ_A8, SQ_A7);
    EXPECT_EQ(next_move_black(&p), p.hash_move);
    EXPECT_EQ(p.stage, PICK_HASH);
    EXPECT_EQ(next_move_black(&p), 0u);
    EXPECT_EQ(p.stage, PICK_BAD_CAPTURES);
}

// The short sequences do not skip the hash move in their check and gain stages.
TEST(MovePicker, ShortSequencesRepeatTheHashMoveAsCheckOrGainMove) {
    RandomOrderingTables tables(14);
    ASSERT_TRUE(setup("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    const Move ra8 = make_move_word(SQ_A1, SQ_A8);
    std::vector<Pick> got = run(PICK_Q_START, ra8, their_pieces());
    ASSERT_EQ(got.size(), 2u) << describe(got);
    EXPECT_EQ(got[0], (Pick{ra8, PICK_Q_HASH}));
    EXPECT_EQ(entry_move(got[1].value), ra8);
    EXPECT_EQ(got[1].stage, PICK_Q_CHECKS);
    got = run(PICK_LOW_START, ra8, 0, 500);
    ASSERT_EQ(got.size(), 2u) << describe(got);
    EXPECT_EQ(got[1].stage, PICK_LOW_CHECKS);

    const Move ra2 = make_move_word(SQ_A1, SQ_A2);
    gain_table[WHITE_ROOK][ra2 & 0xfff] = 300;
    got = run(PICK_LOW_START, ra2, 0, 250);
    ASSERT_GE(got.size(), 3u) << describe(got);
    EXPECT_EQ(got[0], (Pick{ra2, PICK_LOW_HASH}));
    EXPECT_EQ(entry_move(got.back().value), ra2);
    EXPECT_EQ(got.back().stage, PICK_LOW_GAIN_QUIETS);
}

// Equal history values: a marked check first, then descending move words.
TEST(MovePicker, EqualHistoryFallsBackToCheckMarkAndMoveWord) {
    for (auto& row : history_table)
        for (uint16_t& h : row) h = HISTORY_START;
    ASSERT_TRUE(setup("4k3/8/8/1N6/8/8/8/4K2N w - - 0 1")); // Nb5-c7 and Nb5-d6 check
    const std::vector<Pick> got = run(PICK_START, 0);
    ASSERT_GE(got.size(), 3u);
    for (const Pick& p : got) EXPECT_EQ(p.stage, PICK_QUIETS);
    EXPECT_EQ(entry_move(got[0].value), make_move_word(SQ_B5, SQ_C7));
    EXPECT_EQ(entry_move(got[1].value), make_move_word(SQ_B5, SQ_D6));
    EXPECT_TRUE(got[0].value & got[1].value & ENTRY_CHECK);
    for (size_t i = 2; i < got.size(); ++i) {
        EXPECT_FALSE(got[i].value & ENTRY_CHECK);
        if (i > 2) {
            EXPECT_GT(entry_move(got[i - 1].value), entry_move(got[i].value));
        }
    }
}

TEST(MovePicker, OwnListIsWalkedAndHighStagesEndAtOnce) {
    ASSERT_TRUE(setup(positions[0]));
    MovePicker p;
    p.stage = PICK_LIST;
    p.moves[0] = 0x12340000u | make_move_word(SQ_E1, SQ_D1);
    p.moves[1] = make_move_word(SQ_E1, SQ_F1);
    p.moves[2] = 0;
    p.cursor = p.moves;
    EXPECT_EQ(next_move_white(&p), p.moves[0]);
    EXPECT_EQ(next_move_white(&p), p.moves[1]);
    EXPECT_EQ(next_move_white(&p), 0u);
    EXPECT_EQ(p.stage, PICK_LIST);
    p.stage = PICK_LOW_GAIN_QUIETS + 1;
    EXPECT_EQ(next_move_white(&p), 0u);
    EXPECT_EQ(next_move_black(&p), 0u);
}
