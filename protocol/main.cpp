/*
 * Sets up the engine, then dispatches commands until "quit" or the end of input exits the process.
 */
#include "position/large_pages.h"
#include "protocol/startup.h"
#include "protocol/uci.h"

int main() {
    advise_large_pages_for_globals();
    init_engine(128);
    for (;;) read_and_dispatch_command();
}
