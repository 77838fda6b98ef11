/*
 * Instantiates the picker template once per colour, so callers link to plain functions.
 */
#include "search/move_picker.h"

uint32_t next_move_white(MovePicker* picker) { return next_move<WHITE>(picker); }
uint32_t next_move_black(MovePicker* picker) { return next_move<BLACK>(picker); }
