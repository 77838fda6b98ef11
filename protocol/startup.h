// Everything the engine builds before it reads its first command.
#pragma once

// Points the magic lookups at their multipliers, then runs the builders in the order they
// depend on one another, with a transposition table of hash_megabytes, and sets up the
// start position. main runs it with 128; the tests and benchmarks with smaller tables.
void init_engine(int hash_megabytes);
