#include "evaluation/evaluation.h"

int16_t gain_table[14][4096];

// Stand-in until the evaluation driver lands.
void evaluate(int, int, int, Move) {}
