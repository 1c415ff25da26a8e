// Rows as libraries hand them (RGB or RGBA, red first) to the store's blue,
// green, red order, alpha composited over the border colour.
#pragma once

#include <cstdint>

void RgbToBgr(const uint8_t* rgb, uint32_t width, uint8_t* bgr);
// Colour over the border: (a * c + (255 - a) * border + 127) / 255 per channel.
uint8_t OverBorder(uint8_t colour, uint8_t alpha, uint8_t border);
void RgbaToBgr(const uint8_t* rgba, uint32_t width, uint8_t border, uint8_t* bgr);
