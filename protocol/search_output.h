// The search's "info" lines, and the text of moves and scores.
#pragma once

#include "position/types.h"

constexpr int MATE_TEXT_BOUND = 28976; // display values beyond it are mate distances

extern char move_text[64];
extern char score_text[128];

char* move_to_text(Move move, char* buf);
char* format_score(int value);
int pv_display_value(); // the display transform of best_score for the printed line
void print_info_depth(int depth);
void print_currmove(Move move, int h);
void print_pv_info(int alpha, int beta);
void print_final_pv_info(); // the same line, whatever the window
