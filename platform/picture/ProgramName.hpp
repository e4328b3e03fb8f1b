#pragma once
// The name that the program's own messages begin with: every error that ends
// it is one line on standard error, NAME: MESSAGE.

#include <string>

// The last path component of the name the program was started by (a link's
// name, when started through one), or "harrowmere" when it was started with
// none.
[[nodiscard]] std::string programName();
