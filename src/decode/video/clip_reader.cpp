// The restricted open: the demuxer is ours to choose, every way FFmpeg has
// of reaching another file (io_open, drefs, protocols) is shut, and limits on
// streams, pixels and allocations hold a hostile header to a refusal.
#include "decode/video/clip_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "platform/dos.h"

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// A clip may declare few streams; more is a hostile header, not a phone's clip.
constexpr const char* kMaxStreams = "32";
// No single allocation inside FFmpeg may exceed this (a 10^9-sample index
// would otherwise ask for gigabytes).
constexpr size_t kMaxAllocation = 256u << 20;
// Packets read in a row without a frame before the stream counts as broken.
constexpr int kMaxBarrenPackets = 4096;
constexpr size_t kRowAlign = 64;
constexpr const char* kDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";

struct Decoder {
  AVCodecID id;
  const char* name;
};
// AV1 is tied to libdav1d by name instead of leaving the choice to FFmpeg. kDecoderList repeats
// these names for the codec whitelists, so the two must change together: a decoder missing there
// would be refused when opened.
constexpr Decoder kDecoders[] = {
    {AV_CODEC_ID_H264, "h264"}, {AV_CODEC_ID_HEVC, "hevc"},   {AV_CODEC_ID_VP9, "vp9"},  {AV_CODEC_ID_VP8, "vp8"},
    {AV_CODEC_ID_AV1, "libdav1d"}, {AV_CODEC_ID_MPEG4, "mpeg4"}, {AV_CODEC_ID_H263, "h263"},
};
constexpr const char* kDecoderList = "h264,hevc,vp9,vp8,libdav1d,mpeg4,h263";

// Nothing but the clip's own bytes is ever opened.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Which demuxer the first bytes call for; null for anything else (an HLS
// playlist renamed .mp4 is text and so none).
const char* DemuxerFor(const uint8_t* head, uint64_t size) {
  if (size >= 12) {
    static const char* const kBoxes[] = {"ftyp", "moov", "mdat", "free", "wide", "skip"};
    // An ISO media file starts with a box whose size fills bytes 0 to 3 and whose type fills bytes
    // 4 to 7.
    for (const char* box : kBoxes)
      if (std::memcmp(head + 4, box, 4) == 0) return "mov";
  }
  if (size >= 4 && head[0] == 0x1A && head[1] == 0x45 && head[2] == 0xDF && head[3] == 0xA3) return "matroska";
  return nullptr;
}

// Fills out, which must hold 20 bytes, or leaves it untouched when the text is missing, too short
// or has a non-digit where a digit belongs.
void CopyCreated(const char* iso, char* out) {
  // "YYYY-MM-DDTHH:MM:SS..." as EXIF writes dates.
  if (!iso || std::strlen(iso) < 19) return;
  char d[20];
  std::memcpy(d, iso, 19);
  d[19] = 0;
  // Only the digit positions are checked: 4, 7 and 10 are overwritten below, and 13 and 16 are
  // copied as found.
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (d[i] < '0' || d[i] > '9') return;
  d[4] = d[7] = ':';
  d[10] = ' ';
  std::memcpy(out, d, 20);
}

}  // namespace

// Owns every FFmpeg object of one clip. FFmpeg's I/O context holds this object's address for its
// callbacks, so it lives on the heap and must not move.
struct ClipReader::State {
  ClipBytes bytes;
  uint64_t pos = 0;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;
  int streamIndex = -1;
  bool draining = false;
  int64_t firstPts = AV_NOPTS_VALUE;
  std::vector<uint8_t> turned;  // the scaled frame before its turn

