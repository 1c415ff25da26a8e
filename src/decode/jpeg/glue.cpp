// Library hooks of the JPEG reader: error exit through the decode guard, a
// stdio source that starts wherever the driver left the stream, comment
// markers into the store's comment text, and input polls from progress reports.
#include "decode/jpeg/glue.h"

#include <algorithm>

#include "decode/notes.h"
#include "picture/picture_store.h"
#include "shell/input_watch.h"

namespace {

// Supplies the callbacks libjpeg runs during a decode; the Jpeg functions at the end install them.
// The library and ReadComment draw on one input buffer, so both advance the same position and
// refill through FillInputBuffer. ReadComment and ReportProgress reach the caller's
// JpegDecodeState through client_data, which must be set before the library reads markers.
enum : size_t { kSourceBufferSize = 4096 };

// The library counts on error_exit not returning: code behind an ERREXIT would run on with bad
// state.
[[noreturn]] void ErrorExit(j_common_ptr) { DecodeGuard::Abort(); }

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<JpegFileSource*>(cinfo->src);
  source->started = false;
  source->ended = false;
}

// Each return leaves at least one byte in the buffer, so NextByte and SkipInputData go on without
// checking. An empty first read is an error; a later one means a cut file.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<JpegFileSource*>(cinfo->src);
  size_t count = fread(source->buffer, 1, kSourceBufferSize, source->file);
  if (count == 0) {
    if (!source->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // A missing end reads as an EOI marker, so a cut file shows what it holds.
    source->ended = true;
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    count = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = count;
  source->started = true;
  return TRUE;
}

// Skipping 5000 with 1000 bytes buffered refills once and moves 4000 into the new buffer. Past the
// end of the file, each refill's two bytes still bring count down, so the loop ends.
void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release: the buffer belongs to the library's pool and the stream to the caller.
void TermSource(j_decompress_ptr) {}

int NextByte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* src = cinfo->src;
  if (src->bytes_in_buffer == 0) FillInputBuffer(cinfo);
  --src->bytes_in_buffer;
  return *src->next_input_byte++;
}

// The big-endian length counts its own two bytes, so 00 07 announces five bytes of text.
boolean ReadComment(j_decompress_ptr cinfo) {
  int length = NextByte(cinfo) << 8;
  length += NextByte(cinfo);
  const auto* source = reinterpret_cast<const JpegFileSource*>(cinfo->src);
  for (length -= 2; length > 0 && !source->ended; --length) {
    int ch = NextByte(cinfo);
    // The stand-in EOI of a cut file is not comment text.
    if (ch != 0 && !source->ended) static_cast<JpegDecodeState*>(cinfo->client_data)->store->AddCommentChar(ch);
  }
  return TRUE;
}

void ReportProgress(j_common_ptr cinfo) {
  InputWatch::CheckAbort(reinterpret_cast<JpegProgress*>(cinfo->progress)->window);
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  JpegDecodeState& state = *static_cast<JpegDecodeState*>(cinfo->client_data);
  // A bound of 0 or less turns the check off; a bound of 10 stops the decode at scan 11.
  if (!cinfo->is_decompressor || state.mostScans <= 0 || dinfo->input_scan_number <= state.mostScans) return;
  SayAboutPicture(state.path, "has more scans than a picture needs; not shown");
  // Must come before ERREXIT1, which does not return.
  state.overBound = true;
  ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, 0);
}

}  // namespace

// jpeg_std_error fills in the whole table, so our two handlers have to be set after it.
void JpegInitErrors(jpeg_error_mgr* errors) {
  jpeg_std_error(errors);
  errors->error_exit = ErrorExit;
  errors->output_message = OutputMessage;
}

void JpegFileSourceInit(j_decompress_ptr cinfo, JpegFileSource* source, FILE* file) {
  source->file = file;
  source->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
  source->pub.init_source = InitSource;
  source->pub.fill_input_buffer = FillInputBuffer;
  source->pub.skip_input_data = SkipInputData;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = TermSource;
  // An empty buffer makes the library's first read call FillInputBuffer; nothing is read here.
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
  cinfo->src = &source->pub;
}

void JpegWatchComments(j_decompress_ptr cinfo) { jpeg_set_marker_processor(cinfo, JPEG_COM, ReadComment); }

int JpegMostScans(uint64_t blocks) {
  const uint64_t bySize = kMostScanBlocks / (blocks ? blocks : 1);
  // ReportProgress takes 0 as no bound, so kFewestMostScans has to stay above 0.
  return static_cast<int>(std::clamp<uint64_t>(bySize, kFewestMostScans, kMostScans));
}

// The library keeps the pointer, so progress must outlive the decode.
void JpegWatchProgress(j_decompress_ptr cinfo, JpegProgress* progress, HWND window) {
  progress->pub = jpeg_progress_mgr{};
  progress->pub.progress_monitor = ReportProgress;
  progress->window = window;
  cinfo->progress = &progress->pub;
}
