// Small helpers shared by the generator tests: set up a position, make and unmake with the
// attack data, collect lists, and mirror a FEN.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "evaluation/attack_maps.h"
#include "evaluation/evaluation.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/tables.h"
#include "naive_board.h"

namespace gen_test {

// Sets up a position and its attack data.
inline void refresh_attack_data() {
    start_attack_maps(current_record);
    compute_attack_info();
}

inline bool set_position(const std::string& fen) {
    naive::start_engine();
    naive::load_fen(fen);
    refresh_attack_data();
    return true;
}

inline void make(Move m) {
    if (white_to_move) make_move_white(m); else make_move_black(m);
    evaluate(-30000, 30000, 0, m);
    // The generators read the attack data; recomputed here so that the tests see complete
    // maps also where the evaluation stops early on an illegal move.
    refresh_attack_data();
}

// The side that has just moved left its own king in check.
inline bool mover_in_check() {
    return (white_to_move ? current_record->black_king_checkers : current_record->white_king_checkers) != 0;
}

inline bool side_to_move_in_check() {
    return (white_to_move ? current_record->white_king_checkers : current_record->black_king_checkers) != 0;
}

inline void unmake(Move m) {
    if (white_to_move) unmake_move_black(m); else unmake_move_white(m);
}

inline std::vector<MoveEntry> collect(const MoveEntry* begin, const MoveEntry* end) {
    return std::vector<MoveEntry>(begin, end);
}

inline std::vector<MoveEntry> evasions(Bitboard targets = ~0ull) {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_evasions_white(list, targets) : gen_evasions_black(list, targets);
    return collect(list, end);
}

inline std::vector<MoveEntry> checks(Bitboard targets) {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_checks_white(list, targets) : gen_checks_black(list, targets);
    return collect(list, end);
}

inline std::vector<MoveEntry> gain_quiets(int threshold) {
    MoveEntry list[MOVE_LIST_SIZE];
    MoveEntry* end = white_to_move ? gen_quiet_gain_white(list, threshold) : gen_quiet_gain_black(list, threshold);
    return collect(list, end);
}

// Captures and quiet moves: every pseudo-legal move when the side to move is not in check.
inline std::vector<MoveEntry> captures_and_quiets() {
    MoveEntry list[2 * MOVE_LIST_SIZE];
    MoveEntry* end;
    if (white_to_move) end = gen_quiets_white(gen_captures_white(list, bitboards[BLACK_PIECES]));
    else end = gen_quiets_black(gen_captures_black(list, bitboards[WHITE_PIECES]));
    return collect(list, end);
}

inline std::vector<Move> moves_of(const std::vector<MoveEntry>& entries) {
    std::vector<Move> out;
    for (MoveEntry e : entries) out.push_back(entry_move(e));
    return out;
}

// The moves of a list that do not leave the mover's king in check, sorted.
inline std::vector<Move> legal_subset(const std::vector<MoveEntry>& entries) {
    std::vector<Move> out;
    for (MoveEntry e : entries) {
        const Move m = entry_move(e);
        make(m);
        if (!mover_in_check()) out.push_back(m);
        unmake(m);
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string move_text(Move m) {
    std::string s;
    s += char('a' + move_from(m) % 8);
    s += char('1' + move_from(m) / 8);
    s += char('a' + move_to(m) % 8);
    s += char('1' + move_to(m) / 8);
    if (m & MOVE_PROMOTION) s += "nbrq"[(move_kind(m) >> 12) - 4];
    return s;
}

inline Move mirror_move(Move m) {
    return make_move_word(move_from(m) ^ 56, move_to(m) ^ 56, move_kind(m));
}

// The colour mirror of a FEN: ranks reversed, colours swapped, side to move swapped.
inline std::string mirror_fen(const std::string& fen) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos <= fen.size()) {
        size_t space = fen.find(' ', pos);
        if (space == std::string::npos) space = fen.size();
        fields.push_back(fen.substr(pos, space - pos));
        pos = space + 1;
    }
    auto swap_case = [](std::string s) {
        for (char& c : s) c = std::isupper((unsigned char)c) ? char(std::tolower(c)) : char(std::toupper(c));
        return s;
    };
    std::vector<std::string> ranks;
    pos = 0;
    while (pos <= fields[0].size()) {
        size_t slash = fields[0].find('/', pos);
        if (slash == std::string::npos) slash = fields[0].size();
        ranks.push_back(fields[0].substr(pos, slash - pos));
        pos = slash + 1;
    }
    std::string placement;
    for (size_t i = ranks.size(); i-- > 0;) placement += swap_case(ranks[i]) + (i ? "/" : "");
    std::string out = placement + " " + (fields.size() > 1 && fields[1] == "b" ? "w" : "b");
    std::string castle = fields.size() > 2 ? fields[2] : "-";
    if (castle != "-") {
        std::string c = swap_case(castle);
        std::string ordered;
        for (char x : std::string("KQkq"))
            if (c.find(x) != std::string::npos) ordered += x;
        castle = ordered;
    }
    out += " " + castle;
    std::string ep = fields.size() > 3 ? fields[3] : "-";
    if (ep != "-" && ep.size() == 2) ep[1] = char('1' + ('8' - ep[1]));
    out += " " + ep;
    for (size_t i = 4; i < fields.size(); ++i) out += " " + fields[i];
    return out;
}

// A tiny deterministic generator for random play and random tables.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

} // namespace gen_test
