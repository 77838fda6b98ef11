/*
 * Runs the one-time set-up in a fixed order: the magic pointers are set before any builder runs,
 * and new_game() comes last, once the tables stand.
 */
#include "protocol/startup.h"

#include "evaluation/evaluation.h"
#include "position/position.h"
#include "position/tables.h"
#include "search/history.h"
#include "search/transposition_table.h"

void init_engine(int hash_megabytes) {
    bishop_magic_ptr = bishop_magic;
    rook_magic_ptr = rook_magic;
    init_memory();
    init_bitboards();
    set_hash_size(hash_megabytes);
    init_endgame_scorers();
    init_sqrt_table();
    init_material_table();
    init_capture_skip_tables();
    init_piece_square_tables();
    new_game();
}
