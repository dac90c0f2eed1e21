/*
 * Turns JPEG bytes or files into Bitmap32 pictures and back through libjpeg, so that every library
 * failure ends as text instead of an exit. The public functions make the cheap refusals themselves
 * (empty input, empty or oversized picture) and then call DecodeInto or EncodeInto. Those install
 * an ErrorManager whose error_exit jumps back to a setjmp point in the same function. Decoding
 * refuses a header that claims more than kMaxPixels and counts any libjpeg warning as failure.
 * Encoding fills a buffer that libjpeg allocates, which EncodeJpegBytes copies into a string and
 * then frees.
 */
#include "platform/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/Files.h"

namespace platform {
namespace {

// Pictures larger than this are refused before any pixel memory is taken: a damaged
// header may claim 65535 × 65535 pixels.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// libjpeg reports errors through error_exit, which must not return; we jump back to the
// entry point and turn the message into text. Warnings (corrupt or missing data) are
// counted so that the caller can reject the picture.
struct ErrorManager {
    // Must stay the first member: libjpeg hands the callbacks a pointer to it, and they cast that
    // pointer back to the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Set by the first warning only, so later warnings do not overwrite its message.
    bool warned;
};

void OnErrorExit(j_common_ptr cinfo)
{
    auto* mgr = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, mgr->message);
    // Makes the setjmp in DecodeInto or EncodeInto return 1, with the message already formatted.
    std::longjmp(mgr->jump, 1);
}

void OnEmitMessage(j_common_ptr cinfo, int level)
{
    auto* mgr = reinterpret_cast<ErrorManager*>(cinfo->err);
    // Negative levels are warnings; zero and above are trace messages, which are dropped.
    if (level < 0 && !mgr->warned) {
        mgr->warned = true;
        (*cinfo->err->format_message)(cinfo, mgr->message);
    }
}

void OnOutputMessage(j_common_ptr)
{
}

void InitErrorManager(ErrorManager& mgr)
{
    jpeg_std_error(&mgr.base);
    mgr.base.error_exit = OnErrorExit;
    mgr.base.emit_message = OnEmitMessage;
    mgr.base.output_message = OnOutputMessage;
    mgr.message[0] = '\0';
    mgr.warned = false;
}

// Everything between setjmp and a possible longjmp lives in libjpeg's own structures or
// in objects owned by the caller, so the jump skips no C++ destructor.
bool DecodeInto(const unsigned char* data, unsigned long size, Bitmap32* out, char* message)
{
    jpeg_decompress_struct cinfo;
    ErrorManager mgr;
    InitErrorManager(mgr);
    cinfo.err = &mgr.base;
    // Nonzero only when OnErrorExit jumped back here; the error text is already in mgr.message.
    if (setjmp(mgr.jump)) {
        std::memcpy(message, mgr.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    // With TRUE, a stream that holds only tables and no picture is an error, raised through
    // error_exit.
    jpeg_read_header(&cinfo, TRUE);
    // Widened before multiplying because both sizes are unsigned: 65535 × 65535 is about 4.29e9,
    // past 32 bits, and is refused, while 8192 × 8192 equals kMaxPixels and passes.
    if ((long long)cinfo.image_width * cinfo.image_height > kMaxPixels) {
        std::snprintf(message, JMSG_LENGTH_MAX, "picture too large (%u x %u)", cinfo.image_width,
                      cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Asking for RGB lets libjpeg expand grey and YCbCr pictures to three samples; the check after
    // jpeg_start_decompress catches any layout that still does not arrive as three.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        std::snprintf(message, JMSG_LENGTH_MAX, "unsupported colour layout");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out->SetSize(int(cinfo.output_width), int(cinfo.output_height));
    // One row from the JPOOL_IMAGE pool, which libjpeg frees together with cinfo, so the jump path
    // needs no extra cleanup.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * 3, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before jpeg_read_scanlines, which advances output_scanline.
        int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, row, 1);
        Color* line = out->ScanLine(y);
        const JSAMPLE* s = row[0];
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x, s += 3) line[x] = Rgb(s[0], s[1], s[2]);
    }
    jpeg_finish_decompress(&cinfo);
    // Data that ends early or is corrupt raises warnings, not errors, and still yields rows;
    // warned turns such a picture into a failure.
    bool damaged = mgr.warned;
    if (damaged) std::memcpy(message, mgr.message, JMSG_LENGTH_MAX);
    jpeg_destroy_decompress(&cinfo);
    return !damaged;
}

struct EncodeOutput {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool EncodeInto(const Bitmap32& bitmap, EncodeOutput* out, char* message)
{
    jpeg_compress_struct cinfo;
    ErrorManager mgr;
    InitErrorManager(mgr);
    cinfo.err = &mgr.base;
    if (setjmp(mgr.jump)) {
        std::memcpy(message, mgr.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Gets the addresses of out's fields, so a buffer already allocated is still reachable by
    // EncodeJpegBytes after a jump.
    jpeg_mem_dest(&cinfo, &out->buffer, &out->size);
    cinfo.image_width = JDIMENSION(bitmap.Width());
    cinfo.image_height = JDIMENSION(bitmap.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Must follow in_color_space, which jpeg_set_defaults reads to choose its defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.image_width * 3, 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        const Color* line = bitmap.ScanLine(int(cinfo.next_scanline));
        JSAMPLE* d = row[0];
        for (JDIMENSION x = 0; x < cinfo.image_width; ++x, d += 3) {
            d[0] = JSAMPLE(RedOf(line[x]));
            d[1] = JSAMPLE(GreenOf(line[x]));
            d[2] = JSAMPLE(BlueOf(line[x]));
        }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void SetError(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
}

} // namespace

std::optional<Bitmap32> DecodeJpegBytes(std::string_view bytes, std::string* error)
{
    if (bytes.empty()) {
        SetError(error, "empty file");
        return std::nullopt;
    }
    Bitmap32 bitmap;
    // Zeroed so that an empty message[0] shows nothing was written, and the general text is used
    // instead.
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeInto(reinterpret_cast<const unsigned char*>(bytes.data()),
                    (unsigned long)bytes.size(), &bitmap, message)) {
        SetError(error, message[0] ? message : "cannot decode picture");
        return std::nullopt;
    }
    return bitmap;
}

std::optional<Bitmap32> DecodeJpeg(const std::filesystem::path& path, std::string* error)
{
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
        SetError(error, "cannot read " + PathToUtf8(path));
        return std::nullopt;
    }
    return DecodeJpegBytes(*bytes, error);
}

std::optional<std::string> EncodeJpegBytes(const Bitmap32& bitmap, std::string* error)
{
    if (bitmap.Empty()) {
        SetError(error, "empty picture");
        return std::nullopt;
    }
    if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION) {
        SetError(error, "picture too large for JPEG");
        return std::nullopt;
    }
    EncodeOutput out;
    char message[JMSG_LENGTH_MAX] = {};
    bool ok = EncodeInto(bitmap, &out, message);
    std::optional<std::string> result;
    // buffer can still be null when the error came before libjpeg allocated it.
    if (ok && out.buffer)
        result.emplace(reinterpret_cast<const char*>(out.buffer), out.size);
    else
        SetError(error, message[0] ? message : "cannot encode picture");
    std::free(out.buffer); // jpeg_mem_dest's buffer is the caller's to free
    return result;
}

bool EncodeJpeg(const Bitmap32& bitmap, const std::filesystem::path& path, std::string* error)
{
    std::optional<std::string> bytes = EncodeJpegBytes(bitmap, error);
    if (!bytes) return false;
    if (!WriteFileAtomic(path, *bytes)) {
        SetError(error, "cannot write " + PathToUtf8(path));
        return false;
    }
    return true;
}

} // namespace platform
