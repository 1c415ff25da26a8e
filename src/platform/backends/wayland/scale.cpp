// The surface's pixels on a scaled output. A buffer of the output's own
// pixels is shown 1:1 only when the compositor is told its size in surface
// units: a viewport destination does that on every scale, so a picture that
// fits the panel is never passed through the compositor's scaler. The pixel
// size comes from the compositor's preferred fractional scale where it sends
// one, else from xdg-output's logical size against the current mode (sway
// 1.7 and 1.8 say 2 for 1.5 in wl_output). Without a viewporter the buffer
// takes the whole scale, and the compositor scales it down.
#include <cmath>
#include <cstring>
#include <utility>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/backends/wayland/host.h"
#include "viewporter-client-protocol.h"

namespace {

void OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto* o = static_cast<WaylandOutput*>(data);
  if (scale == 0 || static_cast<int>(scale) == o->preferredScale) return;
  o->preferredScale = static_cast<int>(scale);
  o->rescaled = true;
}
const wp_fractional_scale_v1_listener fractionalListener = {&OnPreferredScale};

// Surface units to pixels, halves away from zero as the scale's protocol has it.
int Scaled(int units, double pixelsPerUnit) { return static_cast<int>(std::lround(units * pixelsPerUnit)); }

}  // namespace

bool BindScaleGlobal(WaylandClient& client, const char* interface, uint32_t name, uint32_t) {
  if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    client.viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(client.registry, name, &wp_viewporter_interface, 1));
    return true;
  }
  if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    client.fractionalScales = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(client.registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    return true;
  }
  return false;
}

void ReleaseScaleGlobals(WaylandClient& client) {
  if (client.fractionalScales) wp_fractional_scale_manager_v1_destroy(client.fractionalScales);
  if (client.viewporter) wp_viewporter_destroy(client.viewporter);
  client.fractionalScales = nullptr;
  client.viewporter = nullptr;
}

void WatchSurfaceScale(WaylandClient& client, WaylandOutput& o) {
  if (!client.viewporter || !o.surface) return;
  o.viewport = wp_viewporter_get_viewport(client.viewporter, o.surface);
  if (client.fractionalScales) {
    o.fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(client.fractionalScales, o.surface);
    wp_fractional_scale_v1_add_listener(o.fractionalScale, &fractionalListener, &o);
  }
}

void ForgetSurfaceScale(WaylandOutput& o) {
  if (o.fractionalScale) wp_fractional_scale_v1_destroy(o.fractionalScale);
  if (o.viewport) wp_viewport_destroy(o.viewport);
  o.fractionalScale = nullptr;
  o.viewport = nullptr;
  o.preferredScale = 0;
}

void SurfacePixels(const WaylandOutput& o, int* width, int* height) {
  PixelsThrough(o, o.viewport != nullptr, width, height);
}

void PixelsThrough(const WaylandOutput& o, bool viewport, int* width, int* height) {
  double perUnitX = o.scale, perUnitY = o.scale;
  if (viewport && o.preferredScale > 0) {
    perUnitX = perUnitY = o.preferredScale / 120.0;
  } else if (viewport && o.logicalWidth > 0 && o.logicalHeight > 0 && o.width > 0 && o.height > 0) {
    // A mode turned a quarter is the logical size's other way round.
    int modeWidth = o.width, modeHeight = o.height;
    if ((modeWidth > modeHeight) != (o.logicalWidth > o.logicalHeight)) std::swap(modeWidth, modeHeight);
    perUnitX = static_cast<double>(modeWidth) / o.logicalWidth;
    perUnitY = static_cast<double>(modeHeight) / o.logicalHeight;
  }
  *width = Scaled(o.surfaceWidth, perUnitX);
  *height = Scaled(o.surfaceHeight, perUnitY);
}

void SetSurfaceScale(const WaylandClient& client, WaylandOutput& o, int width, int height) {
  // A surface the compositor left us to size takes the buffer at the whole scale.
  const bool sized = o.surfaceWidth > 0 && o.surfaceHeight > 0;
  if (o.viewport && sized) {
    if (client.compositorVersion >= 3) wl_surface_set_buffer_scale(o.surface, 1);
    wp_viewport_set_destination(o.viewport, o.surfaceWidth, o.surfaceHeight);
  } else {
    if (o.viewport) wp_viewport_set_destination(o.viewport, -1, -1);
    if (client.compositorVersion >= 3) wl_surface_set_buffer_scale(o.surface, o.scale);
  }
  o.pixelsX = sized ? static_cast<double>(width) / o.surfaceWidth : o.scale;
  o.pixelsY = sized ? static_cast<double>(height) / o.surfaceHeight : o.scale;
}

const char* MissingScaleProtocol(const WaylandClient& client) {
  if (!client.viewporter) return "wp_viewporter";
  if (!client.fractionalScales && !client.outputManager) return "wp_fractional_scale_v1 or zxdg_output_v1";
  return nullptr;
}