  // Runs after a partial Open too, when some pointers are still null. The format context is closed
  // before the I/O it reads through.
  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    // Freed through the context, since libavformat may have replaced the buffer that Open
    // allocated; avio_context_free does not release it.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // The position counts from the clip's first byte, not the file's. There is no bounds check here:
  // callers keep at + n within bytes.length.
  bool ReadAt(uint64_t at, uint8_t* out, uint64_t n) const {
    if (!bytes.memory) return ReadFileAt(bytes.fd, bytes.offset + at, out, n);
    std::memcpy(out, bytes.memory + bytes.offset + at, n);
    return true;
  }

  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* s = static_cast<State*>(opaque);
    if (size <= 0) return 0;
    if (s->bytes.stop && s->bytes.stop->load()) return AVERROR_EXIT;
    if (s->pos >= s->bytes.length) return AVERROR_EOF;
    // Cutting the count at the clip's length keeps FFmpeg out of whatever follows it in the file.
    // At position 900 of 1000, a request for 65536 bytes gets 100.
    const uint64_t n = std::min<uint64_t>(uint64_t(size), s->bytes.length - s->pos);
    if (!s->ReadAt(s->pos, buffer, n)) return AVERROR(EIO);
    s->pos += n;
    return static_cast<int>(n);
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<State*>(opaque);
    const auto length = static_cast<int64_t>(s->bytes.length);
    // FFmpeg may add this flag to any whence value, so it is removed before the comparisons.
    whence &= ~AVSEEK_FORCE;
    // A question about the size, which must not move the position.
    if (whence == AVSEEK_SIZE) return length;
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(s->pos);
    else if (whence == SEEK_END) base = length;
    else if (whence != SEEK_SET) return AVERROR(EINVAL);
    // The upper bound is tested by subtraction so that a huge offset cannot overflow the sum. In a
    // clip of 1000 bytes, 100 from position 900 is accepted, as the end itself is a valid place,
    // and 101 is refused.
    if ((offset > 0 && base > length - offset) || base + offset < 0) return AVERROR(EINVAL);
    s->pos = static_cast<uint64_t>(base + offset);
    return base + offset;
  }
};

// Sizes below 1 count as 1, which also keeps the divisions from dividing by zero.
void FitClipSize(int width, int height, int fitWidth, int fitHeight, int* outWidth, int* outHeight) {
  width = std::max(width, 1), height = std::max(height, 1);
  fitWidth = std::max(fitWidth, 1), fitHeight = std::max(fitHeight, 1);
  int w = width, h = height;
  if (w > fitWidth || h > fitHeight) {
    // The side that meets its bound first sets the scale.
    if (int64_t(width) * fitHeight > int64_t(height) * fitWidth) {
      w = fitWidth;
      // Half the divisor is added to round to nearest. 1920 x 1080 into 1280 x 1024 is bound by
      // width and gives 1280 x 720; 8000 x 1 into 100 x 100 would round to height 0, so it is
      // raised to 1.
      h = static_cast<int>(std::max<int64_t>(1, (int64_t(height) * fitWidth + width / 2) / width));
    } else {
      h = fitHeight;
      w = static_cast<int>(std::max<int64_t>(1, (int64_t(width) * fitHeight + height / 2) / height));
    }
  }
  *outWidth = w, *outHeight = h;
}

ClipReader::ClipReader() = default;
// Defined here because destroying the unique_ptr needs the complete State.
ClipReader::~ClipReader() = default;

