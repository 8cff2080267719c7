// The stream decoder: turns one packed chunk (byte table plus a bit stream of
// literals and matches) held in memory into its unpacked bytes, in a newly
// allocated buffer or one of the caller's, reporting progress to a window
// every 8192 bytes of output.
#pragma once

#include <cstdint>

#include "package/format.h"
#include "platform/progress_sink.h"

// Plain result codes; 1, 4 and 5 are never produced.
enum DecodeResult : int {
  DecodeOk = 0,
  DecodeNoMemory = 2,   // the output buffer could not be allocated
  DecodeNotPacked = 3,  // the source does not start with the stream magic; nothing allocated
  DecodeInvalid = 6,    // bad arguments, wrong source length, or a corrupt bit stream
};

// Decodes sourceLength bytes at source. On DecodeOk, *outBuffer receives a
// buffer of *outLength bytes that the caller gives back through
// FreeStreamBuffer; on any other result both out-parameters are left as they
// were and nothing stays allocated. progressWindow may be null.
[[nodiscard]] DecodeResult DecodeStream(const uint8_t* source, uint32_t sourceLength, uint8_t** outBuffer,
                                        uint32_t* outLength, MessageTarget* progressWindow, uint32_t progressMessage);

// The same decoding into a buffer the caller owns, so that one buffer can serve
// chunk after chunk. Fails with DecodeInvalid, writing nothing, when the
// stream's decoded size exceeds outputCapacity; *outLength receives that size
// on DecodeOk only. The bytes of output are unspecified after a failure.
[[nodiscard]] DecodeResult DecodeStreamInto(const uint8_t* source, uint32_t sourceLength, uint8_t* output,
                                            uint32_t outputCapacity, uint32_t* outLength, MessageTarget* progressWindow,
                                            uint32_t progressMessage);

// The decoder's bit buffer comes in two widths; the machine's word picks the
// one it ships with. Both are built everywhere, so that the 32-bit stub's
// decoder is tested and compared natively too.
enum class BitBufferWidth { Bits32, Bits64 };
inline constexpr BitBufferWidth kMachineBitBufferWidth =
    sizeof(void*) >= 8 ? BitBufferWidth::Bits64 : BitBufferWidth::Bits32;

// DecodeStreamInto with a bit buffer of the given width.
[[nodiscard]] DecodeResult DecodeStreamWithBuffer(const uint8_t* source, uint32_t sourceLength, uint8_t* output,
                                                  uint32_t outputCapacity, uint32_t* outLength,
                                                  MessageTarget* progressWindow, uint32_t progressMessage,
                                                  BitBufferWidth width);

// The decoded size a stream's header declares, for sizing DecodeStreamInto's
// buffer: DecodeOk, DecodeNotPacked or DecodeInvalid with the same checks as
// DecodeStream makes before it allocates.
[[nodiscard]] DecodeResult ReadStreamDecodedSize(const uint8_t* source, uint32_t sourceLength, uint32_t* decodedSize);

// Releases a buffer from DecodeStream; null is allowed. Returns DecodeOk.
DecodeResult FreeStreamBuffer(uint8_t* buffer);
