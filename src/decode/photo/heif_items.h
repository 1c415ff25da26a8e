// A look at a HEIF file's item boxes before libheif decodes it. libheif 1.15
// asserts (ends the process) when a derived image (grid, iden, iovl) names
// an item that is not an image it knows; such files are refused here.
#pragma once

#include <cstddef>
#include <cstdint>

// False when a 'dimg' reference of the meta box names an item that is not
// an image of a kind the library decodes (hvc1, av01, grid, iden, iovl).
// Files whose boxes cannot be read at all are left to the library.
bool HeifDerivationsResolve(const uint8_t* data, size_t size);
