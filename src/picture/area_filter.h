// The area filter: a colour picture shrunk to fit shows each output pixel as
// the average of the stored pixels it covers, those partly covered by their
// share. Layout builds one weight table per direction (BuildAreaAxis); GetRow
// sums the stored lines under an output row by their weights, then each
// output pixel's span of those sums (FetchAreaRow).
#pragma once

#include <cstdint>

#include "picture/picture_store.h"

// n stored positions onto m output positions (n at most kMaxFullSide, m at
// most kMaxRows). Where n <= m the picture is shown larger: one position
// each, the nearest lower one, as the layout maps say.
void BuildAreaAxis(AreaAxis* axis, int n, int m);
// n pixels of output row v (already flipped) from output column u on, as
// blue, green, red triples; all of them inside the shown picture.
void FetchAreaRow(const PictureStore& store, int v, int u, int n, uint8_t* out);
