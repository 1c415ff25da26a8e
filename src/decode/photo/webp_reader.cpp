// DecodeWebp: WebP through libwebp, on a worker thread. Of an animation the
// first frame is shown, in its place on the canvas; the ICCP chunk gives the
// colour profile and the EXIF chunk's orientation stands the picture upright
// as a JPEG's does (AutoOrient).
#include <cstring>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "decode/decode.h"
#include "decode/exif.h"
#include "decode/limits.h"
#include "decode/photo/job.h"

namespace {

struct WebpJob : PhotoJob {
  bool autoOrient = false;

  bool Decode() override;
};

// The one place the picture's size is weighed: the canvas and the library's
// planes (YUV and alpha, with its filtering rows).
bool SizeFits(uint32_t width, uint32_t height, const char* path) { return PictureFits(width, height, 4, 4 + 3, path); }

std::vector<uint8_t> ChunkOf(WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator chunk;
  std::vector<uint8_t> data;
  if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
    data.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return data;
}

bool WebpJob::Decode() {
  WebPData data = {bytes.data(), bytes.size()};
  std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&data), WebPDemuxDelete);
  if (!demux) return false;
  const uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  if (!SizeFits(width, height, path.c_str())) return false;
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) return false;
  std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame, WebPDemuxReleaseIterator);
  // A frame that does not cover the canvas leaves the rest transparent.
  const bool covers = frame.x_offset == 0 && frame.y_offset == 0 && static_cast<uint32_t>(frame.width) == width &&
                      static_cast<uint32_t>(frame.height) == height;
  if (frame.x_offset < 0 || frame.y_offset < 0 || static_cast<uint32_t>(frame.x_offset + frame.width) > width ||
      static_cast<uint32_t>(frame.y_offset + frame.height) > height)
    return false;

  picture.width = width;
  picture.height = height;
  picture.channels = frame.has_alpha || !covers ? 4 : 3;
  uint8_t* pixels = picture.Allocate();
  if (!pixels) return false;
  if (!covers) std::memset(pixels, 0, picture.RowBytes() * height);

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  config.options.use_threads = 1;
  config.output.colorspace = picture.channels == 4 ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.stride = static_cast<int>(picture.stride);
  config.output.u.RGBA.rgba = pixels + picture.stride * frame.y_offset + static_cast<size_t>(frame.x_offset) * picture.channels;
  config.output.u.RGBA.size = picture.stride * (height - frame.y_offset);
  const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return false;

  if (flags & ICCP_FLAG) picture.colour.icc = ChunkOf(demux.get(), "ICCP");
  if (autoOrient && (flags & EXIF_FLAG)) {
    const std::vector<uint8_t> exif = ChunkOf(demux.get(), "EXIF");
    picture.upright = ExifBlockUprightTurn(exif.data(), exif.size());
  }
  return true;
}

}  // namespace

int DecodeWebp(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path) {
  auto job = std::make_shared<WebpJob>();
  job->autoOrient = settings->AutoOrient != 0;
  return DecodeOnWorker(job, file, store, window, settings, path);
}
