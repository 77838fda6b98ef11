// Test-side helpers: engine start-up, setting up a position from FEN text, colour mirrors
// and move text. Shared by the unit tests and the test programs.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "evaluation/evaluation.h"
#include "position/position.h"
#include "position/tables.h"
#include "search/history.h"
#include "search/transposition_table.h"
#include "tests/support/engine_startup.h"

// Sets up a FEN as record 0 through the engine's reader; returns position_ready (0 when the
// reader refused the text).
inline int set_position(const char* fen) {
    key_history_index = 0;
    parse_fen(fen);
    return position_ready;
}

// The same position with the colours exchanged: ranks flipped, case swapped.
inline std::string mirror_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, ep, rest;
    in >> placement >> side >> castling >> ep;
    std::getline(in, rest);
    std::string ranks[8];
    int n = 0;
    std::string cur;
    for (char c : placement) {
        if (c == '/') {
            ranks[n++] = cur;
            cur.clear();
        } else {
            cur += char(std::isupper((unsigned char)c) ? std::tolower((unsigned char)c) : std::toupper((unsigned char)c));
        }
    }
    ranks[n] = cur;
    std::string out;
    for (int i = n; i >= 0; i--) out += ranks[i] + (i ? "/" : "");
    out += side == "w" ? " b " : " w ";
    std::string c2;
    for (char c : std::string("KQkq"))
        if (castling.find(c) != std::string::npos)
            c2 += char(std::isupper((unsigned char)c) ? std::tolower((unsigned char)c) : std::toupper((unsigned char)c));
    std::string order;
    for (char c : std::string("KQkq"))
        if (c2.find(c) != std::string::npos) order += c;
    out += order.empty() ? "-" : order;
    if (ep.size() == 2) out += std::string(" ") + ep[0] + char('1' + '8' - ep[1]);
    else out += " -";
    return out + rest;
}

// Coordinate text of a move, castling as the king's two-square move.
inline std::string move_text(Move m) {
    std::string s;
    s += char('a' + (move_from(m) & 7));
    s += char('1' + (move_from(m) >> 3));
    s += char('a' + (move_to(m) & 7));
    s += char('1' + (move_to(m) >> 3));
    if (m & MOVE_PROMOTION) s += "nbrq"[(move_kind(m) >> 12) - 4];
    return s;
}

// FEN text of the current position (move counters: fifty-move count and 1).
inline std::string current_fen() {
    static const char letters[] = " KPNBRQ kpnbrq";
    std::string out;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int p = board[rank * 8 + file];
            if (!p) {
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
    out += white_to_move ? " w " : " b ";
    const int c = current_record->castling;
    std::string rights;
    if (c & 1) rights += 'K';
    if (c & 2) rights += 'Q';
    if (c & 4) rights += 'k';
    if (c & 8) rights += 'q';
    out += rights.empty() ? "-" : rights;
    const int ep = current_record->ep_square;
    if (ep) {
        out += ' ';
        out += char('a' + (ep & 7));
        out += char('1' + (ep >> 3));
    } else {
        out += " -";
    }
    out += ' ' + std::to_string(int(current_record->fifty)) + " 1";
    return out;
}
