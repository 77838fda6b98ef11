#include "evaluation/evaluation.h"

#include <cstring>

EvalCacheEntry eval_cache[EVAL_CACHE_SIZE];
int16_t gain_table[14][4096];

void clear_eval_cache() { std::memset(eval_cache, 0, sizeof eval_cache); }
void clear_gain_table() { std::memset(gain_table, 0, sizeof gain_table); }

// Stand-in until the evaluation driver lands.
void evaluate(int, int, int, Move) {}
