/*
 * Holds the single definition of each side's draw score; zero rates draws as level.
 */
#include "search/node_rules.h"

int32_t draw_value_white = 0;
int32_t draw_value_black = 0;
