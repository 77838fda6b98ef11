#include "evaluation/material_table.h"

MaterialEntry material_table[MATERIAL_TABLE_SIZE];

// Stand-in until the material table lands.
void init_material_table() {}
