// The engine with the processor's optional instructions left unused, for the tests: the bit
// counts take the portable path and the slider lookups the multiplier path, which must give
// the same searches as the instructions.
#include "position/bit_helpers.h"
#include "protocol/startup.h"
#include "protocol/uci.h"

int main() {
    use_hardware_popcount = 0;
    use_bit_extract = 0;
    init_engine(128);
    for (;;) read_and_dispatch_command();
}
