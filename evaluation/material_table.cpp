#include "evaluation/evaluation.h"

// Stand-in until the material table lands.
void init_material_table() {}
