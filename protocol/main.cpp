/*
 * Builds the engine's tables, then handles input lines until the process exits.
 */
#include "protocol/startup.h"
#include "protocol/uci.h"

int main() {
    init_engine(128);
    for (;;) read_and_dispatch_command();
}