// Checks the signature, opens the container, picks a stream, starts its decoder and fills info_,
// in that order. An early return frees nothing itself, because state_ owns what has been made so
// far.
bool ClipReader::Open(const ClipBytes& bytes, std::string* why) {
  static std::once_flag once;
  // Both settings apply to the whole process, not to one clip, so they are made once.
  std::call_once(once, [] {
    av_max_alloc(kMaxAllocation);
    av_log_set_level(AV_LOG_QUIET);
  });
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.bytes = bytes;
  uint8_t head[16] = {};
  // A clip shorter than 16 bytes is read only as far as it goes. DemuxerFor looks at no byte
  // beyond the length it has tested.
  const uint64_t headBytes = std::min<uint64_t>(sizeof head, bytes.length);
  const char* demuxer = headBytes > 0 && s.ReadAt(0, head, headBytes)
                            ? DemuxerFor(head, bytes.length) : nullptr;
  if (!demuxer) {
    *why = "not an MP4, MOV, 3GP, Matroska or WebM clip";
    return false;
  }
  // Must come from av_malloc, because libavformat may free or replace it.
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  s.io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, &s, &State::Read, nullptr, &State::Seek) : nullptr;
  s.format = avformat_alloc_context();
  // Without a context nothing else owns the buffer; av_free accepts null.
  if (!s.io) av_free(buffer);
  if (!s.io || !s.format) {
    *why = "out of memory";
    return false;
  }
  s.format->pb = s.io;
  // Tells FFmpeg that pb belongs to the caller, so closing the format leaves it for ~State to
  // free.
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  s.format->io_open = &RefuseOpen;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  av_dict_set(&options, "codec_whitelist", kDecoderList, 0);
  av_dict_set(&options, "max_streams", kMaxStreams, 0);
  av_dict_set(&options, "enable_drefs", "0", 0);
  av_dict_set(&options, "use_absolute_path", "0", 0);
  // On failure FFmpeg frees the context and nulls s.format, so ~State does not close it twice.
  const int opened = avformat_open_input(&s.format, "", av_find_input_format(demuxer), &options);
  av_dict_free(&options);
  if (opened < 0) {  // the context is freed; the I/O is ours to free
    *why = "the container cannot be read";
    return false;
  }
  const Decoder* chosen = nullptr;
  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    AVStream* st = s.format->streams[i];
    // Each stream starts out discarded; the chosen one is switched back on once its size is
    // accepted.
    st->discard = AVDISCARD_ALL;
    // The first usable stream wins. Cover art also appears as a video stream and is passed over.
    if (s.stream || st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
      continue;
    for (const Decoder& d : kDecoders)
      if (d.id == st->codecpar->codec_id) chosen = &d;
    // An unknown codec leaves chosen null, so the search goes on to the next stream.
    if (chosen) s.stream = st, s.streamIndex = static_cast<int>(i);
  }
  if (!s.stream) {
    *why = "no video stream of a known codec";
    return false;
  }
  // These parameters come from opening the container alone, as no frames are probed first; a
  // header without a size is therefore refused.
  const AVCodecParameters* par = s.stream->codecpar;
  // Both limits matter: 8192 x 8192 passes the side limit but exceeds the 35389440 pixels allowed.
  // The product is taken in 64 bits.
  if (par->width <= 0 || par->height <= 0 || par->width > kClipMaxSide || par->height > kClipMaxSide ||
      int64_t(par->width) * par->height > kClipMaxPixels) {
    *why = "a frame of " + std::to_string(par->width) + " x " + std::to_string(par->height) + " is too large";
    return false;
  }
  s.stream->discard = AVDISCARD_DEFAULT;
  const AVCodec* codec = avcodec_find_decoder_by_name(chosen->name);
  s.decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!s.decoder || avcodec_parameters_to_context(s.decoder, par) < 0) {
    *why = std::string("no decoder ") + chosen->name;
    return false;
  }
  // Gives the decoder the unit of the packets' timestamps.
  s.decoder->pkt_timebase = s.stream->time_base;
  // The coded stream can announce another size than the container, so the decoder gets the pixel
  // limit too.
  s.decoder->max_pixels = kClipMaxPixels;
  // Each thread holds frames of its own: a few threads, and fewer for large frames.
  s.decoder->thread_count = int64_t(par->width) * par->height > 2'200'000 ? 2 : 3;
  AVDictionary* codecOptions = nullptr;
  av_dict_set(&codecOptions, "codec_whitelist", kDecoderList, 0);
  const int codecOpened = avcodec_open2(s.decoder, codec, &codecOptions);
  av_dict_free(&codecOptions);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (codecOpened < 0 || !s.frame || !s.packet) {
    *why = std::string("the ") + chosen->name + " decoder cannot start";
    return false;
  }
  info_ = ClipInfo{};
  info_.codec = chosen->name;
  size_t matrixBytes = 0;
  const uint8_t* matrix = av_stream_get_side_data(s.stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixBytes);
  if (matrix && matrixBytes >= 9 * sizeof(int32_t)) {
    int32_t m[9];
    std::memcpy(m, matrix, sizeof m);
    const double angle = av_display_rotation_get(m);  // counter-clockwise degrees
    // FFmpeg's angle is counter-clockwise and turn is clockwise, hence the minus. An angle of -90
    // gives 1; 90 gives -1, which the double modulo brings to 3. Slanted angles go to the nearest
    // quarter, and a matrix without a finite angle leaves turn at 0.
    if (std::isfinite(angle)) info_.turn = ((static_cast<int>(std::lround(-angle / 90.0)) % 4) + 4) % 4;
  }
  // An odd number of quarter turns swaps the sides: 1920 x 1080 with turn 1 is reported as 1080 x
  // 1920.
  info_.width = info_.turn % 2 ? par->height : par->width;
  info_.height = info_.turn % 2 ? par->width : par->height;
  // The stream's duration counts in its own time base, the container's in microseconds.
  if (s.stream->duration > 0) info_.durationMs = av_rescale_q(s.stream->duration, s.stream->time_base, {1, 1000});
  else if (s.format->duration > 0) info_.durationMs = s.format->duration / (AV_TIME_BASE / 1000);
  const AVDictionaryEntry* created = av_dict_get(s.format->metadata, "creation_time", nullptr, 0);
  if (!created) created = av_dict_get(s.stream->metadata, "creation_time", nullptr, 0);
  CopyCreated(created ? created->value : nullptr, info_.created);
  return true;
}

