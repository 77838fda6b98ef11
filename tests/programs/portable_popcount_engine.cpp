// The engine with the processor's popcount instruction left unused, for the tests: the bit
// counts take the portable path, which must give the same searches as the instruction.
#include "position/bit_helpers.h"
#include "protocol/startup.h"
#include "protocol/uci.h"

int main() {
    use_hardware_popcount = 0;
    init_engine(128);
    for (;;) read_and_dispatch_command();
}
