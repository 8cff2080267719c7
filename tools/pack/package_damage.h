// Where and how a package that the installer's reader refused is damaged, in
// words for a publisher: from the reader's own fault, which says where.
#pragma once

#include <string>

#include "messages/fault.h"
#include "package/package_reader.h"

// "[at 0x1A2B: what is wrong]", or "[what is wrong]" when the fault has no
// offset; empty for a fault that is not about the package's layout.
std::string DescribeRefusal(const Fault& fault, const LoadedPackage& package, unsigned codePage);

// "0x3A7B9".
std::string HexOffset(uint64_t offset);
