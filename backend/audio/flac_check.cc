/*
 * Decodes a whole in-memory FLAC file, drops the samples and reports the first mismatch between a
 * frame and the stream information. libFLAC drives the work through callbacks that share one
 * Check: read feeds it bytes, metadata stores the stream information, and write compares each
 * decoded frame with it. check_flac then turns what they left behind, plus the decoder's final
 * state, into the result.
 */
#include "audio/flac_check.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace hoonk {

namespace {

struct Check {
  std::span<const std::byte> file;
  std::size_t offset = 0;
  std::optional<FLAC__StreamMetadata_StreamInfo> info;
  std::string error;
};

FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                   void* data) {
  auto& check = *static_cast<Check*>(data);
  // Never passes the end: with 100 bytes left and 8192 asked for, it hands over 100, and the next
  // call gets 0 and ends the stream.
  std::size_t n = std::min(*bytes, check.file.size() - check.offset);
  std::memcpy(buffer, check.file.data() + check.offset, n);
  check.offset += n;
  *bytes = n;
  return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data) {
  // data is a union, so stream_info is valid only for this block type. It is copied because the
  // block does not outlive the callback.
  if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
    static_cast<Check*>(data)->info = block->data.stream_info;
}

FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                     const FLAC__int32* const[], void* data) {
  auto& check = *static_cast<Check*>(data);
  if (!check.info) {
    check.error = "damaged FLAC stream: no stream information before the audio";
  } else if (frame->header.channels != check.info->channels ||
             frame->header.bits_per_sample != check.info->bits_per_sample) {
    check.error = "damaged FLAC stream: a frame does not match the stream's channels or sample size";
  } else {
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  // Aborting ends decoding at the first bad frame, for example one with 1 channel under a header
  // that says 5.
  return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

// Damaged frames are skipped by every reader; only frames that decode are checked.
void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

}  // namespace

Result<void> check_flac(std::span<const std::byte> file) {
  std::unique_ptr<FLAC__StreamDecoder, decltype(&FLAC__stream_decoder_delete)> decoder(
      FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);
  if (!decoder) return make_error("out of memory");
  Check check{file};
  // The four null callbacks are seek, tell, length and eof, which a forward-only pass can do
  // without.
  if (FLAC__stream_decoder_init_stream(decoder.get(), read, nullptr, nullptr, nullptr, nullptr, write,
                                       metadata, error, &check) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    return make_error("the FLAC decoder did not start");
  }
  FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
  // Comes before the state check, since an abort from write also leaves a state other than end of
  // stream and would hide this more exact message.
  if (!check.error.empty()) return make_error(check.error);
  // Reached without stream information when no frame decoded either, as write would have set an
  // error.
  if (!check.info) return make_error("damaged FLAC stream: no stream information");
  auto state = FLAC__stream_decoder_get_state(decoder.get());
  if (state != FLAC__STREAM_DECODER_END_OF_STREAM) {
    return make_error(std::string("damaged FLAC stream: ") + FLAC__StreamDecoderStateString[state]);
  }
  return {};
}

}  // namespace hoonk
