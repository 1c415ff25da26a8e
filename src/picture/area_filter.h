// The area filter: a colour picture shrunk to fit shows each output pixel as
// the average of the stored pixels it covers, those partly covered by their
// share. Layout builds one weight table per direction (BuildAreaAxis); GetRow
// sums the stored lines under an output row by their weights, then each
// output pixel's span of those sums, two pixels at a time (FetchAreaRow).
#pragma once

#include <cstdint>

#include "picture/picture_store.h"

// n stored lines onto m output rows (n at most kMaxFullSide, m at most
// kMaxRows). Where n <= m the picture is shown larger: one line each, the
// nearest lower one, as the layout's map says.
void BuildAreaLines(AreaLines* lines, int n, int m);
// n stored positions onto m output columns, n > m.
void BuildAreaPairs(AreaPairs* pairs, int n, int m);
// n pixels of output row v (already flipped) from output column u on, as
// blue, green, red triples; all of them inside the shown picture.
void FetchAreaRow(const PictureStore& store, int v, int u, int n, uint8_t* out);