bool ClipReader::Next(int fitWidth, int fitHeight, ClipFrame* out, std::string* why) {
  // Cleared first, so that a false return with no text means a clean end.
  why->clear();
  if (!state_ || !state_->decoder) return false;
  State& s = *state_;
  int barren = 0;
  for (;;) {
    // The decoder is asked for a frame before it is fed, since one packet may yield several frames
    // and a full decoder would refuse the next packet.
    const int got = avcodec_receive_frame(s.decoder, s.frame);
    if (got == AVERROR_EOF) return false;
    if (got == 0) break;
    // Counts every round without a frame, decoding errors included, and starts afresh with each
    // call.
    if (++barren > kMaxBarrenPackets) {
      *why = "a broken stream";
      return false;
    }
    // A damaged frame (frame threads report a packet's errors here) is passed over.
    if (got != AVERROR(EAGAIN)) continue;
    // After the flush no more input can follow, so a decoder still asking for some has nothing
    // left.
    if (s.draining) return false;
    const int read = av_read_frame(s.format, s.packet);
    if (read < 0) {  // the end, or a cut-off file: what the decoder holds still shows
      // The null packet below makes the decoder release its delayed frames. The flag outlasts this
      // call, so later calls go on emptying it without reading again.
      s.draining = true;
      avcodec_send_packet(s.decoder, nullptr);
      continue;
    }
    // A refused packet is not an error here: the loop simply reads on, within the barren limit.
    if (s.packet->stream_index == s.streamIndex) avcodec_send_packet(s.decoder, s.packet);
    // Each packet read holds a reference that must be dropped, whichever stream it belongs to.
    av_packet_unref(s.packet);
  }
  AVFrame* f = s.frame;
  if (s.bytes.stop && s.bytes.stop->load()) {  // the show is ending: the frame is not scaled
    av_frame_unref(f);
    return false;
  }
  if (f->width <= 0 || f->height <= 0 || f->width > kClipMaxSide || f->height > kClipMaxSide) {
    av_frame_unref(f);
    *why = "a frame of a size the container did not declare";
    return false;
  }
  const int turn = info_.turn;
  const int uprightWidth = turn % 2 ? f->height : f->width, uprightHeight = turn % 2 ? f->width : f->height;
  int w = 0, h = 0;
  FitClipSize(uprightWidth, uprightHeight, fitWidth, fitHeight, &w, &h);
  // Scaling comes before turning, so the scaler's target has its sides swapped for odd turns. A
  // 1920 x 1080 frame with turn 1 in 540 x 960 ends as w x h = 540 x 960 and is scaled to sw x sh
  // = 960 x 540.
  const int sw = turn % 2 ? h : w, sh = turn % 2 ? w : h;
  // Reuses the scaler while sizes and format stay the same; otherwise the old one is freed and
  // replaced, so the result must go back into s.scaler.
  s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), sw, sh,
                                  AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) {
    av_frame_unref(f);
    *why = "frames of a pixel format that cannot be converted";
    return false;
  }
  int* inverse = nullptr;
  int* table = nullptr;
  int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
  // Reads the current settings so that only the source's matrix and range change. Without this,
  // BT.709 and full-range clips would be converted with the wrong colours.
  if (sws_getColorspaceDetails(s.scaler, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                               &saturation) >= 0) {
    const int space = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    sws_setColorspaceDetails(s.scaler, sws_getCoefficients(space), f->color_range == AVCOL_RANGE_JPEG, table,
                             dstRange, brightness, contrast, saturation);
  }
  // libswscale's vector code writes past a row's end: rows are padded, and
  // so is the last.
  std::vector<uint8_t>& target = turn ? s.turned : out->bgr;
  // Rounds the row up to a multiple of 64 bytes: 500 pixels take 1500 bytes and get a stride of
  // 1536.
  const size_t stride = (size_t(sw) * 3 + kRowAlign - 1) / kRowAlign * kRowAlign;
  // The extra row is the padding after the last one. A recycled vector that is already large
  // enough is not reallocated.
  target.resize(stride * (sh + 1));
  uint8_t* planes[4] = {target.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
  out->stride = stride;
  if (turn) {
    // The turned copy is written pixel by pixel, so its rows need no padding.
    out->stride = size_t(w) * 3;
    out->bgr.resize(size_t(w) * h * 3);
    const uint8_t* src = s.turned.data();
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) {
        // Source pixel (x, y) of the sw x sh frame goes to (tx, ty) of w x h.
        int tx = x, ty = y;
        // For a 4 x 2 source and turn 1, the target is 2 x 4: pixel (0, 0) goes to the top right
        // at (1, 0), and (3, 1) to the bottom left at (0, 3).
        if (turn == 1) tx = sh - 1 - y, ty = x;
        else if (turn == 2) tx = sw - 1 - x, ty = sh - 1 - y;
        else tx = y, ty = sw - 1 - x;
        std::memcpy(&out->bgr[(size_t(ty) * w + tx) * 3], src + size_t(y) * stride + size_t(x) * 3, 3);
      }
    }
  }
  int64_t pts = f->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = f->pts;
  // The first timestamp seen becomes time zero, as a clip's own clock need not start at 0. In a
  // time base of 1/90000 with a first value of 9000, 12000 becomes 33 ms.
  if (pts != AV_NOPTS_VALUE && s.firstPts == AV_NOPTS_VALUE) s.firstPts = pts;
  const int64_t ms = pts == AV_NOPTS_VALUE ? out->ms : av_rescale_q(pts - s.firstPts, s.stream->time_base, {1, 1000});
  // A frame stamped earlier than the first one counts as time 0.
  out->ms = std::max<int64_t>(ms, 0);
  out->width = w, out->height = h;
  // The pixels are already copied, so the decoder can have its buffer back.
  av_frame_unref(f);
  return true;
}
