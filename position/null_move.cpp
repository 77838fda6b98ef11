/*
 * Wraps the inline null-move bodies as ordinary functions, so both forms behave alike.
 */
#include "position/null_move.h"

void make_null_move() { make_null_move_body(); }
void unmake_null_move() { unmake_null_move_body(); }
