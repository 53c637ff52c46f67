#include "console/Modes.h"
#include "console/app/CommandLine.h"
#include "console/app/ConsoleFormat.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[]) {
    using namespace Tarvello::console;
    // Help and version touch no database and print no banner.
    setColoursEnabled(!noColourRequested(std::getenv("NO_COLOR")));
    const Invocation invocation = parseCommandLine(argc, argv, consoleModes());
    switch (invocation.info) {
    case InfoRequest::Help:
        printUsage(std::cout);
        return 0;
    case InfoRequest::Version:
        printVersion(std::cout);
        return 0;
    case InfoRequest::None:
        break;
    }
    return invocation.mode->run(invocation, std::cout, std::cerr);
}
