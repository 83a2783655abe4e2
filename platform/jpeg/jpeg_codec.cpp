#include "platform/jpeg/jpeg_codec.h"

#include <cstdlib>
#include <csetjmp>
#include <memory>

#include <jpeglib.h>

namespace jpeg {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return.
// We jump back to the caller's frame and turn the message into a JpegError there.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void silence(j_common_ptr, int) {}

}  // namespace



// All state that changes after setjmp lives on the heap: automatic variables modified
// between setjmp and longjmp have indeterminate values afterwards.
struct EncodeContext {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ~EncodeContext() {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
};

struct DecodeContext {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    RgbImage image;
    ~DecodeContext() { jpeg_destroy_decompress(&cinfo); }
};

std::vector<std::uint8_t> encodeRgb(const RgbView& image, int quality) {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        throw JpegError("JPEG encode: empty image");
    auto ctx = std::make_unique<EncodeContext>();
    jpeg_compress_struct& cinfo = ctx->cinfo;
    cinfo.err = jpeg_std_error(&ctx->err.pub);
    ctx->err.pub.error_exit = onError;
    // The jump target is set before the handle is created: creating it can fail too.
    // Destroying a handle that was never created is harmless (its memory manager is null).
    if (setjmp(ctx->err.jump)) throw JpegError(std::string("JPEG encode: ") + ctx->err.message);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &ctx->out, &ctx->size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<JSAMPLE*>(image.pixels + image.stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return std::vector<std::uint8_t>(ctx->out, ctx->out + ctx->size);
}

RgbImage decodeToRgb(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) throw JpegError("JPEG decode: no data");
    auto ctx = std::make_unique<DecodeContext>();
    jpeg_decompress_struct& cinfo = ctx->cinfo;
    cinfo.err = jpeg_std_error(&ctx->err.pub);
    ctx->err.pub.error_exit = onError;
    ctx->err.pub.emit_message = silence;
    if (setjmp(ctx->err.jump)) throw JpegError(std::string("JPEG decode: ") + ctx->err.message);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    RgbImage& out = ctx->image;
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 3;
    out.pixels.resize(rowBytes * static_cast<std::size_t>(out.height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.pixels.data() + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return std::move(out);
}

}  // namespace jpeg
